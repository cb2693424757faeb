// The program itself, as start-up builds it, with a script inside that plays the seller: it logs
// in through the login browser, starts the automatic sending and says on its standard output when
// it is logged in ("logged-in") and when the first cycle is done ("cycle-done"). A line "end" on
// its standard input ends the program the way QINGHE_PROBE_ENDING names: "button" (退出软件 and
// its question answered), "close" (a close request on the window) or "tray" (the tray's 退出软件,
// its question answered). An ending by a signal is the test's own: it sends the signal. With
// QINGHE_PROBE_ENDING "at-start" the program is asked to end (a close request) as its window is
// shown, before the window's first paint. With QINGHE_PROBE_ENDING "box-exit-question",
// "box-refusal" or "box-create-coupon" it opens that box instead of sending, once the login browser
// is up: the exit question (退出软件), the refusal of 自动发券 without a login, or, once logged in,
// the create-coupon window; it says "box-open" once the box is shown, and the test ends it.

#include "app/application.h"
#include "coupons/create_coupon_window.h"
#include "session/login_browser_window.h"
#include "tests/program_support/login_by_hand.h"
#include "tests/qt_support/find_control.h"
#include "tests/qt_support/fontconfig_leak_suppression.h"
#include "ui/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <unistd.h>

namespace {

void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

MainWindow* main_window()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(widget))
            return window;
    return nullptr;
}

LoginBrowserWindow* login_window()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<LoginBrowserWindow*>(widget))
            return window;
    return nullptr;
}

// Whether the run log, as the window's log box shows it, holds `text`.
bool log_holds(const MainWindow& window, const QString& text)
{
    return window.log_box()->toPlainText().contains(text);
}

// Answers the exit question with OK as soon as it is shown.
void answer_exit_question()
{
    auto* answer = new QTimer(qApp);
    QObject::connect(answer, &QTimer::timeout, answer, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        answer->deleteLater();
        answer->stop();
        box->button(QMessageBox::Ok)->click();
    });
    answer->start(10);
}

void end_as_asked()
{
    const QByteArray ending = qgetenv("QINGHE_PROBE_ENDING");
    MainWindow* window = main_window();
    if (ending == "button") {
        answer_exit_question();
        control<QPushButton>(*window, "超级按钮_退出软件")->click();
    } else if (ending == "close") {
        window->close();
    } else if (ending == "tray") {
        answer_exit_question();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* menu = qobject_cast<QMenu*>(widget))
                for (QAction* action : menu->actions())
                    if (action->text() == QStringLiteral("退出软件"))
                        action->trigger();
    }
}

// The box the probe was asked to open, if any: "exit-question", "refusal" or "create-coupon".
QByteArray box_asked()
{
    const QByteArray ending = qgetenv("QINGHE_PROBE_ENDING");
    return ending.startsWith("box-") ? ending.mid(4) : QByteArray();
}

bool box_shown()
{
    if (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        return true;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<CreateCouponWindow*>(widget) && widget->isVisible())
            return true;
    return false;
}

// Clicks from the event loop, not from the step: the box's own loop then runs beneath the click.
void click_later(MainWindow& window, const char* button)
{
    QTimer::singleShot(0, &window,
                       [&window, button] { control<QPushButton>(window, button)->click(); });
}

// The seller's steps, each taken once the program has reached the state it needs.
class SellerScript final : public QObject
{
  public:
    SellerScript() : QObject(qApp)
    {
        connect(&m_step, &QTimer::timeout, this, &SellerScript::step);
        m_step.start(20);
        auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(input, &QSocketNotifier::activated, this, [input] {
            char line[16] = {};
            if (::read(STDIN_FILENO, line, sizeof line - 1) <= 0) {
                input->setEnabled(false);
                return;
            }
            // Queued: not inside the notifier's own signal.
            QTimer::singleShot(0, qApp, end_as_asked);
        });
    }

  private:
    void step()
    {
        MainWindow* window = main_window();
        if (!window)
            return;
        switch (m_stage) {
        case 0:
            if (!log_holds(*window, QStringLiteral("正在打开【淘宝官方登陆页面】...成功！")))
                return;
            if (m_box == "exit-question" || m_box == "refusal") {
                click_later(*window, m_box == "refusal" ? "按钮_自动发券" : "超级按钮_退出软件");
                m_stage = 3;
                return;
            }
            control<QPushButton>(*window, "按钮_登陆")->click();
            m_stage = 1;
            return;
        case 1:
            // The form is filled again now and then until the login is taken: the page may
            // still have been loading.
            if (control<QTreeWidget>(*window, "超级列表框_优惠券")->topLevelItemCount() == 0) {
                if (++m_ticks % 75 == 25)
                    submit_login();
                return;
            }
            say("logged-in");
            if (m_box == "create-coupon") {
                click_later(*window, "按钮_优惠券_创建");
                m_stage = 3;
                return;
            }
            control<QPushButton>(*window, "按钮_自动发券")->click();
            m_stage = 2;
            return;
        case 2:
            if (!log_holds(*window, QStringLiteral("本次发券已完成！")))
                return;
            say("cycle-done");
            m_step.stop();
            return;
        case 3:
            // Looked at from inside the box's own loop, where the step goes on.
            if (!box_shown())
                return;
            say("box-open");
            m_step.stop();
            return;
        }
    }

    void submit_login()
    {
        LoginBrowserWindow* window = login_window();
        if (window && login_page_ready(*window))
            log_in_by_hand(*window, QStringLiteral("青禾小店:小青"));
    }

    const QByteArray m_box = box_asked();
    QTimer m_step;
    int m_stage = 0;
    int m_ticks = 0;
};

// Asks for the ending from the main window's first show: the request is queued ahead of anything
// that the window's first paint brings.
class EndingAtStart final : public QObject
{
  public:
    EndingAtStart() : QObject(qApp) { qApp->installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<MainWindow*>(watched);
        if (window && event->type() == QEvent::Show) {
            qApp->removeEventFilter(this);
            QMetaObject::invokeMethod(
                window, [window] { window->close(); }, Qt::QueuedConnection);
        }
        return false;
    }
};

void start_seller_script()
{
    if (qgetenv("QINGHE_PROBE_ENDING") == "at-start")
        new EndingAtStart;
    else
        new SellerScript;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start_seller_script)

int main(int argc, char** argv)
{
    return run_application(argc, argv);
}
