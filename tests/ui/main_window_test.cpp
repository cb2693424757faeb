/*
 * The main window is built against temporary settings, driven by simulated clicks and compared
 * with a fixed table of its controls. Section buttons change the page of one tab widget, and a
 * button's enabled state mirrors the page on show, so the tests check the two together. Exit
 * requests are counted by a signal spy, while message boxes go to a handler that records them and
 * returns an answer chosen by the test. Controls are looked up by object name, which makes those
 * names part of what is tested.
 */
#include "tests/qt_support/find_control.h"
#include "tests/qt_support/qt_test_environment.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

class MainWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Installed before the window exists, so a message raised during its construction is
        // caught too. next_answer is read when a message appears, which lets a test change the
        // reply between clicks.
        set_message_handler([this](const ShownMessage& message) {
            messages.push_back(message);
            return next_answer;
        });
        window = std::make_unique<MainWindow>();
        exit_requests = std::make_unique<QSignalSpy>(window.get(), &MainWindow::exit_requested);
    }

    void TearDown() override
    {
        // The spy watches the window, so it goes first. The handler is cleared last, because the
        // window could still raise a message while it is being destroyed.
        exit_requests.reset();
        window.reset();
        set_message_handler({});
    }

    QPushButton* button(const char* name) const { return control<QPushButton>(*window, name); }

    ScopedSettingsDirectory settings;
    std::vector<ShownMessage> messages;
    MessageAnswer next_answer = MessageAnswer::Ok;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QSignalSpy> exit_requests;
};

TEST_F(MainWindowTest, StartsOnTheOperationPageWithItsCaptionAndSize)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("青禾助手 V") + QStringLiteral(QINGHE_VERSION));
    EXPECT_EQ(window->geometry(), QRect(50, 50, 900, 578));
    // Page 1 is the operation page, which is why its button is the disabled one at the start.
    EXPECT_EQ(control<QTabWidget>(*window, "选择夹1")->currentIndex(), 1);
    EXPECT_FALSE(button("超级按钮_功能操作")->isEnabled());
    EXPECT_TRUE(button("超级按钮_基本信息")->isEnabled());
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("状态条1_登陆信息"))->text(),
              QStringLiteral("登陆信息：未登陆账号"));
}

TEST_F(MainWindowTest, SectionButtonsSwitchPagesAndDisableOnlyTheirOwnButton)
{
    // The order matters: the window opens on page 1 with that button disabled, so page 1 comes
    // last, once the other clicks have enabled it again. Page 2 has no button in this table.
    const struct
    {
        const char* button;
        int page;
    } cases[] = {{"超级按钮_使用帮助", 3}, {"超级按钮_基本信息", 0}, {"超级按钮_功能操作", 1}};
    const char* page_buttons[] = {"超级按钮_基本信息", "超级按钮_功能操作", "超级按钮_使用帮助"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        EXPECT_EQ(control<QTabWidget>(*window, "选择夹1")->currentIndex(), c.page);
        // The comparison is by content, since one side is a QString. Of the three page buttons
        // just the clicked one may be disabled; the exit button is checked apart because it
        // belongs to no page.
        for (const char* other : page_buttons)
            EXPECT_EQ(button(other)->isEnabled(), QString::fromUtf8(other) != c.button);
        EXPECT_TRUE(button("超级按钮_退出软件")->isEnabled());
        // The button of the page on show is disabled, so a second click changes nothing.
        QTest::mouseClick(button(c.button), Qt::LeftButton);
        EXPECT_EQ(control<QTabWidget>(*window, "选择夹1")->currentIndex(), c.page);
    }
}

TEST_F(MainWindowTest, SectionButtonsAreClickableWhereTheyReachOverThePages)
{
    const QRect pages = control<QTabWidget>(*window, "选择夹1")->geometry();
    for (const char* name :
         {"超级按钮_基本信息", "超级按钮_功能操作", "超级按钮_使用帮助", "超级按钮_退出软件"}) {
        SCOPED_TRACE(name);
        const QRect geometry = button(name)->geometry();
        // Confirms that the button really overlaps the tab widget, without which the hit test
        // below would prove nothing. With the standard layout the button's bottom is 89 and the
        // tabs start at 69.
        ASSERT_GT(geometry.bottom(), pages.top());
        // QRect::bottom is top + height - 1, so this point is at y = 88, well inside the overlap.
        // childAt returns the topmost child there, which is the button only if it is stacked above
        // the tabs.
        const QPoint lowest_row(geometry.center().x(), geometry.bottom() - 1);
        EXPECT_EQ(window->childAt(lowest_row), button(name));
    }
}

