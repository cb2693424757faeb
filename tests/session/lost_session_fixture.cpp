#include "tests/session/lost_session_fixture.h"

#include "app/program_wiring.h"
#include "sending/shop_run.h"
#include "session/login_browser_window.h"
#include "session/login_session.h"
#include "session/session_keeper.h"
#include "shop/session_state.h"
#include "tests/qt_support/find_control.h"
#include "ui/main_window.h"
#include "ui/text_bridge.h"

#include <QDate>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

LostSessionFixture::LostSessionFixture()
{
    SimulatedMarketplace& marketplace = marketplace_session.marketplace();
    marketplace.shop().add_coupon({"新客专享", 0, 5, "2000-01-01", "2099-12-31", 1000, 0});
    add_visitor_batch();
    start_login_session();
    m_outside.emplace(*window, *run, marketplace_session.session_state(), m_notices);
    wire_login_notices(*m_outside, login->keeper(), *run);
}

LostSessionFixture::~LostSessionFixture()
{
    m_outside.reset();
}

void LostSessionFixture::add_visitor_batch()
{
    for (int i = 0; i < 8; ++i) {
        SimVisitor visitor;
        visitor.uv = "uv" + std::to_string(++m_visitors);
        visitor.cstatus = i % 2 == 0 ? 1 : 0;
        visitor.location_name = "杭州";
        visitor.log_time = "10:20:30";
        visitor.day = QDate::currentDate().toString(Qt::ISODate).toStdString();
        marketplace_session.marketplace().shop().add_visitor(visitor);
    }
}

void LostSessionFixture::log_in_and_start_the_run()
{
    const std::size_t log_start = run_log.end();
    log_in_through_browser();
    ASSERT_TRUE(wait_until([&] {
        return told_since(log_start).contains(QStringLiteral("正在刷新优惠券信息...完成！"));
    }));
    auto* coupons = control<QTreeWidget>(*window, "超级列表框_优惠券");
    coupons->setCurrentItem(coupons->topLevelItem(0));
    QTest::mouseClick(control<QPushButton>(*window, "按钮_自动发券"), Qt::LeftButton);
    ASSERT_TRUE(wait_until([this] { return !run->cycle_underway(); }));
    ASSERT_EQ(grants(), kEligiblePerBatch);
}

void LostSessionFixture::next_cycle_comes_due()
{
    for (qint64 left = run->seconds_to_next_cycle(); left > 0; --left)
        run->countdown_tick();
    ASSERT_TRUE(wait_until([this] { return !run->cycle_underway(); }));
}

void LostSessionFixture::keep_alive_comes_due()
{
    login->keeper().keep_alive_tick();
    ASSERT_TRUE(wait_until([this] { return !login->keeper().keeping_alive(); }));
}

void LostSessionFixture::log_in_again()
{
    QTest::mouseClick(control<QPushButton>(*window, "按钮_登陆"), Qt::LeftButton);
    ASSERT_TRUE(login_window().isVisible());
    ASSERT_TRUE(wait_until([this] { return !login_window().renewal_pending(); }));
    submit_login_form(QStringLiteral("青禾小店:小青"));
    ASSERT_TRUE(wait_until([this] { return marketplace_session.session_state().logged_in == 1; }));
}

std::size_t LostSessionFixture::grants()
{
    return marketplace_session.marketplace().shop().grants().size();
}

std::size_t LostSessionFixture::requests_to(const std::string& path)
{
    std::size_t count = 0;
    for (const RecordedRequest& request : marketplace_session.marketplace().requests())
        count += request.path == path;
    return count;
}

int LostSessionFixture::notices_holding(const QString& text) const
{
    int count = 0;
    for (const auto& notice : m_service.notices())
        count += notice.body.contains(text) || notice.summary.contains(text);
    return count;
}

QString LostSessionFixture::told_since(std::size_t from) const
{
    return to_qstring(run_log.since(from));
}
