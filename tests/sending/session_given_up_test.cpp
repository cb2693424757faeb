// A shop's session given up while its cycle sends (a keep-alive that finds the login gone resets
// the account it was logged in as): every row of the cycle stays the shop's, under its own key,
// with the account the cycle began with beside it, and the shop's day counts all its successes.

#include "history/storage/send_record.h"
#include "shop/local_literal.h"
#include "tests/program_support/memory_history.h"
#include "tests/program_support/program_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <utility>

namespace {

struct GivenUpCase
{
    const char* name;
    // The session is given up once this many of the cycle's sends have their reply.
    int after_sends;
};

void PrintTo(const GivenUpCase& c, std::ostream* out)
{
    *out << c.name;
}

// The history in memory, which gives the session up as the keep-alive would once the cycle has
// recorded the reply of as many sends as the case says: at that very step of the cycle.
class GivingUpHistory final : public SendHistory
{
  public:
    GivingUpHistory(MemoryHistory& kept, std::function<void()> give_up, int after_sends)
        : m_kept(kept), m_give_up(std::move(give_up)), m_after_sends(after_sends)
    {}

    void record(const SendRecord& record) override
    {
        m_kept.record(record);
        if (record.sent && record.outcome != SendOutcome::under_way && ++m_replied == m_after_sends)
            m_give_up();
    }
    void flush() override { m_kept.flush(); }
    int successes_on(QDate day, const QString& shop) override
    {
        return m_kept.successes_on(day, shop);
    }
    SettledSends
    settle_earlier_sends(const QString& shop,
                         const std::function<bool(const QString&, const QString&)>& served) override
    {
        return m_kept.settle_earlier_sends(shop, served);
    }

  private:
    MemoryHistory& m_kept;
    std::function<void()> m_give_up;
    int m_after_sends;
    int m_replied = 0;
};

// Of uv1..uv9, uv2, uv4, uv6 and uv8 may be sent a coupon.
class SessionGivenUpTest : public ::testing::TestWithParam<GivenUpCase>, public ProgramFixture
{
  protected:
    SessionGivenUpTest()
        : m_giving_up(
              m_history,
              [this] {
                  // What the keep-alive does when it gives the session up.
                  session().session_state().logged_in = 0;
                  session().session_state().account.reset();
              },
              GetParam().after_sends)
    {
        use_history(m_giving_up);
        session().session_state().account = local_literal("青禾小店:小青");
        add_visitors(9);
        fill_coupon_table();
        marketplace().clear_requests();
    }

    MemoryHistory m_history;
    GivingUpHistory m_giving_up;
};

TEST_P(SessionGivenUpTest, EveryRowStaysUnderItsShopsKeyWithTheAccountItWasLoggedInAs)
{
    click_and_await_cycle("按钮_自动发券");

    ASSERT_EQ(m_history.rows.size(), 9u);
    for (const SendRecord& row : m_history.rows) {
        SCOPED_TRACE(row.visitor_uv.toStdString());
        EXPECT_EQ(row.shop, QStringLiteral("shop1"));
        EXPECT_EQ(row.shop_account, QStringLiteral("青禾小店:小青"));
        EXPECT_NE(row.outcome, SendOutcome::under_way);
    }
    EXPECT_FALSE(session().session_state().account);
    EXPECT_EQ(marketplace().shop().grants().size(), 4u);
    // The shop's day counts every success, logged in or not.
    EXPECT_EQ(run().successes_today(), 4);
}

INSTANTIATE_TEST_SUITE_P(Moments, SessionGivenUpTest,
                         ::testing::Values(GivenUpCase{"AfterTheFirstSend", 1},
                                           GivenUpCase{"AfterTheThirdSend", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
