// Shows the main window on its 发券记录 section over a given history file, in the program's skin,
// with the program's clock on the day of the file's last record, for a look at the page on a large
// history (a screenshot under Xvfb, for one). Prints "shown" once the page is on screen and ends
// after the given seconds.
//
//     history_page_view PATH [SECONDS]

#include "app/program_wiring.h"
#include "engine/local_clock.h"
#include "history/history_recorder.h"
#include "history/storage/history_reader.h"
#include "tests/qt_support/find_control.h"
#include "ui/main_window.h"
#include "ui/run_log.h"
#include "ui/skins.h"

#include <QApplication>
#include <QDateTime>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>
#include <cstdio>
#include <cstdlib>

namespace {

// The time of the file's newest record; now when it has none.
QDateTime last_record_time(const QString& path)
{
    const HistoryReader reader(path, QStringLiteral("view_last_record"));
    QSqlQuery query(reader.database());
    if (query.exec(QStringLiteral("SELECT max(last_seen) FROM record_texts")) && query.next() &&
        !query.value(0).isNull())
        return QDateTime::fromString(query.value(0).toString(),
                                     QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return QDateTime::currentDateTime();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s PATH [SECONDS]\n", argv[0]);
        return 2;
    }
    const int seconds = argc == 3 ? std::atoi(argv[2]) : 30;
    QApplication application(argc, argv);
    // Settings of its own: the seller's days of history are not this window's to use.
    QCoreApplication::setOrganizationName(QStringLiteral("qinghe-bench"));
    QCoreApplication::setApplicationName(QStringLiteral("history_page_view"));
    const QString path = QString::fromLocal8Bit(argv[1]);

    const QDateTime last = last_record_time(path);
    set_local_clock([day = last.date(), time = last.time()] {
        return LocalDateTime{day.year(),    day.month(),   day.day(), time.hour(),
                             time.minute(), time.second(), 0};
    });
    apply_skin(28);
    RunLog log;
    HistoryRecorder history(path, log);
    MainWindow window;
    log.attach_box(window.log_box());
    wire_history(window, history);
    window.show();
    control<QPushButton>(window, "超级按钮_发券记录")->click();
    QTimer::singleShot(500, &window, [] {
        std::printf("shown\n");
        std::fflush(stdout);
    });
    QTimer::singleShot(seconds * 1000, &application, &QCoreApplication::quit);
    const int exit_code = QApplication::exec();
    log.attach_box(nullptr);
    return exit_code;
}
