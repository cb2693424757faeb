#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Installed on the main window: minimizing it hides it instead, while the tray shows the
// program's icon (so that the seller can bring the window back from there).
class MinimizeToTray final : public QObject
{
    Q_OBJECT

  public:
    // `tray_shown` says whether the tray shows the icon now, e.g. TrayIcon's icon is visible in
    // an available tray.
    MinimizeToTray(QWidget& window, std::function<bool()> tray_shown);
    ~MinimizeToTray() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& m_window;
    std::function<bool()> m_tray_shown;
};

// Shows a hidden or minimized window, raises it above the others and gives it the focus.
void bring_window_back(QWidget& window);
