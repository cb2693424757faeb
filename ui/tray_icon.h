#pragma once

#include "ui/run_display.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

// The program's icon in the desktop's tray: its icon and tooltip show the run's state, the next
// cycle's countdown and today's successful sends, and its menu asks for what the window's buttons
// do. It shows values it is given and emits a signal for each menu entry; it acts on nothing
// itself.
class TrayIcon final : public QObject
{
    Q_OBJECT

  public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop has a tray to show the icon in.
    static bool tray_available();
    // Shows the icon where the desktop has a tray; true when it does.
    bool show_if_available();
    // Whether the icon is in the tray now: what MinimizeToTray asks before it hides the window.
    bool shown() const;

    // Shows a run's state, or the worst of several shops' with a line for each in the tooltip.
    void show_run(const RunDisplay& display, const QStringList& shop_lines = {});
    // 全部开始 and 全部停止 are in the menu while the program holds several shops.
    void show_shop_entries(bool shown);
    const RunDisplay& shown_run() const { return m_display; }

    QString tool_tip() const;
    QMenu* menu() const { return m_menu.get(); }
    QSystemTrayIcon* system_tray_icon() const { return m_tray; }
    QAction* show_window_action() const { return m_show_window; }
    QAction* auto_send_action() const { return m_auto_send; }
    QAction* pause_action() const { return m_pause; }
    QAction* stop_action() const { return m_stop; }
    QAction* quit_action() const { return m_quit; }
    QAction* start_all_action() const { return m_start_all; }
    QAction* stop_all_action() const { return m_stop_all; }

    // The tooltip's text for a run, or for several shops with a line for each.
    static QString tool_tip_for(const RunDisplay& display, const QStringList& shop_lines = {});
    // A shop's line in that tooltip, and the same without the name.
    static QString shop_line(const QString& name, const RunDisplay& display);
    static QString state_line(const RunDisplay& display);

  signals:
    void show_window_requested(); // 显示主窗口, or a click on the icon
    void auto_send_requested();   // 自动发券
    void pause_requested();       // 暂停发券 or 恢复发券, as the pause button
    void stop_requested();        // 停止发券
    void start_all_requested();   // 全部开始
    void stop_all_requested();    // 全部停止
    void quit_requested();        // 退出软件

  private:
    std::unique_ptr<QMenu> m_menu; // a menu has no parent object, so the tray owns it
    QSystemTrayIcon* m_tray = nullptr;
    QAction* m_show_window = nullptr;
    QAction* m_auto_send = nullptr;
    QAction* m_pause = nullptr;
    QAction* m_stop = nullptr;
    QAction* m_quit = nullptr;
    QAction* m_start_all = nullptr;
    QAction* m_stop_all = nullptr;
    RunDisplay m_display;
};
