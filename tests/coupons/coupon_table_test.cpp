#include "tests/program_support/program_fixture.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class CouponTableTest : public ::testing::Test, public ProgramFixture
{
};

TEST_F(CouponTableTest, RefreshButtonFillsTheTableFromTheMarketplace)
{
    click("按钮_优惠券_刷新");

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
    session().session_state().logged_in = 0;
    marketplace().clear_requests();

    click("按钮_优惠券_刷新");

    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, QStringLiteral("请先登陆淘宝账号！"));
    EXPECT_EQ(messages()[0].title, QStringLiteral("请登陆淘宝账号"));
    EXPECT_EQ(messages()[0].icon, MessageIcon::Error);
    EXPECT_EQ(control<QTreeWidget>("超级列表框_优惠券")->topLevelItemCount(), 2);
    EXPECT_TRUE(marketplace().requests().empty());
}

TEST_F(CouponTableTest, UnreachableServiceLeavesTheTableEmptyWithoutAMessage)
{
    click("按钮_优惠券_刷新");
    marketplace().set_fault(SimFault::error_page);

    click("按钮_优惠券_刷新");

    EXPECT_EQ(control<QTreeWidget>("超级列表框_优惠券")->topLevelItemCount(), 0);
    EXPECT_TRUE(messages().empty());
}

} // namespace
