#include "sending/login_completion.h"

#include "coupons/coupon_table_view.h"
#include "sending/run_controls.h"
#include "ui/message_box.h"
#include "ui/number_text.h"
#include "ui/run_log.h"

#include <QTimer>
#include <QTreeWidget>

void complete_login(RunControls& run_controls)
{
    const OperationControls& controls = run_controls.controls();
    append_log(QStringLiteral("正在刷新优惠券信息..."), false);
    refresh_coupon_table(controls.coupons, run_controls.shop());
    if (controls.coupons->topLevelItemCount() > 0) {
        append_log(QStringLiteral("完成！"), true);
        // A countdown that stopped while the login was missing goes on if a run is on.
        if (run_controls.state().phase != RunPhase::idle)
            controls.resume_countdown(run_controls.state());
        return;
    }
    show_message(QStringLiteral("店铺没有可用优惠券为空，请先创建！"), QStringLiteral("错误信息"),
                 MessageIcon::Error);
    set_timer_period(controls.countdown, 0);
}
