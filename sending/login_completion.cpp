#include "sending/login_completion.h"

#include "sending/shop_run.h"
#include "ui/message_box.h"
#include "ui/run_log.h"

namespace {

void coupons_refreshed(ShopRun& run, RunLog& log, CouponRefresh outcome)
{
    // A failed refresh has said why in the log and kept the list: it is no shop without coupons.
    if (outcome == CouponRefresh::listed) {
        const QString none = QStringLiteral("店铺没有可用优惠券为空，请先创建！");
        if (!run.coupons().empty())
            log.append(QStringLiteral("完成！"), true);
        else if (run.on_by_program())
            // The program captured the login for a run of its own: no one may be there for a box.
            log.append(none, true);
        else
            show_message(none, QStringLiteral("错误信息"), MessageIcon::Error);
    }
    // A countdown that stopped while the login was missing goes on if a run is on; one that lacks
    // its coupon list asks for it again when the countdown comes due.
    if (!run.state().cycle_running)
        run.countdown().resume(run.phase());
}

} // namespace

void complete_login(ShopRun& run, RunLog& log)
{
    log.append(QStringLiteral("正在刷新优惠券信息..."), false);
    // A refresh that runs already asks once more for this login, and the rest follows its reply.
    run.refresher().refresh(
        [&run, &log](CouponRefresh outcome) { coupons_refreshed(run, log, outcome); });
}
