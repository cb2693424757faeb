#include "ui/main_window.h"

#include "ui/anchors.h"
#include "ui/autostart_entry.h"
#include "ui/kept_window_geometry.h"
#include "ui/message_box.h"
#include "ui/report_columns.h"
#include "ui/static_texts.h"
#include "ui/widget_placement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The shop list's column on the left; the sections stand right of it.
constexpr int kShopColumnWidth = 180;
// 900 by 578. The coordinates in the build methods are meant for this size; changing it alone
// leaves them out of step with the window.
constexpr QSize kSmallestSize{720 + kShopColumnWidth, 578};
constexpr QPoint kFirstPlace{50, 50};
// The geometry is saved once the window has been left alone this long, not at each step of a drag.
constexpr int kKeepGeometryDelayMs = 500;
// Where a page has two boxes side by side or one above the other, the edge between them moves by
// half of the page's growth, so that both grow.
constexpr double kHalf = 0.5;
// Section buttons stand side by side from the left edge; the exit button follows the last one.
constexpr QRect kFirstSectionButton{3, 5, 70, 85};
// The button's width of 70 and a gap of 14.
constexpr int kSectionButtonStep = 84;
constexpr int kExitButtonGap = 16;

// A report list view; a column of width 0 is not seen but still holds its text.
QTreeWidget* place_report(QWidget* parent, const char* name, QRect geometry,
                          const QList<QPair<QString, int>>& columns)
{
    auto* report = place<QTreeWidget>(parent, name, geometry);
    report->setRootIsDecorated(false);
    report->setUniformRowHeights(true);
    report->setAllColumnsShowFocus(true);
    report->setSelectionMode(QAbstractItemView::SingleSelection);
    report->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Puts a width of 0 within the range the header allows.
    report->header()->setMinimumSectionSize(0);
    // Otherwise the last column would fill the rest of the view and ignore its given width.
    report->header()->setStretchLastSection(false);
    QStringList titles;
    for (const auto& column : columns)
        titles << column.first;
    // The labels create the columns, so the widths can be set only after them.
    report->setHeaderLabels(titles);
    for (int i = 0; i < columns.size(); ++i)
        report->header()->resizeSection(i, columns[i].second);
    return report;
}

// Whether Tab stops at `widget` itself; one that hands its focus to another is reached through
// that one.
bool tab_stop(const QWidget& widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) && !widget.focusProxy();
}

// What Tab may stop at inside `container`, in the order the focus chain holds them now: the order
// its own builder gave them.
std::vector<QWidget*> tab_stops_in(QWidget& window, const QWidget& container)
{
    std::vector<QWidget*> stops;
    for (QWidget* widget = window.nextInFocusChain(); widget != &window;
         widget = widget->nextInFocusChain())
        if (container.isAncestorOf(widget) && tab_stop(*widget))
            stops.push_back(widget);
    return stops;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    m_keep_geometry_later = new QTimer(this);
    m_keep_geometry_later->setSingleShot(true);
    m_keep_geometry_later->setInterval(kKeepGeometryDelayMs);
    connect(m_keep_geometry_later, &QTimer::timeout, this, &MainWindow::keep_geometry);
    setGeometry(QRect(kFirstPlace, kSmallestSize));
    setMinimumSize(kSmallestSize);
    build_top_level();
    order_tabs();
    restore_kept_geometry();

    select_section(1);
    setWindowTitle(QStringLiteral("青禾助手 V") + QStringLiteral(QINGHE_VERSION));
}

