/*
 * Logs in through the login window by sending mouse, input-method and key events to its page view,
 * the widget a seller would use. A test waits until login_page_ready holds and then calls
 * log_in_by_hand, which uses the view without checking that it exists.
 */
#include "tests/program_support/login_by_hand.h"

#include "session/login_browser_window.h"
#include "session/page_view.h"
#include "simulator/sim_pages.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTest>

namespace {

PageView* page_view(const LoginBrowserWindow& window)
{
    return window.findChild<PageView*>(QStringLiteral("超文本浏览框1"));
}

void click(PageView& view, SimPagePoint point)
{
    // The view's points are the page's.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(point.x, point.y));
}

} // namespace

bool login_page_ready(const LoginBrowserWindow& window)
{
    const PageView* view = page_view(window);
    return view && window.is_complete() && !view->frame().isNull();
}

void log_in_by_hand(LoginBrowserWindow& window, const QString& account)
{
    PageView& view = *page_view(window);
    click(view, kSimAccountField);
    // The first character is shown as text still being composed; the second event ends the
    // composition and commits the whole account.
    QInputMethodEvent composing(account.left(1), {});
    QCoreApplication::sendEvent(&view, &composing);
    QInputMethodEvent committed;
    committed.setCommitString(account);
    QCoreApplication::sendEvent(&view, &committed);
    click(view, kSimPasswordField);
    QTest::keyClicks(&view, QStringLiteral("secret"));
    click(view, kSimLoginButton);
}
