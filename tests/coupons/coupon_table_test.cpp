#include "tests/program_support/program_fixture.h"

#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class CouponTableTest : public ::testing::Test, public ProgramFixture
{
};

TEST_F(CouponTableTest, RefreshButtonFillsTheTableFromTheMarketplace)
{
    click("按钮_优惠券_刷新");
    await_coupon_work();

    auto* coupons = control<QTreeWidget>("超级列表框_优惠券");
    ASSERT_EQ(coupons->topLevelItemCount(), 2);
    const QStringList expected[] = {
        {"1", "满百减十", "满100-减10", "2015-01-30至2015-02-06", "500"},
        {"2", "无门槛五元", "无门槛-减5", "2015-01-30至2015-02-06", "800"}};
    const auto shop_coupons = marketplace().shop().coupons();
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(row_text(coupons, row, column), expected[row][column]);
        EXPECT_EQ(row_text(coupons, row, 5), QString::number(shop_coupons[row].id));
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(CouponTableTest, RefreshWithoutLoginShowsTheMessageAndKeepsTheTable)
{
    click("按钮_优惠券_刷新");
    await_coupon_work();
    session().session_state().logged_in = 0;
    marketplace().clear_requests();

    click("按钮_优惠券_刷新");
    await_coupon_work();

    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, QStringLiteral("请先登陆淘宝账号！"));
    EXPECT_EQ(messages()[0].title, QStringLiteral("请登陆淘宝账号"));
    EXPECT_EQ(messages()[0].icon, MessageIcon::Error);
    EXPECT_EQ(control<QTreeWidget>("超级列表框_优惠券")->topLevelItemCount(), 2);
    EXPECT_TRUE(marketplace().requests().empty());
}

// A refresh that brings no coupon list is no shop without coupons: the table keeps its rows and
// its selection, the log says why in the seller's words, and no box is shown.
TEST_F(CouponTableTest, AFailedRefreshKeepsTheTableAndLogsWhy)
{
    const std::string path = "/rest/coupon-toolkit/livecoupons";
    click("按钮_优惠券_刷新");
    await_coupon_work();
    auto* coupons = control<QTreeWidget>("超级列表框_优惠券");
    coupons->setCurrentItem(coupons->topLevelItem(1));
    const struct
    {
        SimFault fault;
        const char* reply;
        const char* reason;
    } cases[] = {
        {SimFault::error_page, nullptr, "服务器返回错误，状态码500"},
        {SimFault::none, R"({"code":500,"message":"busy"})", "服务器回复的内容无法识别"},
        {SimFault::none, "<html>请登录</html>", "服务器要求重新登陆"},
        {SimFault::truncated_body, nullptr, "连接中断，回复不完整"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        marketplace().clear_canned_replies();
        if (c.reply)
            marketplace().set_canned_reply(path, c.reply);
        marketplace().set_path_fault(path, c.fault);
        const QString logged = log_added();

        click("按钮_优惠券_刷新");
        await_coupon_work();

        EXPECT_EQ(coupons->topLevelItemCount(), 2);
        EXPECT_EQ(coupons->currentItem(), coupons->topLevelItem(1));
        EXPECT_TRUE(
            log_added()
                .mid(logged.size())
                .endsWith(QStringLiteral(">>2015年1月30日9时5分7秒：优惠券刷新失败！（%1）\r\n")
                              .arg(QString::fromUtf8(c.reason))))
            << log_added().mid(logged.size()).toStdString();
        EXPECT_TRUE(control<QPushButton>("按钮_优惠券_刷新")->isEnabled());
    }
    EXPECT_TRUE(messages().empty());

    // A shop that really has no coupon left: the table shows it.
    marketplace().set_path_fault(path, SimFault::none);
    marketplace().set_canned_reply(path, R"({"coupons": [], "total": 0})");
    click("按钮_优惠券_刷新");
    await_coupon_work();
    EXPECT_EQ(coupons->topLevelItemCount(), 0);
    EXPECT_TRUE(messages().empty());
}

} // namespace
