#include "app/application.h"

#include "app/command_line.h"
#include "app/program_ending.h"
#include "app/program_wiring.h"
#include "app/run_resumption.h"
#include "app/single_instance.h"
#include "app/termination_signals.h"
#include "engine/qt_window_events.h"
#include "history/history_recorder.h"
#include "sending/run_outside_window.h"
#include "sending/shop_run.h"
#include "session/browser_rendering.h"
#include "session/login_session.h"
#include "session/session_keeper.h"
#include "shop/http_transfer.h"
#include "shop/session_state.h"
#include "shop/shop_client.h"
#include "ui/daily_log_file.h"
#include "ui/freedesktop_notices.h"
#include "ui/main_window.h"
#include "ui/minimize_to_tray.h"
#include "ui/program_icon.h"
#include "ui/run_log.h"
#include "ui/settings_store.h"
#include "ui/skins.h"
#include "ui/translations.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

ShopSettings settings_for_this_run()
{
    ShopSettings settings = read_shop_settings();
    settings.program_directory =
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString();
    settings.user_data_directory =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString();
    return settings;
}

// A start by the desktop session stays out of the way: in the tray where there is one, else on
// the taskbar.
void show_main_window(MainWindow& window, const StartOptions& options, bool tray_shown)
{
    if (!options.minimized)
        window.show();
    else if (!tray_shown)
        window.showMinimized();
}

} // namespace

int run_application(int argc, char** argv)
{
    if (const std::optional<int> exit_code = answer_command_line(argc, argv))
        return *exit_code;
    use_software_browser_rendering();
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qinghe"));
    QCoreApplication::setOrganizationName(QStringLiteral("qinghe"));
    const std::optional<StartOptions> options = read_start_options();
    if (!options)
        return 1;
    // The desktop matches the windows to the menu entry by this id and shows its icon for them.
    QGuiApplication::setDesktopFileName(QStringLiteral(QINGHE_APP_ID));
    QApplication::setWindowIcon(program_icon());
    // A second start hands over to the running program before it touches the browser profile or
    // the history.
    SingleInstance instance(SingleInstance::server_name_for_this_program());
    if (!instance.claim())
        return 0;
    load_chinese_translations();
    http_global_init();

    apply_skin(28);
    DailyLogFile log_file;
    RunLog log;
    log.attach_file(&log_file);
    // Each part is made after the parts it is given and goes before them, in reverse order: the
    // run log outlives every part that writes into it, the window's events, the session and the
    // shop client that reads it outlive everything that uses them, the history outlives the shop's
    // run, which records into it, the run outlives the window, whose pages show it, and the window
    // outlives the login session, which writes into it.
    const ShopSettings settings = settings_for_this_run();
    QtWindowEvents window_events;
    SessionState session;
    const ShopClient shop(session, settings, window_events);
    HistoryRecorder history(history_file_path(), log);
    ShopRun run(shop, history);
    wire_run_log(run, log);
    MainWindow window;
    log.attach_box(window.log_box());
    wire_operation_page(window, run, shop);
    wire_history(window, history);
    wire_rules(window, history);
    QObject::connect(&instance, &SingleInstance::show_requested, &window,
                     [&window] { bring_window_back(window); });
    // Created hidden; it starts loading the seller page at once.
    LoginSession login_session(window, session, browser_storage_directory(), settings, log);
    wire_login_session(run, login_session, log);
    FreedesktopNotices notices;
    SessionKeeper& keeper = login_session.keeper();
    RunOutsideWindow outside_window(window, run, session, notices);
    wire_login_notices(outside_window, keeper);
    resume_run_if_asked(run, keeper);
    // Every way out takes the one ordered ending, which ends the process itself.
    ProgramEnding ending(run, history, session, std::chrono::milliseconds(shop.timeouts().total_ms),
                         &login_session, log);
    wire_program_ending(ending, window);
    TerminationSignals termination_signals;
    QObject::connect(&termination_signals, &TerminationSignals::received, &ending,
                     &ProgramEnding::request);
    show_main_window(window, *options, outside_window.tray().shown());
    const int exit_code = QApplication::exec();
    log.attach_box(nullptr);
    log.attach_file(nullptr);
    return exit_code;
}
