#include "app/run_resumption.h"

#include "sending/shop_run.h"
#include "session/session_keeper.h"
#include "ui/run_resumption_settings.h"

#include <QTimer>

void resume_run_if_asked(ShopRun& run, SessionKeeper& keeper)
{
    if (!run_should_resume(run.scope()))
        return;
    // Once: after the first login the seller starts and stops runs as usual. The run is the
    // program's own: nobody clicked, so nothing it or the login finds opens a box.
    run.await_resumption();
    QObject::connect(&keeper, &SessionKeeper::session_captured, &run, &ShopRun::resume_run,
                     Qt::SingleShotConnection);
    QTimer::singleShot(0, &keeper, [&keeper] { keeper.login_check_tick(); });
}
