#include "session/page_view.h"

#include "session/login_browser.h"
#include "session/page_keys.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

QString button_name(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return QStringLiteral("left");
    case Qt::RightButton:
        return QStringLiteral("right");
    case Qt::MiddleButton:
        return QStringLiteral("middle");
    default:
        return QStringLiteral("none");
    }
}

int buttons_mask(Qt::MouseButtons buttons)
{
    return (buttons & Qt::LeftButton ? 1 : 0) | (buttons & Qt::RightButton ? 2 : 0) |
           (buttons & Qt::MiddleButton ? 4 : 0);
}

} // namespace

PageView::PageView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void PageView::show_browser(LoginBrowser* browser)
{
    if (m_browser)
        disconnect(m_browser, nullptr, this, nullptr);
    m_browser = browser;
    m_frame = QImage();
    if (browser)
        connect(browser, &LoginBrowser::frame, this, [this](const QImage& image) {
            m_frame = image;
            update();
        });
    update();
}

void PageView::set_notice(const QString& notice)
{
    m_notice = notice;
    update();
}

void PageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_frame.isNull()) {
        painter.drawImage(QPoint(0, 0), m_frame);
        return;
    }
    const QRect shown(m_shown_origin, QPoint(width() - 1, height() - 1));
    painter.setPen(Qt::darkGray);
    painter.drawText(shown.adjusted(20, 0, -20, 0), Qt::AlignCenter | Qt::TextWordWrap, m_notice);
}

void PageView::send_mouse(const QString& type, QMouseEvent* event, int click_count)
{
    if (!m_browser)
        return;
    const QPointF at = event->position();
    m_browser->dispatch_mouse({{QStringLiteral("type"), type},
                               {QStringLiteral("x"), at.x()},
                               {QStringLiteral("y"), at.y()},
                               {QStringLiteral("button"), button_name(event->button())},
                               {QStringLiteral("buttons"), buttons_mask(event->buttons())},
                               {QStringLiteral("clickCount"), click_count},
                               {QStringLiteral("modifiers"), page_modifiers(event->modifiers())}});
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    m_last_click = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    send_mouse(QStringLiteral("mousePressed"), event, 1);
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    send_mouse(QStringLiteral("mousePressed"), event, 2);
}

void PageView::mouseReleaseEvent(QMouseEvent* event)
{
    send_mouse(QStringLiteral("mouseReleased"), event, 1);
}

void PageView::mouseMoveEvent(QMouseEvent* event)
{
    send_mouse(QStringLiteral("mouseMoved"), event, 0);
}

void PageView::wheelEvent(QWheelEvent* event)
{
    if (!m_browser)
        return;
    const QPointF at = event->position();
    m_browser->dispatch_mouse({{QStringLiteral("type"), QStringLiteral("mouseWheel")},
                               {QStringLiteral("x"), at.x()},
                               {QStringLiteral("y"), at.y()},
                               {QStringLiteral("deltaX"), -event->angleDelta().x()},
                               {QStringLiteral("deltaY"), -event->angleDelta().y()}});
}

void PageView::send_key(QKeyEvent* event)
{
    if (!m_browser)
        return;
    // A paste comes from the seller's clipboard: the browser's own is not the desktop's.
    if (event->matches(QKeySequence::Paste)) {
        if (event->type() == QEvent::KeyPress)
            m_browser->insert_text(QGuiApplication::clipboard()->text());
        return;
    }
    if (const std::optional<QJsonObject> key = page_key_events(*event))
        m_browser->dispatch_key(*key);
}

void PageView::keyPressEvent(QKeyEvent* event)
{
    send_key(event);
}

void PageView::keyReleaseEvent(QKeyEvent* event)
{
    send_key(event);
}

bool PageView::focusNextPrevChild(bool)
{
    // Tab moves between the page's own fields.
    return false;
}

void PageView::inputMethodEvent(QInputMethodEvent* event)
{
    if (!m_browser)
        return;
    if (!event->commitString().isEmpty())
        m_browser->insert_text(event->commitString());
    if (!event->preeditString().isEmpty() || event->commitString().isEmpty()) {
        const int length = static_cast<int>(event->preeditString().size());
        m_browser->set_composition(event->preeditString(), length, length);
    }
    event->accept();
}

QVariant PageView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return QRect(m_last_click, QSize(1, 20));
    case Qt::ImHints:
        return static_cast<int>(Qt::ImhNone);
    default:
        return QWidget::inputMethodQuery(query);
    }
}
