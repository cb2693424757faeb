#include "sending/login_completion.h"

#include "coupons/coupon_refresher.h"
#include "sending/run_controls.h"
#include "ui/message_box.h"
#include "ui/number_text.h"
#include "ui/run_log.h"

#include <QTimer>
#include <QTreeWidget>

namespace {

void coupons_refreshed(RunControls& run_controls)
{
    const OperationControls& controls = run_controls.controls();
    if (controls.coupons->topLevelItemCount() > 0) {
        append_log(QStringLiteral("完成！"), true);
        // A countdown that stopped while the login was missing goes on if a run is on.
        if (run_controls.state().phase != RunPhase::idle && !run_controls.state().cycle_running)
            controls.resume_countdown(run_controls.state());
        return;
    }
    show_message(QStringLiteral("店铺没有可用优惠券为空，请先创建！"), QStringLiteral("错误信息"),
                 MessageIcon::Error);
    set_timer_period(controls.countdown, 0);
}

} // namespace

void complete_login(RunControls& run_controls)
{
    append_log(QStringLiteral("正在刷新优惠券信息..."), false);
    // A refresh that runs already asks once more for this login, and the rest follows its reply.
    run_controls.controls().refresher->refresh(
        [&run_controls] { coupons_refreshed(run_controls); });
}
