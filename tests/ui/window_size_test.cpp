/*
 * Checks that the main window's controls take the right places as it is resized, maximized,
 * restored and built anew. One table holds each control's rectangle at two window sizes, and
 * expect_places() compares the column it is given. The fixture builds the window, with one added
 * section, inside a scoped settings directory, so the geometry kept by one window is read by the
 * next one in the same test. Where the size depends on the screen, the expected values are
 * computed from the growth over the smallest size.
 */
#include "tests/qt_support/find_control.h"
#include "tests/qt_support/qt_test_environment.h"
#include "ui/anchors.h"
#include "ui/kept_window_geometry.h"
#include "ui/main_window.h"
#include "ui/settings_store.h"

#include <QGroupBox>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr QSize kSmallest{900, 578};
// The size the tests grow the window to: 300 wider and 200 higher than the smallest.
constexpr QSize kLarger{1200, 778};

// Each control's place at the smallest size and at kLarger, in its parent's coordinates.
struct PlaceCase
{
    const char* name;
    QRect smallest;
    QRect larger;
};

// Between the columns the window grows by 300 x 200. Controls that share the growth split it: 分组框1
// and 分组框6 each gain 150 in width, and the second also moves right by the 150 its neighbour took,
// from 344 to 494. In the same way the upper boxes gain 100 in height, and the log's tabs move
// down by 100 and gain the other 100.
const PlaceCase kPlaces[] = {
    // The banner and the status bar span the window; the shop column and the sections grow.
    {"标签1", {-5, -2, 930, 92}, {-5, -2, 1230, 92}},
    {"超级按钮_基本信息", {3, 5, 70, 85}, {3, 5, 70, 85}},
    {"超级按钮_功能操作", {87, 5, 70, 85}, {87, 5, 70, 85}},
    {"超级按钮_使用帮助", {171, 5, 70, 85}, {171, 5, 70, 85}},
    {"超级按钮_新功能", {255, 5, 70, 85}, {255, 5, 70, 85}},
    {"超级按钮_退出软件", {341, 5, 70, 85}, {341, 5, 70, 85}},
    {"店铺列表区", {3, 96, 176, 457}, {3, 96, 176, 657}},
    {"选择夹1", {181, 69, 712, 459}, {181, 69, 1012, 659}},
    {"状态条1", {0, 558, 900, 20}, {0, 758, 1200, 20}},
    // The basic information: both boxes share the width, the boxes below move down.
    {"分组框1", {2, 27, 333, 296}, {2, 27, 483, 496}},
    {"标签1000", {11, 23, 316, 261}, {11, 23, 466, 461}},
    {"分组框6", {344, 27, 366, 296}, {494, 27, 516, 496}},
    {"标签2", {14, 23, 342, 269}, {14, 23, 492, 469}},
    {"复选框_重启后继续发券", {8, 328, 700, 20}, {8, 528, 700, 20}},
    {"复选框_开机自动启动", {8, 352, 700, 20}, {8, 552, 700, 20}},
    // The operation page: the visitor list takes the width, the options move right, the run log
    // and the boxes above it share the height.
    {"分组框2", {2, 27, 333, 296}, {2, 27, 633, 396}},
    {"超级列表框_旺旺信息", {6, 19, 320, 270}, {6, 19, 620, 370}},
    {"分组框3", {344, 27, 366, 296}, {644, 27, 366, 396}},
    {"按钮_登陆", {7, 22, 352, 24}, {7, 22, 352, 24}},
    {"超级列表框_优惠券", {7, 51, 352, 88}, {7, 51, 352, 188}},
    {"按钮_优惠券_刷新", {7, 142, 106, 22}, {7, 242, 106, 22}},
    {"按钮_优惠券_创建", {130, 142, 106, 22}, {130, 242, 106, 22}},
    {"按钮_优惠券_删除", {253, 142, 106, 22}, {253, 242, 106, 22}},
    {"按钮_自动发券", {7, 180, 106, 26}, {7, 280, 106, 26}},
    {"按钮_暂停发券", {130, 180, 106, 26}, {130, 280, 106, 26}},
    {"按钮_停止发券", {253, 180, 106, 26}, {253, 280, 106, 26}},
    {"标签4", {5, 226, 146, 16}, {5, 326, 146, 16}},
    {"编辑框_发券频率", {89, 222, 32, 20}, {89, 322, 32, 20}},
    {"标签_倒计时", {177, 226, 180, 16}, {177, 326, 180, 16}},
    {"标签_发券进度", {7, 254, 98, 15}, {7, 354, 98, 15}},
    {"透明标签_访客数", {177, 253, 72, 16}, {177, 353, 72, 16}},
    {"透明标签_成功数", {283, 253, 72, 16}, {283, 353, 72, 16}},
    {"进度条1", {7, 272, 351, 16}, {7, 372, 351, 16}},
    {"高级选择夹1", {2, 325, 708, 124}, {2, 425, 1008, 224}},
    {"超级编辑框_日志", {1, 23, 705, 95}, {1, 23, 1005, 195}},
    // The other pages, and a page added as a section, fill the sections.
    {"分组框5", {2, 27, 701, 408}, {2, 27, 1001, 608}},
    {"分组框4", {2, 27, 708, 422}, {2, 27, 1008, 622}},
    {"透明标签7", {11, 21, 682, 380}, {11, 21, 982, 580}},
    {"分组框_新功能", {2, 27, 708, 422}, {2, 27, 1008, 622}},
};

