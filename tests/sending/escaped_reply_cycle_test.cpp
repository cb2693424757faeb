#include "sending/send_cycle.h"
#include "tests/program_support/program_fixture.h"

#include <QLabel>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// A whole send cycle against a service that writes its replies with every character outside
// ASCII escaped, as against one that writes them plainly: the same rows, counters and grants.

namespace {

struct CycleVisitor
{
    std::string uv; // UTF-8
    int cstatus;
    std::string city;
    std::string uv_in_query; // as the send's query carries it
};

const std::vector<CycleVisitor> kVisitors = {
    {"uv1", 1, "杭州", "uv1"},
    {R"(quo"te7\)", 1, "上海", "quo%22te7%5C"},
    {"uv3", 3, "北京", "uv3"},
    {"uv4", 0, "广州", "uv4"},
    {"uv5", 2, "\t=1+1", "uv5"},
    {R"(quo\)", 1, "杭州", "quo%5C"},
};

class EscapedReplyCycleTest : public ::testing::TestWithParam<bool>, public ProgramFixture
{
};

TEST_P(EscapedReplyCycleTest, CycleSendsAndCountsAsForPlainReplies)
{
    SimReplyForm form;
    form.escaped = GetParam();
    marketplace().shop().set_reply_form(form);
    for (const CycleVisitor& v : kVisitors) {
        SimVisitor visitor;
        visitor.uv = v.uv;
        visitor.cstatus = v.cstatus;
        visitor.location_name = v.city;
        visitor.log_time = "10:20:30";
        visitor.day = "2015-01-30";
        visitor.viewed_items = {"连衣裙"};
        marketplace().shop().add_visitor(visitor);
    }
    fill_coupon_table();
    auto* coupons = control<QTreeWidget>("超级列表框_优惠券");
    ASSERT_EQ(coupons->topLevelItemCount(), 2);
    EXPECT_EQ(row_text(coupons, 0, 1), QStringLiteral("满百减十"));
    EXPECT_EQ(row_text(coupons, 0, 2), QStringLiteral("满100-减10"));
    EXPECT_EQ(row_text(coupons, 1, 1), QStringLiteral("无门槛五元"));
    coupons->setCurrentItem(coupons->topLevelItem(1));
    const std::string coupon_id = row_text(coupons, 1, 5).toStdString();
    marketplace().clear_requests();

    click_and_await_cycle("按钮_自动发券");

    EXPECT_TRUE(messages().empty());
    auto* rows = control<QTreeWidget>("超级列表框_旺旺信息");
    ASSERT_EQ(rows->topLevelItemCount(), static_cast<int>(kVisitors.size()));
    std::vector<std::string> expected_sends;
    std::vector<std::string> expected_grants;
    for (std::size_t i = 0; i < kVisitors.size(); ++i) {
        SCOPED_TRACE(i);
        const CycleVisitor& v = kVisitors[i];
        const int row = static_cast<int>(i);
        EXPECT_EQ(row_text(rows, row, 1), QString::fromStdString(v.uv));
        EXPECT_EQ(row_text(rows, row, 3), QString::fromStdString(v.city));
        const QString outcome = v.cstatus == 0   ? QStringLiteral("不可发券")
                                : v.cstatus == 2 ? QStringLiteral("已发券")
                                                 : QStringLiteral("发券成功");
        EXPECT_EQ(row_text(rows, row, 2), outcome);
        if (v.cstatus != 0 && v.cstatus != 2) {
            expected_sends.push_back(coupon_id + "/" + v.uv_in_query);
            expected_grants.push_back(coupon_id + "/" + v.uv);
        }
    }
    EXPECT_EQ(sends(), expected_sends);
    std::vector<std::string> grants;
    for (const SimGrant& grant : marketplace().shop().grants())
        grants.push_back(std::to_string(grant.coupon_id) + "/" + grant.uv);
    EXPECT_EQ(grants, expected_grants);
    const int granted = static_cast<int>(expected_grants.size());
    EXPECT_EQ(run().cycle().counts().success_count, granted);
    EXPECT_EQ(control<QLabel>("透明标签_成功数")->text(),
              QStringLiteral("成功数：%1").arg(granted));
    EXPECT_EQ(control<QLabel>("透明标签_访客数")->text(),
              QStringLiteral("访客数：%1").arg(kVisitors.size()));
}

INSTANTIATE_TEST_SUITE_P(Replies, EscapedReplyCycleTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "escaped" : "plain";
                         });

} // namespace
