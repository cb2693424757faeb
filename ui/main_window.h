#pragma once

#include "ui/operation_page.h"

#include <QWidget>
#include <utility>
#include <vector>

class QCheckBox;
class QPushButton;
class QTabWidget;
class QLabel;
class QPlainTextEdit;
class QTimer;

// The one window the seller works in: section buttons over a tab control whose operation page
// holds the shop session, the coupon table, the automatic sending and the run log, with a column
// for the shop list on its left. Features above the window add sections of their own. The window
// can grow beyond its smallest size, where every control has its place; its tables, its log and
// the shop column grow with it, and its size is kept over restarts.
class MainWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

  public:
    explicit MainWindow(QWidget* parent = nullptr);

    // The operation page's controls, for the features that fill them and handle their clicks.
    const OperationPage& operation_page() const { return m_operation; }
    // The box that shows the run log, for start-up to attach to the log and detach before the
    // window goes.
    QPlainTextEdit* log_box() const { return m_log_box; }
    // The column left of the sections, empty and with a vertical layout without margins, for the
    // shop list and its buttons.
    QWidget* shop_column() const { return m_shop_column; }

    void set_login_info(const QString& text);
    // 基本信息's choice to resume a run after a restart, for the shop shown.
    QCheckBox* resume_run_box() const { return m_resume_run; }

    // Adds a section after the others: a section button named `button_name` in their look, showing
    // `page`, which the window takes over. The exit button moves along to stay last. Returns the
    // page's index in 选择夹1.
    int add_section(const char* button_name, const QString& caption, QWidget* page);

    // The exit button, and the tray's exit entry: asks first, then the program's ending begins.
    void confirm_exit();

  signals:
    // The seller confirmed 退出软件, or asked the window to close: the program's ending begins.
    // The window stays until the process ends, so that what the ending waits for can be seen.
    void exit_requested();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void build_top_level();
    void build_info_page(QWidget* page);
    void build_operation_page(QWidget* page);
    void build_settings_page(QWidget* page);
    void build_help_page(QWidget* page);
    void add_section_button(const char* name, const QString& caption, int page);
    // Shows the page and puts the focus on its first control.
    void select_section(int page);
    // Tab goes through the page shown, the shop column and the section buttons, each control
    // once.
    void order_tabs();
    // Takes the size and state the seller left the window in, unless it is smaller than the
    // smallest.
    void restore_kept_geometry();
    void keep_geometry();
    void request_exit();

    QTabWidget* m_sections = nullptr;
    // Each section button with the page it shows.
    std::vector<std::pair<QPushButton*, int>> m_section_buttons;
    QPushButton* m_exit_button = nullptr;
    QLabel* m_login_info = nullptr;
    QCheckBox* m_resume_run = nullptr;
    OperationPage m_operation;
    QPlainTextEdit* m_log_box = nullptr;
    QWidget* m_shop_column = nullptr;
    // Keeps the geometry once a move or a resize has settled, not at every step of a drag.
    QTimer* m_keep_geometry_later = nullptr;
};