class WindowSizeTest : public ::testing::Test
{
  protected:
    void SetUp() override { window = make_window(); }

    // A window with a section added as the features add theirs: a box that fills its page.
    static std::unique_ptr<MainWindow> make_window()
    {
        auto window = std::make_unique<MainWindow>();
        auto* page = new QWidget;
        auto* box = new QGroupBox(QStringLiteral(" 新功能 "), page);
        box->setObjectName(QStringLiteral("分组框_新功能"));
        // The same rectangle as this box's smallest entry in kPlaces; anchored to grow with its
        // page, it should reach 1008 x 622 at kLarger.
        box->setGeometry(2, 27, 708, 422);
        anchor(*box, kGrowsWithParent);
        window->add_section("超级按钮_新功能", QStringLiteral("新功能"), page);
        return window;
    }

    // The argument is a pointer to member that picks the column, &PlaceCase::smallest or
    // &PlaceCase::larger. A missing control ends this function only; the calling test goes on.
    void expect_places(QRect PlaceCase::*place) const
    {
        for (const PlaceCase& c : kPlaces) {
            SCOPED_TRACE(c.name);
            auto* widget = control<QWidget>(*window, c.name);
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->geometry(), c.*place);
        }
    }

    QRect geometry_of(const char* name) const
    {
        return control<QWidget>(*window, name)->geometry();
    }

    // Declared before the window, so it is constructed first and destroyed last.
    ScopedSettingsDirectory settings;
    std::unique_ptr<MainWindow> window;
};

TEST_F(WindowSizeTest, TheSmallestSizeIsTheFirstAndEveryControlStandsAtItsPlace)
{
    EXPECT_EQ(window->size(), kSmallest);
    EXPECT_EQ(window->minimumSize(), kSmallest);
    // Rules out a fixed-size window, whose maximum would equal its minimum.
    EXPECT_GT(window->maximumWidth(), 4000);
    EXPECT_GT(window->maximumHeight(), 4000);
    window->show();
    // Asks for 800 x 478, which the minimum size must hold at 900 x 578.
    window->resize(kSmallest - QSize(100, 100));
    EXPECT_EQ(window->size(), kSmallest);
    expect_places(&PlaceCase::smallest);
}

TEST_F(WindowSizeTest, TablesLogAndShopColumnGrowWithTheWindowAndComeBack)
{
    window->show();
    window->resize(kLarger);
    ASSERT_EQ(window->size(), kLarger);
    expect_places(&PlaceCase::larger);
    // Going back must give the first rectangles exactly, so no rounding may be left over from
    // growing.
    window->resize(kSmallest);
    expect_places(&PlaceCase::smallest);
}

TEST_F(WindowSizeTest, TheShopColumnIsAnEmptyColumnLeftOfTheSectionsForTheShopList)
{
    QWidget* column = window->shop_column();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column, control<QWidget>(*window, "店铺列表区"));
    EXPECT_EQ(column->parentWidget(), window.get());
    auto* layout = qobject_cast<QVBoxLayout*>(column->layout());
    ASSERT_NE(layout, nullptr);
    // With no items and no margins, whatever is put in the layout can use the full width of the
    // column.
    EXPECT_EQ(layout->count(), 0);
    EXPECT_EQ(layout->contentsMargins(), QMargins());
    // bottom() and right() give the last pixel inside a QRect, so the strict comparisons allow
    // touching but no overlap. The button ends at 5 + 85 - 1 = 89, above 96; the column ends at
    // 178, left of 181, and at 552, above 558.
    EXPECT_LT(geometry_of("超级按钮_基本信息").bottom(), column->geometry().top());
    EXPECT_LT(column->geometry().right(), geometry_of("选择夹1").left());
    EXPECT_LT(column->geometry().bottom(), geometry_of("状态条1").top());
}