TEST_F(MainWindowTest, AnAddedSectionFollowsTheOthersAndTheExitButtonMovesAlong)
{
    // Created without a parent; the tab widget becomes its owner when the page is added.
    auto* page = new QWidget;
    const int index = window->add_section("超级按钮_新功能", QStringLiteral("新功能"), page);

    auto* added = button("超级按钮_新功能");
    ASSERT_NE(added, nullptr);
    // Buttons stand 84 pixels apart: the last section button is at 171, so the new one lands at
    // 255. The exit button shifts by the same step, from 257 to 341.
    EXPECT_EQ(added->geometry(), QRect(255, 5, 70, 85));
    EXPECT_EQ(added->text(), QStringLiteral("新功能"));
    EXPECT_EQ(button("超级按钮_退出软件")->geometry(), QRect(341, 5, 70, 85));
    // Adding a section must not change the page on show, so its button starts enabled.
    EXPECT_EQ(control<QTabWidget>(*window, "选择夹1")->currentIndex(), 1);
    EXPECT_TRUE(added->isEnabled());

    QTest::mouseClick(added, Qt::LeftButton);
    // Uses the returned index and not a fixed number, so the check holds wherever the page is
    // inserted.
    EXPECT_EQ(control<QTabWidget>(*window, "选择夹1")->currentIndex(), index);
    EXPECT_EQ(control<QTabWidget>(*window, "选择夹1")->currentWidget(), page);
    EXPECT_FALSE(added->isEnabled());
    EXPECT_TRUE(button("超级按钮_功能操作")->isEnabled());
    const QRect pages = control<QTabWidget>(*window, "选择夹1")->geometry();
    // A button created after the tabs needs the same stacking as the original ones, hence the
    // repeated hit test.
    const QPoint lowest_row(added->geometry().center().x(), added->geometry().bottom() - 1);
    ASSERT_GT(added->geometry().bottom(), pages.top());
    EXPECT_EQ(window->childAt(lowest_row), added);
}

TEST_F(MainWindowTest, ExitAsksForConfirmationAndEndsOnlyOnOk)
{
    // Cancel is tried first, so the later count of one shows that the refused attempt added no
    // exit request.
    next_answer = MessageAnswer::Cancel;
    QTest::mouseClick(button("超级按钮_退出软件"), Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("是否确定退出软件？"));
    EXPECT_EQ(messages[0].title, QStringLiteral("退出软件"));
    EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
    EXPECT_EQ(messages[0].buttons, MessageButtons::OkCancel);
    EXPECT_EQ(exit_requests->count(), 0);
    EXPECT_EQ(control<QTabWidget>(*window, "选择夹1")->currentIndex(), 1);

    next_answer = MessageAnswer::Ok;
    QTest::mouseClick(button("超级按钮_退出软件"), Qt::LeftButton);
    EXPECT_EQ(exit_requests->count(), 1);
}

TEST_F(MainWindowTest, CloseRequestEndsAtOnceWithoutAQuestion)
{
    // The window has to be shown first, otherwise the visibility check at the end would say
    // nothing about closing.
    window->show();
    window->close();
    EXPECT_EQ(exit_requests->count(), 1);
    EXPECT_TRUE(messages.empty());
    // The window stays until the ending ends the process, showing what it waits for.
    EXPECT_TRUE(window->isVisible());
}

enum class Kind
{
    Label,
    Button,
    Group,
    Tabs,
    Report,
    Edit,
    LogBox,
    Progress,
    Timer,
    StatusBar
};

// Geometry is relative to the control's parent. A null text means that the text is not compared,
// though a label must then still be non-empty; an empty string demands an empty text.
struct ControlCase
{
    const char* name;
    Kind kind;
    QRect geometry;
    const char* text;
    bool enabled;
};

