#include "app/program_wiring.h"

#include "coupons/coupon_buttons.h"
#include "engine/process_events.h"
#include "engine/responsive_work.h"
#include "history/history_page.h"
#include "history/history_recorder.h"
#include "history/send_record.h"
#include "history/send_recording.h"
#include "rules/rules_page.h"
#include "sending/login_completion.h"
#include "sending/run_controls.h"
#include "session/login_session.h"
#include "session/session_keeper.h"
#include "ui/main_window.h"

#include <QCoreApplication>
#include <QThread>

namespace {

void handle_window_events()
{
    // Only the window thread has window events; elsewhere there is nothing to handle.
    const auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        QCoreApplication::processEvents();
}

} // namespace

void wire_main_window(MainWindow& window)
{
    new RunControls(window);
    wire_coupon_buttons(window);
}

void wire_history(MainWindow& window, HistoryRecorder& recorder)
{
    set_send_recorder([&recorder](const SendRecord& record) { recorder.record(record); });
    set_success_counter([&recorder](QDate day) { return recorder.successes_on(day); });
    window.add_section("超级按钮_发券记录", QStringLiteral("发券记录"), new HistoryPage(recorder));
}

void wire_rules(MainWindow& window, HistoryRecorder& recorder)
{
    window.add_section("超级按钮_发券规则", QStringLiteral("发券规则"), new RulesPage(recorder));
}

void wire_login_session(MainWindow& window, LoginSession& login_session)
{
    QObject::connect(&login_session.keeper(), &SessionKeeper::session_captured, &window,
                     [&window] { complete_login(window); });
}

void install_window_event_handlers()
{
    set_process_events_handler(handle_window_events);
    set_blocking_work_handler(run_work_handling_events);
}
