#include "app/shop_list_view.h"

#include "app/shop_roster.h"
#include "sending/run_outside_window.h"
#include "ui/message_box.h"
#include "ui/tray_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <iterator>

namespace {

QPushButton* make_button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromUtf8(name));
    return button;
}

} // namespace

ShopListView::ShopListView(ShopRoster& roster, QWidget* parent)
    : QWidget(parent), m_roster(roster), m_list(new QListWidget(this)), m_name(new QLineEdit(this)),
      m_remove(make_button(this, "按钮_删除店铺", QStringLiteral("删除店铺"))),
      m_refresh(new QTimer(this))
{
    setObjectName(QStringLiteral("店铺列表"));
    m_list->setObjectName(QStringLiteral("列表框_店铺"));
    m_list->setWordWrap(true);
    m_name->setObjectName(QStringLiteral("编辑框_店铺名称"));
    m_name->setMaxLength(32);
    auto* add = make_button(this, "按钮_添加店铺", QStringLiteral("添加店铺"));
    auto* start_all = make_button(this, "按钮_全部开始", QStringLiteral("全部开始"));
    auto* stop_all = make_button(this, "按钮_全部停止", QStringLiteral("全部停止"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list, 1);
    auto* name_row = new QHBoxLayout;
    name_row->addWidget(new QLabel(QStringLiteral("店铺名称："), this));
    name_row->addWidget(m_name, 1);
    layout->addLayout(name_row);
    auto* shop_row = new QHBoxLayout;
    shop_row->addWidget(add);
    shop_row->addWidget(m_remove);
    layout->addLayout(shop_row);
    auto* run_row = new QHBoxLayout;
    run_row->addWidget(start_all);
    run_row->addWidget(stop_all);
    layout->addLayout(run_row);
    // Tab goes as the column reads, row by row.
    QWidget* const stops[] = {m_list, m_name, add, m_remove, start_all, stop_all};
    for (std::size_t i = 1; i < std::size(stops); ++i)
        setTabOrder(stops[i - 1], stops[i]);

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            m_roster.select(row);
    });
    connect(m_name, &QLineEdit::editingFinished, this,
            [this] { m_roster.rename(m_roster.selected(), m_name->text()); });
    connect(add, &QPushButton::clicked, &m_roster, &ShopRoster::add);
    connect(m_remove, &QPushButton::clicked, this, &ShopListView::remove_clicked);
    connect(start_all, &QPushButton::clicked, &m_roster, &ShopRoster::start_all);
    connect(stop_all, &QPushButton::clicked, &m_roster, &ShopRoster::stop_all);
    connect(&m_roster, &ShopRoster::shops_changed, this, &ShopListView::fill);
    connect(&m_roster, &ShopRoster::selected_changed, this, &ShopListView::show_selected);
    connect(&m_roster, &ShopRoster::shop_changed, this, &ShopListView::show_states);
    connect(m_refresh, &QTimer::timeout, this, &ShopListView::show_states);
    m_refresh->start(1000);
    fill();
}

void ShopListView::fill()
{
    // Clearing and refilling the list moves its current row; unblocked, those signals would select
    // other shops in the roster.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (int i = 0; i < m_roster.count(); ++i)
        m_list->addItem(QString());
    m_remove->setEnabled(m_roster.count() > 1);
    show_states();
    show_selected();
}

void ShopListView::show_states()
{
    // Both counts bound the loop because a shop's change can be signalled before fill() has
    // matched the rows to the roster.
    for (int i = 0; i < m_roster.count() && i < m_list->count(); ++i) {
        HeldShop& shop = m_roster.shop(i);
        const QString text = shop.title() + QLatin1Char('\n') +
                             TrayIcon::state_line(run_display(shop.run(), shop.session()));
        if (m_list->item(i)->text() != text)
            m_list->item(i)->setText(text);
    }
}

void ShopListView::show_selected()
{
    const QSignalBlocker quiet(m_list);
    m_list->setCurrentRow(m_roster.selected());
    // A name being typed is not overwritten while the field has the focus.
    if (!m_name->hasFocus())
        m_name->setText(m_roster.shop(m_roster.selected()).entry().name);
}

void ShopListView::remove_clicked()
{
    QPointer<HeldShop> shop = &m_roster.shop(m_roster.selected());
    const MessageAnswer answer = show_message(
        QStringLiteral("确定要删除店铺【%1】吗？它的发券会停止，登陆会删除，发券记录会保留。")
            .arg(shop->entry().name),
        QStringLiteral("删除店铺"), MessageIcon::Warning, MessageButtons::OkCancel);
    // The shops may have changed while the question was open.
    if (answer != MessageAnswer::Ok || !shop)
        return;
    // The index is looked up again: if the shop was at 2 and shop 0 went meanwhile, it is now at
    // 1. A shop already taken out of the roster but not yet deleted matches no index, and nothing
    // is removed.
    for (int i = 0; i < m_roster.count(); ++i) {
        if (&m_roster.shop(i) == shop) {
            m_roster.remove(i);
            return;
        }
    }
}