// Expects a control that matches the kind, since the cast results are used directly. Kinds without
// a single text of their own give an empty string.
QString text_of(QObject* control, Kind kind)
{
    switch (kind) {
    case Kind::Label:
        return qobject_cast<QLabel*>(control)->text();
    case Kind::Button:
        return qobject_cast<QAbstractButton*>(control)->text();
    case Kind::Group:
        return qobject_cast<QGroupBox*>(control)->title();
    case Kind::Edit:
        return qobject_cast<QLineEdit*>(control)->text();
    case Kind::LogBox:
        return qobject_cast<QPlainTextEdit*>(control)->toPlainText();
    default:
        return {};
    }
}

// Each cast yields null for a different class, and the pointer converts to the result. Subclasses
// pass as well, so a custom label still counts as a label.
bool has_kind(QObject* control, Kind kind)
{
    switch (kind) {
    case Kind::Label:
        return qobject_cast<QLabel*>(control);
    case Kind::Button:
        return qobject_cast<QPushButton*>(control);
    case Kind::Group:
        return qobject_cast<QGroupBox*>(control);
    case Kind::Tabs:
        return qobject_cast<QTabWidget*>(control);
    case Kind::Report:
        return qobject_cast<QTreeWidget*>(control);
    case Kind::Edit:
        return qobject_cast<QLineEdit*>(control);
    case Kind::LogBox:
        return qobject_cast<QPlainTextEdit*>(control);
    case Kind::Progress:
        return qobject_cast<QProgressBar*>(control);
    case Kind::Timer:
        return qobject_cast<QTimer*>(control);
    case Kind::StatusBar:
        return qobject_cast<QStatusBar*>(control);
    }
    return false;
}

