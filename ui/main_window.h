#pragma once

#include <QWidget>

class QPushButton;
class QTabWidget;
class QLabel;

// The one window the seller works in: four section buttons over a tab control whose operation
// page holds the shop session, the coupon table, the automatic sending and the run log.
class MainWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // A control by its name, for the parts of the program that act on it.
    template <class Control> Control* control(const char* name) const
    {
        return findChild<Control*>(QString::fromUtf8(name));
    }

    void set_login_info(const QString& text);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void build_top_level();
    void build_info_page(QWidget* page);
    void build_operation_page(QWidget* page);
    void build_settings_page(QWidget* page);
    void build_help_page(QWidget* page);
    void select_section(int page);
    void confirm_exit();

    QTabWidget* m_sections = nullptr;
    QPushButton* m_section_buttons[3] = {};
    QPushButton* m_exit_button = nullptr;
    QLabel* m_login_info = nullptr;
};
