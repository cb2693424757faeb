/*
 * Turns a RunDisplay into the tray icon's picture, tooltip and menu state, and menu clicks into
 * signals. State enters through show_run, which keeps a copy in m_display and then updates the
 * entries, the icon and the tooltip together. The static text functions work only on the values
 * passed to them, so they need no TrayIcon. The icon stays hidden until show_if_available is
 * called.
 */
#include "ui/tray_icon.h"

#include "ui/program_name.h"
#include "ui/tray_state_icons.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace {

// A lost login outranks the phase: its text is shown even while the phase is still running.
QString state_text(const RunDisplay& display)
{
    if (display.login_lost)
        return QStringLiteral("登陆已失效，请重新登陆");
    switch (display.phase) {
    case TrayPhase::running:
        return QStringLiteral("自动发券中");
    case TrayPhase::paused:
        return QStringLiteral("已暂停发券");
    case TrayPhase::stopped:
        break;
    }
    return QStringLiteral("未在发券");
}

// Splits the seconds without padding: 125 gives 2分5秒. Callers check that the count is not
// negative.
QString countdown_text(int seconds)
{
    return QStringLiteral("下次发券：%1分%2秒后").arg(seconds / 60).arg(seconds % 60);
}

} // namespace

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>()), m_tray(new QSystemTrayIcon(this))
{
    m_show_window = m_menu->addAction(QStringLiteral("显示主窗口"));
    m_menu->addSeparator();
    m_auto_send = m_menu->addAction(QStringLiteral("自动发券"));
    m_pause = m_menu->addAction(QStringLiteral("暂停发券"));
    m_stop = m_menu->addAction(QStringLiteral("停止发券"));
    m_start_all = m_menu->addAction(QStringLiteral("全部开始"));
    m_stop_all = m_menu->addAction(QStringLiteral("全部停止"));
    show_shop_entries(false);
    m_menu->addSeparator();
    m_quit = m_menu->addAction(QStringLiteral("退出软件"));
    connect(m_show_window, &QAction::triggered, this, &TrayIcon::show_window_requested);
    connect(m_auto_send, &QAction::triggered, this, &TrayIcon::auto_send_requested);
    connect(m_pause, &QAction::triggered, this, &TrayIcon::pause_requested);
    connect(m_stop, &QAction::triggered, this, &TrayIcon::stop_requested);
    connect(m_start_all, &QAction::triggered, this, &TrayIcon::start_all_requested);
    connect(m_stop_all, &QAction::triggered, this, &TrayIcon::stop_all_requested);
    connect(m_quit, &QAction::triggered, this, &TrayIcon::quit_requested);
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Other reasons, such as the right click that opens the menu, must not bring up
                // the window. A double click may arrive as both reasons, so the signal can come
                // twice.
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    emit show_window_requested();
            });
    m_tray->setContextMenu(m_menu.get());
    // Gives the icon a picture and a tooltip from the default state, before the first real one
    // arrives.
    show_run(m_display);
}

// Defined here because deleting the menu through unique_ptr needs the complete QMenu type, which
// the header only declares.
TrayIcon::~TrayIcon() = default;

bool TrayIcon::tray_available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

bool TrayIcon::show_if_available()
{
    if (!tray_available())
        return false;
    m_tray->show();
    return true;
}

bool TrayIcon::shown() const
{
    // isVisible tells only that the icon was asked to show, so the tray's presence is checked as
    // well.
    return tray_available() && m_tray->isVisible();
}

void TrayIcon::show_shop_entries(bool shown)
{
    m_start_all->setVisible(shown);
    m_stop_all->setVisible(shown);
}

void TrayIcon::show_run(const RunDisplay& display, const QStringList& shop_lines)
{
    m_display = display;
    // A paused run counts as on: it can be resumed or stopped, but not started again.
    const bool run_on = display.phase != TrayPhase::stopped;
    m_auto_send->setEnabled(!run_on);
    m_pause->setEnabled(run_on);
    m_stop->setEnabled(run_on);
    m_pause->setText(display.phase == TrayPhase::paused ? QStringLiteral("恢复发券")
                                                        : QStringLiteral("暂停发券"));
    m_tray->setIcon(tray_state_icon(display.phase, display.login_lost));
    m_tray->setToolTip(tool_tip_for(display, shop_lines));
}

QString TrayIcon::tool_tip() const
{
    return m_tray->toolTip();
}

QString TrayIcon::tool_tip_for(const RunDisplay& display, const QStringList& shop_lines)
{
    QStringList lines{program_name() + QStringLiteral("：") + state_text(display)};
    // The shop lines can carry countdowns of their own, so the shared one is left out here.
    if (!shop_lines.isEmpty()) {
        lines << shop_lines;
        lines << QStringLiteral("今日成功发券：%1张").arg(display.successes_today);
        return lines.join(QLatin1Char('\n'));
    }
    // A negative count means there is no countdown to show; zero still gives 0分0秒后.
    if (display.phase == TrayPhase::running && display.seconds_to_next_cycle >= 0)
        lines << countdown_text(display.seconds_to_next_cycle);
    lines << QStringLiteral("今日成功发券：%1张").arg(display.successes_today);
    return lines.join(QLatin1Char('\n'));
}

QString TrayIcon::shop_line(const QString& name, const RunDisplay& display)
{
    return name + QStringLiteral("：") + state_line(display);
}

QString TrayIcon::state_line(const RunDisplay& display)
{
    QString line = state_text(display);
    // Running with 65 seconds left and 3 sends gives 自动发券中，下次发券：1分5秒后，今日3张.
    if (display.phase == TrayPhase::running && display.seconds_to_next_cycle >= 0)
        line += QStringLiteral("，") + countdown_text(display.seconds_to_next_cycle);
    return line + QStringLiteral("，今日%1张").arg(display.successes_today);
}
