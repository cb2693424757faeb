/*
 * Shows the history of coupon sends as a filtered table with a daily bar chart, and exports the
 * filtered records to a CSV file. The filter controls, the recorder's signals and showing the page
 * lead to reload(), which turns the controls into a filter and passes the reader's answers to the
 * model and the chart. Hiding the page empties the model, and showing it reads everything again.
 * An export runs on a worker thread with its own connection and reports back on the window thread;
 * m_export_thread is non-null from its creation until then and keeps a second export from
 * starting.
 */
#include "history/history_page.h"

#include "history/history_chart.h"
#include "history/history_csv.h"
#include "history/history_recorder.h"
#include "history/shop_choice.h"
#include "history/storage/record_time.h"
#include "history/storage/send_outcome.h"
#include "ui/anchors.h"
#include "ui/message_box.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardPaths>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

// Used twice: for the date range first offered and for the days in the chart, which stays at this
// length whatever dates are chosen.
constexpr int kChartDays = 30;
// Rows written while the page is on show appear after this pause, a burst of batches at once.
constexpr int kReloadDelayMs = 1000;
// The shop's key is for reading, not for the seller: the choice of shop names the shop.
const int kColumnWidths[] = {125, 80, 0, 90, 90, 60, 60, 120, 40, 125, 0};

// While this is empty, the file dialog asks for the path. A function set here takes the dialog's
// place and, like it, returns an empty path to call the export off.
std::function<QString(QWidget*, const QString&)> export_path_chooser;

QString choose_export_path(QWidget* parent, const QString& suggested)
{
    if (export_path_chooser)
        return export_path_chooser(parent, suggested);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出发券记录"), suggested,
                                        QStringLiteral("CSV 文件 (*.csv)"));
}

// The suggested name of an export: the dates, and the shop's name when one is chosen.
QString export_file_name(const HistoryFilter& shown, const QString& shop_name)
{
    const QString days =
        QStringLiteral("%1_%2").arg(shown.from.toString(QStringLiteral("yyyyMMdd")),
                                    shown.to.toString(QStringLiteral("yyyyMMdd")));
    if (!shown.shop)
        return QStringLiteral("发券记录_%1.csv").arg(days);
    // A name, or the account a file's records name as their shop, may hold characters that a
    // file name cannot (青禾小店:小青).
    static const QRegularExpression not_in_file_names(QStringLiteral(R"([\\/:*?"<>|])"));
    QString shop = shop_name;
    shop.replace(not_in_file_names, QStringLiteral("_"));
    // Both values go into one arg() call, which fills the places in a single pass. With chained
    // calls, a shop name containing "%2" would itself be taken for a place to fill.
    return QStringLiteral("发券记录_%1_%2.csv").arg(shop, days);
}

// Returns the same pointer with its own type, so that a widget can be created and named within the
// initializer list. The names are not ASCII, hence fromUtf8.
template <class Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

} // namespace

