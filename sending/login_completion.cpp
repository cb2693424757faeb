#include "sending/login_completion.h"

#include "coupons/coupon_refresher.h"
#include "sending/run_controls.h"
#include "ui/message_box.h"
#include "ui/run_log.h"

#include <QTreeWidget>

namespace {

void coupons_refreshed(RunControls& run_controls, CouponRefresh outcome)
{
    const OperationControls& controls = run_controls.controls();
    // A failed refresh has said why in the log and kept the table: it is no shop without coupons.
    if (outcome == CouponRefresh::listed) {
        if (controls.coupons->topLevelItemCount() > 0)
            append_log(QStringLiteral("完成！"), true);
        else
            show_message(QStringLiteral("店铺没有可用优惠券为空，请先创建！"),
                         QStringLiteral("错误信息"), MessageIcon::Error);
    }
    // A countdown that stopped while the login was missing goes on if a run is on; one that lacks
    // its coupon list asks for it again when the countdown comes due.
    if (!run_controls.state().cycle_running)
        controls.resume_countdown(run_controls.state());
}

} // namespace

void complete_login(RunControls& run_controls)
{
    append_log(QStringLiteral("正在刷新优惠券信息..."), false);
    // A refresh that runs already asks once more for this login, and the rest follows its reply.
    run_controls.controls().refresher->refresh(
        [&run_controls](CouponRefresh outcome) { coupons_refreshed(run_controls, outcome); });
}