TEST_F(WindowSizeTest, MaximizedTheWindowFillsTheScreenAndTheControlsFollow)
{
    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(window->isMaximized());
    const QRect screen = window->screen()->availableGeometry();
    // The screen must exceed kLarger in both directions for this test to go on.
    ASSERT_GT(screen.width(), kLarger.width());
    ASSERT_GT(screen.height(), kLarger.height());
    EXPECT_EQ(window->frameGeometry(), screen);
    const QSize size = window->size();
    const QSize growth = size - kSmallest;
    EXPECT_EQ(geometry_of("状态条1"), QRect(0, size.height() - 20, size.width(), 20));
    EXPECT_EQ(geometry_of("店铺列表区"), QRect(3, 96, 176, 457 + growth.height()));
    // The list gets half of the extra height, rounded, and the log gets the rest, so the two
    // always add up to the whole growth: of 301 pixels the list takes 151 and the log 150.
    EXPECT_EQ(geometry_of("超级列表框_旺旺信息").size(),
              QSize(320 + growth.width(), 270 + qRound(growth.height() / 2.0)));
    EXPECT_EQ(geometry_of("超级编辑框_日志").size(),
              QSize(705 + growth.width(), 95 + growth.height() - qRound(growth.height() / 2.0)));
    EXPECT_EQ(geometry_of("按钮_自动发券").size(), QSize(106, 26));

    window->showNormal();
    // The window system may restore the size later, so the test waits up to ten seconds for it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->size() == kSmallest; }, 10000));
    expect_places(&PlaceCase::smallest);
}

TEST_F(WindowSizeTest, TheSizeAndStateTheSellerLeftAreKeptOverARestart)
{
    const QRect normal(60, 70, kLarger.width(), kLarger.height());
    window->setGeometry(normal);
    window->show();
    // Kept once the resize has settled.
    EXPECT_TRUE(QTest::qWaitFor([] { return read_kept_window_geometry().has_value(); }, 10000));
    EXPECT_EQ(read_kept_window_geometry()->normal.size(), kLarger);
    EXPECT_FALSE(read_kept_window_geometry()->maximized);

    // The kept value is read right after close(), without the wait used for the resize above, so
    // closing has to store the state itself. The normal size must stay 1200 x 778 and not become
    // the maximized one.
    window->showMaximized();
    window->close();
    ASSERT_TRUE(read_kept_window_geometry().has_value());
    EXPECT_TRUE(read_kept_window_geometry()->maximized);
    EXPECT_EQ(read_kept_window_geometry()->normal.size(), kLarger);

    // The new window is built before the assignment destroys the old one, so it can only read what
    // was stored up to close().
    window = make_window();
    EXPECT_TRUE(window->windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(window->normalGeometry().size(), kLarger);
    window->show();
    EXPECT_TRUE(window->isMaximized());
    // Leaving the maximized state must lead to the kept size, not to the smallest one.
    window->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->size() == kLarger; }, 10000));
    expect_places(&PlaceCase::larger);
}

TEST_F(WindowSizeTest, AKeptGeometryIsTakenUnlessItIsSmallerThanTheSmallest)
{
    // The kept text is x, y, width and height, with an optional fifth part, "maximized". A width
    // of 899 or a height of 577, one below the smallest, discards the whole entry, the maximized
    // flag included, and gives 900 x 578 at 50,50. Text that is no geometry does the same.
    const struct
    {
        const char* kept;
        QRect geometry;
        bool maximized;
    } cases[] = {
        {"60,70,1200,778", {60, 70, 1200, 778}, false},
        {"60,70,1200,778,maximized", {60, 70, 1200, 778}, true},
        {"60,70,899,778", {50, 50, 900, 578}, false},
        {"60,70,1200,577,maximized", {50, 50, 900, 578}, false},
        {"60,70,800,500", {50, 50, 900, 578}, false},
        {"no place", {50, 50, 900, 578}, false},
        // A place on no screen keeps its size at the first place.
        {"5000,5000,1200,778", {50, 50, 1200, 778}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        // Written before make_window(), because the new window is checked without being shown and
        // must have taken the geometry while it was built.
        write_setting_text(QStringLiteral("window_geometry"), QString::fromUtf8(c.kept));
        window = make_window();
        EXPECT_EQ(window->normalGeometry(), c.geometry);
        EXPECT_EQ(window->windowState().testFlag(Qt::WindowMaximized), c.maximized);
    }
}

} // namespace