HistoryPage::HistoryPage(HistoryRecorder& recorder, QWidget* parent)
    : QWidget(parent), m_recorder(recorder), m_from(named(new QDateEdit, "日期框_起始日期")),
      m_to(named(new QDateEdit, "日期框_结束日期")),
      m_outcome(named(new QComboBox, "组合框_发券结果")),
      m_shop(named(new ShopChoice, "组合框_店铺")),
      m_export(named(new QPushButton(QStringLiteral("导出")), "按钮_导出记录")),
      m_status(named(new QLabel, "标签_记录状态")),
      m_history_days(named(new QSpinBox, "数字框_保留天数")),
      m_file_size(named(new QLabel, "标签_记录文件大小")),
      m_chart(named(new HistoryChart, "图表_每日发券")),
      m_table(named(new QTableView, "表格_发券记录")), m_model(new QSqlQueryModel(this)),
      m_reload_later(named(new QTimer(this), "时钟_刷新记录"))
{
    // Without a usable recorder m_reader stays null, so each use of it has to test for that first.
    if (m_recorder.available())
        m_reader =
            std::make_unique<HistoryReader>(m_recorder.path(), QStringLiteral("history_page"));

    auto* box = new QGroupBox(QStringLiteral(" 发券记录 "), this);
    box->setObjectName(QStringLiteral("分组框_发券记录"));
    box->setGeometry(2, 27, 708, 422);
    anchor(*box, kGrowsWithParent);

    const QDate last_day = local_today();
    m_today = last_day;
    for (QDateEdit* edit : {m_from, m_to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    // Both end days belong to the range: 1 - 30 gives 29 days back, so a range ending on the 30th
    // of a month starts on the 1st and covers 30 days.
    m_from->setDate(last_day.addDays(1 - kChartDays));
    m_to->setDate(last_day);
    // This entry carries no data, so currentData() is invalid for it and filter() leaves the
    // outcome open. The entries after it carry their SendOutcome as an int.
    m_outcome->addItem(QStringLiteral("全部结果"));
    for (const OutcomeCaption& outcome : kOutcomeCaptions)
        m_outcome->addItem(outcome.caption.toString(), static_cast<int>(outcome.outcome));

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("日期：")));
    filters->addWidget(m_from);
    filters->addWidget(new QLabel(QStringLiteral("至")));
    filters->addWidget(m_to);
    filters->addSpacing(12);
    filters->addWidget(new QLabel(QStringLiteral("结果：")));
    filters->addWidget(m_outcome);
    filters->addSpacing(12);
    filters->addWidget(m_status, 1);
    filters->addWidget(m_export);
    m_status->setWordWrap(true);

    auto* keeping = new QHBoxLayout;
    keeping->addWidget(new QLabel(QStringLiteral("保留最近")));
    // The range has to come before the value: a spin box starts with a maximum of 99 and would cut
    // a stored 365 down to that.
    m_history_days->setRange(1, 36500);
    m_history_days->setValue(m_recorder.history_days());
    m_history_days->setSuffix(QStringLiteral(" 天的记录"));
    keeping->addWidget(m_history_days);
    keeping->addSpacing(12);
    keeping->addWidget(m_file_size, 1);
    // Below the export, which writes the chosen shop's records; the row above keeps its room for
    // the history's state.
    keeping->addWidget(new QLabel(QStringLiteral("店铺：")));
    keeping->addWidget(m_shop);

    // A picture to read, with nothing to operate: Tab passes it by.
    m_chart->setFocusPolicy(Qt::NoFocus);
    m_chart->setMinimumHeight(165);
    m_chart->setMaximumHeight(165);
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control; the arrows go from record to record.
    m_table->setTabKeyNavigation(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->setMinimumSectionSize(0);

    // The widgets above were made without a parent. Being in a layout installed on the box makes
    // them its children, and so Qt deletes them with the page.
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(8, 18, 8, 8);
    column->setSpacing(6);
    column->addLayout(filters);
    column->addLayout(keeping);
    column->addWidget(m_chart);
    column->addWidget(m_table, 1);

    m_reload_later->setSingleShot(true);
    m_reload_later->setInterval(kReloadDelayMs);
    connect(m_reload_later, &QTimer::timeout, this, &HistoryPage::reload);
    // Told once the rows are in the file, so that a reload reads them however slow the disk.
    connect(&m_recorder, &HistoryRecorder::written, this, [this] {
        // A timer already running is left alone, not restarted. Under a steady stream of writes
        // the page therefore still reloads about once a second instead of putting it off until the
        // stream ends.
        if (isVisible() && !m_reload_later->isActive())
            m_reload_later->start();
    });
    connect(&m_recorder, &HistoryRecorder::status_changed, this, &HistoryPage::show_status);
    // The filter controls are connected only after they have got their first values, so filling
    // them above reads no records.
    connect(m_from, &QDateEdit::dateChanged, this, &HistoryPage::reload);
    connect(m_to, &QDateEdit::dateChanged, this, &HistoryPage::reload);
    connect(m_outcome, &QComboBox::currentIndexChanged, this, &HistoryPage::reload);
    connect(m_shop, &QComboBox::currentIndexChanged, this, &HistoryPage::reload);
    connect(m_export, &QPushButton::clicked, this, &HistoryPage::export_clicked);
    // editingFinished waits for Enter or the loss of focus; valueChanged could pass on 3 and 36
    // while 365 is being typed. It also comes when nothing was changed, hence the comparison.
    connect(m_history_days, &QSpinBox::editingFinished, this, [this] {
        if (m_history_days->value() != m_recorder.history_days())
            m_recorder.set_history_days(m_history_days->value());
    });
    show_status();
}

HistoryPage::~HistoryPage()
{
    // The model's statement belongs to the reader's connection: it goes first.
    m_model->clear();
    // Nothing here interrupts a running export, so closing the page blocks until the file has been
    // written or has failed.
    if (m_export_thread)
        m_export_thread->wait();
}

HistoryFilter HistoryPage::filter() const
{
    const QVariant outcome = m_outcome->currentData();
    return {m_from->date(), m_to->date(),
            outcome.isValid() ? std::optional(static_cast<SendOutcome>(outcome.toInt()))
                              : std::nullopt,
            m_shop->shop()};
}

void HistoryPage::set_shops(const QList<OfferedShop>& shops)
{
    // A hidden page reads its records when it is shown.
    if (m_shop->set_program_shops(shops) && isVisible())
        reload();
}

// Moves the end date along when the day changes, but only if it stood on the day that has just
// passed: an end on the 10th becomes the 11th after midnight, while a chosen 5th stays. Returns
// true when it moved the date, and the reload has then already happened inside setDate().
bool HistoryPage::follow_today()
{
    const QDate today = local_today();
    if (today == m_today)
        return false;
    const bool followed = m_to->date() == m_today;
    // Stored before the date is set, so that the reload() nested in setDate() finds the day
    // unchanged and goes on to read the records.
    m_today = today;
    // Setting the date reloads the page.
    if (followed)
        m_to->setDate(today);
    return followed;
}

void HistoryPage::show_file_size()
{
    // SQLite keeps recent writes in a "-wal" file beside the main one until they are moved over,
    // so both are counted. A file that does not exist adds 0.
    qint64 bytes = 0;
    for (const char* suffix : {"", "-wal"})
        bytes += QFileInfo(m_recorder.path() + QString::fromLatin1(suffix)).size();
    m_file_size->setText(QStringLiteral("记录文件：") + QLocale().formattedDataSize(bytes));
}

void HistoryPage::reload()
{
    // This reload also covers the rows a pending one was waiting for.
    m_reload_later->stop();
    // The date change has already run a complete reload; going on would read everything twice.
    if (follow_today())
        return;
    show_file_size();
    if (!m_reader || !m_reader->is_open()) {
        m_model->clear();
        m_chart->show_days({});
        return;
    }
    // A shop whose records are all gone leaves the choice before the records are read.
    m_shop->set_recorded_shops(m_reader->shops());
    const HistoryFilter shown = filter();
    m_model->setQuery(m_reader->records(shown, false));
    // Captions, widths and hiding apply to columns that exist, and clear() leaves the model with
    // none. They are therefore set after every query and not once in the constructor.
    for (int i = 0; i < kRecordCaptions.size(); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, kRecordCaptions[i]);
    for (int i = 0; i < static_cast<int>(std::size(kColumnWidths)); ++i) {
        m_table->setColumnHidden(i, kColumnWidths[i] == 0);
        m_table->setColumnWidth(i, kColumnWidths[i]);
    }
    // The chart follows the chosen shop but neither the dates nor the outcome: it ends today
    // whatever the table shows.
    m_chart->show_days(m_reader->daily_counts(local_today(), kChartDays, shown.shop));
}

// The first case that applies wins. An unavailable recorder also means there is no reader, so it
// is tested first to show the recorder's own reason and not the general one.
void HistoryPage::show_status()
{
    const bool readable = m_reader && m_reader->is_open();
    if (!m_recorder.available())
        m_status->setText(QStringLiteral("发券记录不可用：") + m_recorder.unavailable_text());
    else if (!readable)
        m_status->setText(QStringLiteral("发券记录不可用：无法读取记录文件。"));
    else if (!m_recorder.refusal().isEmpty())
        m_status->setText(
            QStringLiteral("发券记录暂时无法写入（%1），记录留在内存中，可以写入时补写。")
                .arg(m_recorder.refusal()));
    else
        m_status->clear();
    m_status->setToolTip(m_status->text());
    m_export->setEnabled(readable && !m_export_thread);
}

void HistoryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reload();
}

void HistoryPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // An open statement would hold an old snapshot of the file and keep its journal growing.
    m_reload_later->stop();
    m_model->clear();
}

void HistoryPage::export_clicked()
{
    if (m_export_thread || !m_reader)
        return;
    const HistoryFilter shown = filter();
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(export_file_name(shown, m_shop->currentText()));
    const QString file_path = choose_export_path(this, suggested);
    if (file_path.isEmpty())
        return;

    // A large history takes a while to write: off the window thread, on a connection of its own.
    auto result = std::make_shared<std::pair<qint64, QString>>(-1, QString());
    // The worker gets copies of the path and the filter, so changing the controls during the
    // export does not affect what is written.
    m_export_thread = QThread::create([history = m_recorder.path(), shown, file_path, result] {
        result->first = export_history_csv(history, shown, file_path, result->second);
    });
    // With the page as context, the handler runs on the window thread, where widgets may be
    // touched.
    connect(m_export_thread, &QThread::finished, this, [this, file_path, result] {
        m_export_thread->deleteLater();
        // Reset before finish_export(), whose show_status() enables the button again only when no
        // thread is set.
        m_export_thread = nullptr;
        finish_export(result->first, file_path, result->second);
    });
    m_export->setEnabled(false);
    m_status->setText(QStringLiteral("正在导出……"));
    m_export_thread->start();
}

void HistoryPage::finish_export(qint64 count, const QString& file_path, const QString& error)
{
    show_status();
    // Zero records is a success too; only a negative count means failure. The path is filled in
    // last, so a percent sign in it is not read as a place for another value.
    if (count >= 0)
        show_message(QStringLiteral("已导出 %1 条发券记录到 %2")
                         .arg(count)
                         .arg(QDir::toNativeSeparators(file_path)),
                     QStringLiteral("导出发券记录"), MessageIcon::None);
    else
        show_message(QStringLiteral("导出失败：") + error, QStringLiteral("导出发券记录"),
                     MessageIcon::Error);
    emit export_finished(count);
}

void set_export_path_chooser(std::function<QString(QWidget*, const QString&)> chooser)
{
    export_path_chooser = std::move(chooser);
}