TEST_F(MainWindowTest, EveryControlOfTheLayoutExistsWithItsKindTextAndState)
{
    // Texts are compared exactly, including the leading and trailing spaces of some captions and
    // the gap in the frequency label, over which the edit box is placed: the label starts at x = 5
    // and the box at 89.
    const ControlCase cases[] = {
        {"标签1", Kind::Label, {-5, -2, 930, 92}, "", true},
        {"超级按钮_基本信息", Kind::Button, {3, 5, 70, 85}, "基本信息", true},
        {"超级按钮_功能操作", Kind::Button, {87, 5, 70, 85}, "自动发券", false},
        {"超级按钮_使用帮助", Kind::Button, {171, 5, 70, 85}, "使用帮助", true},
        {"超级按钮_退出软件", Kind::Button, {257, 5, 70, 85}, "退出软件", true},
        {"选择夹1", Kind::Tabs, {181, 69, 712, 459}, nullptr, true},
        {"分组框1", Kind::Group, {2, 27, 333, 296}, " 功能概述 ", true},
        {"标签1000", Kind::Label, {11, 23, 316, 261}, nullptr, true},
        {"分组框6", Kind::Group, {344, 27, 366, 296}, " 常见问答 ", true},
        {"标签2", Kind::Label, {14, 23, 342, 269}, nullptr, true},
        {"分组框2", Kind::Group, {2, 27, 333, 296}, " 发券列队 ", true},
        {"超级列表框_旺旺信息", Kind::Report, {6, 19, 320, 270}, nullptr, true},
        {"分组框3", Kind::Group, {344, 27, 366, 296}, " 操作选项 ", true},
        {"按钮_登陆", Kind::Button, {7, 22, 352, 24}, "点此登录淘宝 （请使用子账号）", true},
        {"超级列表框_优惠券", Kind::Report, {7, 51, 352, 88}, nullptr, true},
        {"按钮_优惠券_刷新", Kind::Button, {7, 142, 106, 22}, "刷新优惠券", true},
        {"按钮_优惠券_创建", Kind::Button, {130, 142, 106, 22}, "创建优惠券", true},
        {"按钮_优惠券_删除", Kind::Button, {253, 142, 106, 22}, "删除优惠券", true},
        {"按钮_自动发券", Kind::Button, {7, 180, 106, 26}, "自动发券 ", true},
        {"按钮_暂停发券", Kind::Button, {130, 180, 106, 26}, "暂停发券 ", false},
        {"按钮_停止发券", Kind::Button, {253, 180, 106, 26}, "停止发券", false},
        {"标签4", Kind::Label, {5, 226, 146, 16}, "自动发券频率：      分钟", true},
        {"编辑框_发券频率", Kind::Edit, {89, 222, 32, 20}, "30", true},
        {"标签_倒计时", Kind::Label, {177, 226, 180, 16}, "发券倒计时：停止", true},
        {"标签_发券进度", Kind::Label, {7, 254, 98, 15}, "发券进度：0%", true},
        {"透明标签_访客数", Kind::Label, {177, 253, 72, 16}, "访客数：0", true},
        {"透明标签_成功数", Kind::Label, {283, 253, 72, 16}, "成功数：0", true},
        {"进度条1", Kind::Progress, {7, 272, 351, 16}, nullptr, true},
        {"高级选择夹1", Kind::Tabs, {2, 325, 708, 124}, nullptr, true},
        {"超级编辑框_日志", Kind::LogBox, {1, 23, 705, 95}, "", true},
        {"分组框5", Kind::Group, {2, 27, 701, 408}, " 其他设置 ", true},
        {"分组框4", Kind::Group, {2, 27, 708, 422}, " 使用帮助 ", true},
        {"透明标签7", Kind::Label, {11, 21, 682, 380}, nullptr, true},
        {"状态条1", Kind::StatusBar, {0, 558, 900, 20}, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The search is recursive, so controls nested in pages and group boxes are found from the
        // window.
        auto* control = window->findChild<QObject*>(QString::fromUtf8(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(has_kind(control, c.kind));
        if (auto* widget = qobject_cast<QWidget*>(control)) {
            EXPECT_EQ(widget->geometry(), c.geometry);
            // isEnabled is also false when a parent is disabled, so this covers the containers
            // around the control as well.
            EXPECT_EQ(widget->isEnabled(), c.enabled);
        } else {
            EXPECT_FALSE(qobject_cast<QTimer*>(control)->isActive());
        }
        if (c.text) {
            EXPECT_EQ(text_of(control, c.kind), QString::fromUtf8(c.text));
        } else if (c.kind == Kind::Label) {
            EXPECT_FALSE(text_of(control, c.kind).isEmpty());
        }
    }
    EXPECT_EQ(control<QProgressBar>(*window, "进度条1")->value(), 0);
    // The order gives the page numbers that the section buttons switch to, such as 3 for the help
    // page.
    const QStringList pages = {"基本信息", "功能操作", "其他设置", "使用帮助"};
    auto* sections = control<QTabWidget>(*window, "选择夹1");
    // Stops here on a wrong count, before the loop asks for tabs by index.
    ASSERT_EQ(sections->count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sections->tabText(i), pages[i]);
    EXPECT_EQ(control<QTabWidget>(*window, "高级选择夹1")->tabText(0), QStringLiteral("运行日志"));
}

TEST_F(MainWindowTest, ReportListViewsHaveTheirColumnsIncludingTheHiddenOnes)
{
    // A width of 0 marks a hidden column: the visitor account in the first list and the coupon id
    // in the second.
    const struct
    {
        const char* name;
        QList<QPair<QString, int>> columns;
    } reports[] = {
        {"超级列表框_旺旺信息",
         {{"ID", 30}, {"访客账号", 0}, {"发券状态", 60}, {"访客城市", 80}, {"访问时间", 130}}},
        {"超级列表框_优惠券",
         {{"ID", 30},
          {"方案名称", 100},
          {"内容", 80},
          {"有效期", 85},
          {"剩余数", 50},
          {"优惠券id", 0}}}};
    for (const auto& report : reports) {
        SCOPED_TRACE(report.name);
        auto* view = control<QTreeWidget>(*window, report.name);
        // Must hold before the loop, which uses one index for both the view and the expected
        // columns.
        ASSERT_EQ(view->columnCount(), report.columns.size());
        for (int i = 0; i < report.columns.size(); ++i) {
            EXPECT_EQ(view->headerItem()->text(i), report.columns[i].first);
            EXPECT_EQ(view->header()->sectionSize(i), report.columns[i].second);
        }
        // A zero-wide column still holds its text.
        auto* row = new QTreeWidgetItem(view);
        // Picks the zero-wide column by table size: index 1 in the five-column list, index 5 in
        // the six-column one. The row was added to the view by its constructor, and reading it
        // back as item 0 relies on the list having been empty.
        const int hidden = report.columns.size() == 5 ? 1 : 5;
        row->setText(hidden, QStringLiteral("kept"));
        EXPECT_EQ(view->topLevelItem(0)->text(hidden), QStringLiteral("kept"));
    }
}

} // namespace
