#include "app/program_wiring.h"
#include "history/history_page.h"
#include "rules/rules_page.h"
#include "tests/qt_support/find_control.h"
#include "tests/shops/three_shops_fixture.h"
#include "ui/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The whole window of three shops, its pages and its shop column as start-up wires them, shown.
class TabOrderTest : public ::testing::Test, public ThreeShopsFixture
{
  protected:
    TabOrderTest()
    {
        set_message_handler([this](const ShownMessage& message) {
            m_messages.push_back(message.text.toStdString());
            return MessageAnswer::Cancel;
        });
        HistoryPage& history_page = wire_history(window(), history());
        RulesPage& rules = wire_rules(window(), history());
        wire_shop_list(window(), roster(), rules, history_page);
    }

    bool show_window()
    {
        window().show();
        window().activateWindow();
        return QTest::qWaitForWindowActive(&window());
    }
    static std::string focus_name()
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName().toStdString() : "(none)";
    }
    // The controls Tab stops at from the focus on, until it comes back to where it began. A date
    // box keeps the focus while Tab goes through its fields.
    static std::vector<std::string> tab_round()
    {
        const std::string start = focus_name();
        std::vector<std::string> round{start};
        for (int presses = 0; presses < 100; ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (focus_name() == round.back())
                continue;
            if (focus_name() == start)
                return round;
            round.push_back(focus_name());
        }
        ADD_FAILURE() << "Tab never came back to " << start;
        return round;
    }

    std::vector<std::string> m_messages;
};

// What Tab reaches beside every page, in its order: the shop column, then the section buttons but
// the one of the page shown, which is off.
std::vector<std::string> beside_the_page(const char* shown_button)
{
    std::vector<std::string> names{"列表框_店铺",   "编辑框_店铺名称", "按钮_添加店铺",
                                   "按钮_删除店铺", "按钮_全部开始",   "按钮_全部停止"};
    for (const char* button : {"超级按钮_基本信息", "超级按钮_功能操作", "超级按钮_使用帮助",
                               "超级按钮_发券记录", "超级按钮_发券规则", "超级按钮_退出软件"})
        if (std::string(button) != shown_button)
            names.push_back(button);
    return names;
}

TEST_F(TabOrderTest, TabGoesThroughEveryControlOfEachPageOnceFromThePagesFirstControl)
{
    ASSERT_TRUE(show_window());

    const struct
    {
        const char* button;
        std::vector<std::string> page; // the page's controls, in Tab's order
    } pages[] = {
        {"超级按钮_基本信息", {"复选框_重启后继续发券", "复选框_开机自动启动"}},
        {"超级按钮_功能操作",
         {"超级列表框_旺旺信息", "按钮_登陆", "超级列表框_优惠券", "按钮_优惠券_刷新",
          "按钮_优惠券_创建", "按钮_优惠券_删除", "按钮_自动发券", "编辑框_发券频率",
          "超级编辑框_日志"}},
        {"超级按钮_发券记录",
         {"日期框_起始日期", "日期框_结束日期", "组合框_发券结果", "按钮_导出记录",
          "数字框_保留天数", "组合框_店铺", "表格_发券记录"}},
        {"超级按钮_发券规则",
         {"编辑框_每日上限", "编辑框_发券时段", "编辑框_只发城市", "编辑框_不发城市",
          "编辑框_最少访问", "编辑框_访客来源", "按钮_保存规则"}},
        // A page with nothing to operate: the focus goes on to the shop column.
        {"超级按钮_使用帮助", {}},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.button);
        QTest::mouseClick(::control<QAbstractButton>(window(), page.button), Qt::LeftButton);
        std::vector<std::string> expected = page.page;
        for (const std::string& name : beside_the_page(page.button))
            expected.push_back(name);
        EXPECT_EQ(focus_name(), expected.front()) << "the page's first control";
        EXPECT_EQ(tab_round(), expected);
    }
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(TabOrderTest, TheFirstFocusIsTheOperationPagesFirstControlAndSpaceThereAsksNothing)
{
    QSignalSpy exit_requests(&window(), &MainWindow::exit_requested);
    ASSERT_TRUE(show_window());
    EXPECT_EQ(focus_name(), "超级列表框_旺旺信息");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_messages.empty()) << m_messages.front();
    EXPECT_EQ(exit_requests.count(), 0);
    // The section buttons answer Space, as a click: the page shows, and the focus is in it.
    while (focus_name() != "超级按钮_发券规则")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(focus_name(), "编辑框_每日上限");
}

} // namespace
