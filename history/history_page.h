#pragma once

#include "history/shop_choice.h"
#include "history/storage/history_reader.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class HistoryChart;
class HistoryRecorder;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QSqlQueryModel;
class QTableView;
class QThread;
class QTimer;

// The 发券记录 page: the records of a date range, outcome and shop, newest first, fetched as the
// table scrolls; the daily chart of the shop's last 30 days; the export of the shown records to
// CSV; and how many days of records are kept, with the size of the file that holds them.
class HistoryPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryPage)

  public:
    explicit HistoryPage(HistoryRecorder& recorder, QWidget* parent = nullptr);
    ~HistoryPage() override;

    // Reads the records and the chart again.
    void reload();
    // The program's shops, offered in the choice of shop by name in this order, before the other
    // shops that have records.
    void set_shops(const QList<OfferedShop>& shops);

  signals:
    // An export ended: the number of records written, or -1.
    void export_finished(qint64 count);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    HistoryFilter filter() const;
    // Moves the end of the date range on to a new day when it was left on the day before, which
    // reloads the page; true when it did.
    bool follow_today();
    void show_file_size();
    void show_status();
    void export_clicked();
    void finish_export(qint64 count, const QString& file_path, const QString& error);

    HistoryRecorder& m_recorder;
    std::unique_ptr<HistoryReader> m_reader;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QComboBox* m_outcome;
    ShopChoice* m_shop;
    QPushButton* m_export;
    QLabel* m_status;
    QSpinBox* m_history_days;
    QLabel* m_file_size;
    // The day the end of the range followed last.
    QDate m_today;
    HistoryChart* m_chart;
    QTableView* m_table;
    QSqlQueryModel* m_model;
    QTimer* m_reload_later;
    QThread* m_export_thread = nullptr;
};

// Asks where to save an export, given the suggested file name; an empty answer cancels. Tests
// replace it; an empty function restores the save dialog.
void set_export_path_chooser(std::function<QString(QWidget* parent, const QString& suggested)>);
