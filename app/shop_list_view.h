#pragma once

#include <QWidget>

class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class ShopRoster;

// The shop list beside the pages, as mail programs list their accounts: each shop with its name
// (then its account once logged in), its run's state, its countdown and today's successful sends,
// refreshed every second. Selecting a shop shows it on the pages; below the list its name can be
// changed, shops added and removed (asked first), and every run started or stopped at once.
class ShopListView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShopListView)

  public:
    // The roster must outlive the view.
    ShopListView(ShopRoster& roster, QWidget* parent = nullptr);

  private:
    void fill();
    void show_states();
    void show_selected();
    void remove_clicked();

    ShopRoster& m_roster;
    QListWidget* m_list;
    QLineEdit* m_name;
    QPushButton* m_remove;
    QTimer* m_refresh;
};
