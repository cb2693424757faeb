#include "app/application.h"

#include "app/after_first_paint.h"
#include "app/command_line.h"
#include "app/kept_settings.h"
#include "app/parts_after_first_paint.h"
#include "app/private_files.h"
#include "app/program_ending.h"
#include "app/program_wiring.h"
#include "app/shop_roster.h"
#include "app/single_instance.h"
#include "app/termination_signals.h"
#include "engine/qt_window_events.h"
#include "history/history_page.h"
#include "history/history_recorder.h"
#include "rules/day_tally.h"
#include "rules/rules_page.h"
#include "shop/http_transfer.h"
#include "ui/daily_log_file.h"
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

} // namespace

int run_application(int argc, char** argv)
{
    if (const std::optional<int> exit_code = answer_command_line(argc, argv))
        return *exit_code;
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qinghe"));
    QCoreApplication::setOrganizationName(QStringLiteral("qinghe"));
    keep_files_private();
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
    const QStringList settings_found = look_after_settings();
    load_chinese_translations();
    http_global_init();

    apply_skin(28);
    DailyLogFile log_file;
    RunLog log;
    log.attach_file(&log_file);
    tell_settings_found(settings_found, log);
    // Each part is made after the parts it is given and goes before them, in reverse order: the
    // run log outlives every part that writes into it, the window's events outlive everything that
    // uses them, the history outlives the shops' runs, which record into it, the window outlives
    // the shops, whose runs its pages show, and the shops outlive the parts built after the first
    // paint, which tell of them outside the window.
    const ShopSettings settings = settings_for_this_run();
    QtWindowEvents window_events;
    HistoryRecorder history(history_file_path(), log);
    DayTally tally(day_tally_path());
    MainWindow window;
    log.attach_box(window.log_box());
    HistoryPage& history_page = wire_history(window, history);
    RulesPage& rules = wire_rules(window, history);
    rules.count_in(tally);
    QObject::connect(&instance, &SingleInstance::show_requested, &window,
                     [&window] { bring_window_back(window); });
    // Every way out takes the one ordered ending, which ends the process itself; it may be asked
    // before the parts after the first paint are there.
    ProgramEnding ending(history, std::chrono::milliseconds(HttpTimeouts{}.total_ms), log);
    wire_program_ending(ending, window);
    ShopRoster shops(window, settings, window_events, history, tally, log, ending);
    wire_shop_list(window, shops, rules, history_page);
    std::optional<PartsAfterFirstPaint> parts_after_paint;
    TerminationSignals termination_signals;
    QObject::connect(&termination_signals, &TerminationSignals::received, &ending,
                     &ProgramEnding::request);
    // The window comes first; the login browser, the tray and the notices follow its first paint.
    // A start by the desktop session stays out of the way: in the tray where there is one, else on
    // the taskbar, which only the tray can tell.
    call_after_first_paint(window, [&] {
        if (ending.begun())
            return;
        parts_after_paint.emplace(window, shops);
        if (options->minimized && !parts_after_paint->outside_window().tray().shown())
            window.showMinimized();
    });
    if (!options->minimized)
        window.show();
    const int exit_code = QApplication::exec();
    log.attach_box(nullptr);
    log.attach_file(nullptr);
    return exit_code;
}