void MainWindow::build_top_level()
{
    auto* banner = place<QLabel>(this, "标签1", {-5, -2, 750 + kShopColumnWidth, 92}, {});
    anchor(*banner, {.right = 1});
    banner->lower();

    m_exit_button = place<QPushButton>(this, "超级按钮_退出软件", kFirstSectionButton,
                                       QStringLiteral("退出软件"));
    connect(m_exit_button, &QPushButton::clicked, this, &MainWindow::confirm_exit);

    m_shop_column = place<QWidget>(this, "店铺列表区", {3, 96, kShopColumnWidth - 4, 457});
    anchor(*m_shop_column, {.bottom = 1});
    auto* shop_list_layout = new QVBoxLayout(m_shop_column);
    shop_list_layout->setContentsMargins(0, 0, 0, 0);

    m_sections = place<QTabWidget>(this, "选择夹1", {kShopColumnWidth + 1, 69, 712, 459});
    anchor(*m_sections, kGrowsWithParent);
    // Pages are switched only through the section buttons.
    m_sections->tabBar()->hide();
    // Nor does the focus stop at the tab control: its hidden tab bar would hold it.
    m_sections->tabBar()->setFocusPolicy(Qt::NoFocus);
    m_sections->setFocusPolicy(Qt::NoFocus);
    const QString titles[] = {QStringLiteral("基本信息"), QStringLiteral("功能操作"),
                              QStringLiteral("其他设置"), QStringLiteral("使用帮助")};
    QWidget* pages_made[4];
    for (int i = 0; i < 4; ++i) {
        pages_made[i] = new QWidget(m_sections);
        m_sections->addTab(pages_made[i], titles[i]);
    }
    build_info_page(pages_made[0]);
    build_operation_page(pages_made[1]);
    build_settings_page(pages_made[2]);
    build_help_page(pages_made[3]);
    add_section_button("超级按钮_基本信息", QStringLiteral("基本信息"), 0);
    add_section_button("超级按钮_功能操作", QStringLiteral("自动发券"), 1);
    add_section_button("超级按钮_使用帮助", QStringLiteral("使用帮助"), 3);

    // Docked along the bottom edge so that it never covers the run log.
    auto* status = place<QStatusBar>(this, "状态条1", {0, 558, kSmallestSize.width(), 20});
    anchor(*status, {.top = 1, .right = 1, .bottom = 1});
    status->setSizeGripEnabled(false);
    m_login_info = new QLabel(QStringLiteral("登陆信息：未登陆账号"), status);
    m_login_info->setObjectName(QStringLiteral("状态条1_登陆信息"));
    status->addWidget(m_login_info, 1);
}

void MainWindow::build_info_page(QWidget* page)
{
    auto* overview =
        place<QGroupBox>(page, "分组框1", {2, 27, 333, 296}, QStringLiteral(" 功能概述 "));
    auto* overview_label = place<QLabel>(overview, "标签1000", {11, 23, 316, 261}, overview_text());
    overview_label->setWordWrap(true);
    overview_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // When the page becomes 100 wider, this right edge and the left edge of the questions box both
    // move by 50, and each box gains 50.
    anchor(*overview, {.right = kHalf, .bottom = 1});
    // Follows the box and not the page: of those 100 the label gets the 50 its box gained.
    anchor(*overview_label, kGrowsWithParent);

    auto* questions =
        place<QGroupBox>(page, "分组框6", {344, 27, 366, 296}, QStringLiteral(" 常见问答 "));
    auto* questions_label = place<QLabel>(questions, "标签2", {14, 23, 342, 269}, questions_text());
    questions_label->setWordWrap(true);
    questions_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    anchor(*questions, {.left = kHalf, .right = 1, .bottom = 1});
    anchor(*questions_label, kGrowsWithParent);

    auto* resume = place<QCheckBox>(
        page, "复选框_重启后继续发券", {8, 328, 700, 20},
        QStringLiteral("程序重新启动后，用保存的登陆自动继续上次未停止的自动发券"));
    anchor(*resume, kFollowsBottom);
    m_resume_run = resume;

    // The box shows the entry itself, not a value of the settings: the seller may have removed
    // the entry elsewhere, and an uninstalled program leaves its entry behind.
    auto* autostart =
        place<QCheckBox>(page, "复选框_开机自动启动", {8, 352, 700, 20},
                         QStringLiteral("开机自动启动（登录桌面时启动，隐藏在托盘中）"));
    anchor(*autostart, kFollowsBottom);
    // Set before the signal is connected, or showing an existing entry would write it again.
    autostart->setChecked(autostart_entry_exists());
    connect(autostart, &QCheckBox::toggled, this, [autostart](bool on) {
        const bool done = on ? write_autostart_entry(QCoreApplication::applicationFilePath())
                             : remove_autostart_entry();
        if (done)
            return;
        // Without it, setting the box back would emit toggled and run this handler a second time.
        const QSignalBlocker quiet(autostart);
        // Asks for the entry again instead of reversing the click, so that the box shows what is
        // really there after a failure.
        autostart->setChecked(autostart_entry_exists());
        show_message(QStringLiteral("无法设置开机自动启动：自动启动项无法写入或删除。"),
                     QStringLiteral("提示"), MessageIcon::Warning);
    });
}

