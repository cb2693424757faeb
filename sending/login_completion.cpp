#include "sending/login_completion.h"

#include "coupons/coupon_table_view.h"
#include "sending/operation_controls.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/number_text.h"
#include "ui/run_log.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

void resume_countdown_after_login(const MainWindow& window)
{
    // A disabled auto-send button means an automatic run is on; a countdown that stopped while
    // the login was missing goes on, unless the run is paused.
    const OperationControls controls(window);
    if (controls.auto_send->isEnabled())
        return;
    controls.resume_countdown();
}

} // namespace

void complete_login(MainWindow& window)
{
    append_log(QStringLiteral("正在刷新优惠券信息..."), false);
    auto* coupons = window.control<QTreeWidget>("超级列表框_优惠券");
    refresh_coupon_table(coupons);
    // The refresh handled window events: look the table up again.
    if (window.control<QTreeWidget>("超级列表框_优惠券")->topLevelItemCount() > 0) {
        append_log(QStringLiteral("完成！"), true);
        resume_countdown_after_login(window);
        return;
    }
    show_message(QStringLiteral("店铺没有可用优惠券为空，请先创建！"), QStringLiteral("错误信息"),
                 MessageIcon::Error);
    set_timer_period(window.control<QTimer>("时钟_倒计时"), 0);
}
