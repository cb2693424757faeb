#pragma once

#include "ui/run_display.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

// One shop's name and run, for the tray of a program that holds several.
struct ShopDisplay
{
    QString name;
    RunDisplay run;
};

// The program's icon in the desktop's tray: its icon and tooltip show the run's state, the next
// cycle's countdown and today's successful sends, and its menu asks for what the window's buttons
// do. It shows values it is given and emits a signal for each menu entry; it acts on nothing
// itself. Its 自动发券, 暂停发券 and 停止发券 entries are on exactly when the same button for the
// run they act on would do something.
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

    // Shows a run's state; the entries act on that run.
    void show_run(const RunDisplay& display);
    // Shows several shops: the icon the worst of them (`worst`, as RunOutsideWindow reckons it),
    // the tooltip how many are in each state and a line for each. The entries act on the shop at
    // `acted_on` and name it; with none there (-1) they are off.
    void show_shops(const RunDisplay& worst, const std::vector<ShopDisplay>& shops, int acted_on);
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

    // The tooltip's text for a run, and for several shops.
    static QString tool_tip_for(const RunDisplay& display);
    static QString tool_tip_for(const std::vector<ShopDisplay>& shops);
    // A shop's state, countdown and sends of the day, as its line in that tooltip shows them.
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
    // The entries act on `run`, named `shop` in them unless that is empty; none with no run.
    void show_entries(const RunDisplay* run, const QString& shop);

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