void MainWindow::build_operation_page(QWidget* page)
{
    OperationPage& ui = m_operation;
    auto* queue =
        place<QGroupBox>(page, "分组框2", {2, 27, 333, 296}, QStringLiteral(" 发券列队 "));
    ui.visitors = place_report(queue, "超级列表框_旺旺信息", {6, 19, 320, 270}, kVisitorColumns);
    anchor(*queue, {.right = 1, .bottom = kHalf});
    anchor(*ui.visitors, kGrowsWithParent);

    auto* options =
        place<QGroupBox>(page, "分组框3", {344, 27, 366, 296}, QStringLiteral(" 操作选项 "));
    ui.login = place<QPushButton>(options, "按钮_登陆", {7, 22, 352, 24},
                                  QStringLiteral("点此登录淘宝 （请使用子账号）"));
    ui.coupons = place_report(options, "超级列表框_优惠券", {7, 51, 352, 88}, kCouponColumns);
    ui.refresh_coupons = place<QPushButton>(options, "按钮_优惠券_刷新", {7, 142, 106, 22},
                                            QStringLiteral("刷新优惠券"));
    ui.create_coupon = place<QPushButton>(options, "按钮_优惠券_创建", {130, 142, 106, 22},
                                          QStringLiteral("创建优惠券"));
    ui.delete_coupon = place<QPushButton>(options, "按钮_优惠券_删除", {253, 142, 106, 22},
                                          QStringLiteral("删除优惠券"));
    ui.auto_send = place<QPushButton>(options, "按钮_自动发券", {7, 180, 106, 26},
                                      QStringLiteral("自动发券 "));
    ui.pause = place<QPushButton>(options, "按钮_暂停发券", {130, 180, 106, 26},
                                  QStringLiteral("暂停发券 "));
    ui.pause->setEnabled(false);
    ui.stop = place<QPushButton>(options, "按钮_停止发券", {253, 180, 106, 26},
                                 QStringLiteral("停止发券"));
    ui.stop->setEnabled(false);
    auto* frequency_caption = place<QLabel>(options, "标签4", {5, 226, 146, 16},
                                            QStringLiteral("自动发券频率：      分钟"));
    ui.frequency = place<QLineEdit>(options, "编辑框_发券频率", {89, 222, 32, 20});
    ui.frequency->setText(QStringLiteral("30"));
    ui.frequency->setAlignment(Qt::AlignCenter);
    ui.countdown_text = place<QLabel>(options, "标签_倒计时", {177, 226, 180, 16},
                                      QStringLiteral("发券倒计时：停止"));
    ui.progress_text =
        place<QLabel>(options, "标签_发券进度", {7, 254, 98, 15}, QStringLiteral("发券进度：0%"));
    ui.visitor_count =
        place<QLabel>(options, "透明标签_访客数", {177, 253, 72, 16}, QStringLiteral("访客数：0"));
    ui.success_count =
        place<QLabel>(options, "透明标签_成功数", {283, 253, 72, 16}, QStringLiteral("成功数：0"));
    ui.progress = place<QProgressBar>(options, "进度条1", {7, 272, 351, 16});
    ui.progress->setRange(0, 100);
    ui.progress->setValue(0);
    ui.progress->setTextVisible(false);
    // The options keep their width beside the growing visitor list; the coupon table takes the
    // height they gain, and what stands below it moves down.
    anchor(*options, {.left = 1, .right = 1, .bottom = kHalf});
    anchor(*ui.coupons, {.bottom = 1});
    for (QWidget* below : std::initializer_list<QWidget*>{
             ui.refresh_coupons, ui.create_coupon, ui.delete_coupon, ui.auto_send, ui.pause,
             ui.stop, frequency_caption, ui.frequency, ui.countdown_text, ui.progress_text,
             ui.visitor_count, ui.success_count, ui.progress})
        anchor(*below, kFollowsBottom);

    auto* log_tabs = place<QTabWidget>(page, "高级选择夹1", {2, 325, 708, 124});
    log_tabs->addTab(new QWidget(log_tabs), QStringLiteral("运行日志"));
    // Its one tab has nothing to switch to: Tab goes on to the log itself.
    log_tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    log_tabs->setFocusPolicy(Qt::NoFocus);
    m_log_box = place<QPlainTextEdit>(log_tabs, "超级编辑框_日志", {1, 23, 705, 95});
    m_log_box->setReadOnly(true);
    m_log_box->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_log_box->raise();
    anchor(*log_tabs, {.top = kHalf, .right = 1, .bottom = 1});
    anchor(*m_log_box, kGrowsWithParent);
}

void MainWindow::build_settings_page(QWidget* page)
{
    auto* settings =
        place<QGroupBox>(page, "分组框5", {2, 27, 701, 408}, QStringLiteral(" 其他设置 "));
    // The box takes up all the growth of the page, in both directions.
    anchor(*settings, kGrowsWithParent);
}

void MainWindow::build_help_page(QWidget* page)
{
    auto* help = place<QGroupBox>(page, "分组框4", {2, 27, 708, 422}, QStringLiteral(" 使用帮助 "));
    auto* usage = place<QLabel>(help, "透明标签7", {11, 21, 682, 380}, usage_text());
    usage->setWordWrap(true);
    usage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    anchor(*help, kGrowsWithParent);
    anchor(*usage, kGrowsWithParent);
}

void MainWindow::set_login_info(const QString& text)
{
    m_login_info->setText(text);
}

int MainWindow::add_section(const char* button_name, const QString& caption, QWidget* page)
{
    const int index = m_sections->addTab(page, caption);
    add_section_button(button_name, caption, index);
    order_tabs();
    select_section(m_sections->currentIndex());
    follow_anchors(*this);
    return index;
}

