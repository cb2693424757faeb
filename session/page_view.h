#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class LoginBrowser;

// The login browser's page as the seller sees it: the browser's frames drawn at the widget's
// origin, so that a point of the widget is the same point of the page, and the seller's mouse,
// keys and input method passed back to the page. Without a frame it shows what is happening in
// place of the page (`notice`).
class PageView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageView)

  public:
    explicit PageView(QWidget* parent = nullptr);

    // The browser whose page this shows; none while no browser runs.
    void show_browser(LoginBrowser* browser);
    // What the view says while it has no page to show, in the part of it that lies in the window.
    void set_notice(const QString& notice);
    // The last frame drawn; null before the first.
    const QImage& frame() const { return m_frame; }
    // Where the part of the page that the window shows begins.
    void set_shown_origin(QPoint origin) { m_shown_origin = origin; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    void send_mouse(const QString& type, QMouseEvent* event, int click_count);
    void send_key(QKeyEvent* event);

    QPointer<LoginBrowser> m_browser;
    QImage m_frame;
    QString m_notice;
    QPoint m_shown_origin;
    // Where the input method's candidates go: by the last point the seller clicked.
    QPoint m_last_click;
};