void MainWindow::add_section_button(const char* name, const QString& caption, int page)
{
    // The number of buttons so far gives the place: the fourth button stands at 3 + 3 * 84 = 255,
    // and the exit button then moves to 255 + 70 + 16 = 341.
    const QRect geometry = kFirstSectionButton.translated(
        kSectionButtonStep * static_cast<int>(m_section_buttons.size()), 0);
    auto* button = place<QPushButton>(this, name, geometry, caption);
    // The page index is copied into the handler; it need not match the button's position in the
    // row.
    connect(button, &QPushButton::clicked, this, [this, page] { select_section(page); });
    m_section_buttons.emplace_back(button, page);
    // QRect::right() is the last pixel inside, hence the 1.
    m_exit_button->move(geometry.right() + 1 + kExitButtonGap, geometry.top());
    // The section buttons reach down over the top of the pages: keep them above, clickable.
    button->raise();
    m_exit_button->raise();
}

void MainWindow::select_section(int page)
{
    for (const auto& [button, shown] : m_section_buttons)
        button->setEnabled(shown != page);
    m_exit_button->setEnabled(true);
    m_sections->setCurrentIndex(page);
    // The seller goes on in the page, not on the button that showed it, which is off now; from a
    // page with nothing to operate, in the shop column that Tab reaches next.
    std::vector<QWidget*> stops = tab_stops_in(*this, *m_sections->widget(page));
    for (QWidget* stop : tab_stops_in(*this, *m_shop_column))
        stops.push_back(stop);
    const auto first = std::find_if(stops.begin(), stops.end(),
                                    [](const QWidget* stop) { return stop->isEnabled(); });
    if (first != stops.end())
        (*first)->setFocus(Qt::OtherFocusReason);
}

void MainWindow::order_tabs()
{
    // The pages in their order (only the page shown is reached), the shop column, then the
    // section buttons and the exit button last, so that Tab from a page's last control goes on
    // to the shops and the sections and comes back to the page's first.
    std::vector<QWidget*> order;
    for (int page = 0; page < m_sections->count(); ++page)
        for (QWidget* stop : tab_stops_in(*this, *m_sections->widget(page)))
            order.push_back(stop);
    for (QWidget* stop : tab_stops_in(*this, *m_shop_column))
        order.push_back(stop);
    for (const auto& [button, page] : m_section_buttons)
        order.push_back(button);
    order.push_back(m_exit_button);
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Only the exit button asks first; closing the window goes straight to request_exit.
void MainWindow::confirm_exit()
{
    if (show_message(QStringLiteral("是否确定退出软件？"), QStringLiteral("退出软件"),
                     MessageIcon::Warning, MessageButtons::OkCancel) == MessageAnswer::Ok)
        request_exit();
}

void MainWindow::request_exit()
{
    // The ending ends the process without a word to the window: what it shows now is kept.
    m_keep_geometry_later->stop();
    // Saved at once, since a change of the last half second may still be waiting for the timer
    // stopped above. It has to come before the signal, whose receiver may not return.
    keep_geometry();
    emit exit_requested();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The window stays open until the receiver of the signal ends the program.
    event->ignore();
    request_exit();
}

void MainWindow::showEvent(QShowEvent* event)
{
    // By now the shop column holds what start-up put there.
    order_tabs();
    QWidget::showEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Computes all places anew from the stored geometries, so it works for shrinking as well as
    // for growing.
    follow_anchors(*this);
    // Starting a running timer begins its delay again, so a series of events leads to one write.
    m_keep_geometry_later->start();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    m_keep_geometry_later->start();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Maximizing and restoring are saved as well; other kinds of change events are passed over.
    if (event->type() == QEvent::WindowStateChange)
        m_keep_geometry_later->start();
}

void MainWindow::restore_kept_geometry()
{
    const std::optional<KeptWindowGeometry> kept = read_kept_window_geometry();
    // With nothing usable kept, or a size below the smallest in either direction, the place set by
    // the constructor stands.
    if (!kept || kept->normal.width() < kSmallestSize.width() ||
        kept->normal.height() < kSmallestSize.height())
        return;
    QRect normal = kept->normal;
    // A place on a screen that is gone would hide the window.
    if (!QGuiApplication::screenAt(normal.center()))
        normal.moveTopLeft(kFirstPlace);
    // The normal place is set before maximizing, so that the window has it to return to.
    setGeometry(normal);
    if (kept->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::keep_geometry()
{
    // While the window is maximized its plain geometry is that of the maximized window;
    // normalGeometry gives the place it returns to. A minimized state is not kept.
    write_kept_window_geometry({normalGeometry(), windowState().testFlag(Qt::WindowMaximized)});
}
