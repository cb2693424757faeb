#include "session/cookie_texts.h"
#include "session/login_browser_window.h"
#include "session/page_view.h"
#include "session/read_cookies.h"
#include "session/shop_cookies.h"
#include "tests/program_support/login_by_hand.h"
#include "tests/qt_support/find_control.h"
#include "tests/support/marketplace_session.h"
#include "ui/run_log.h"
#include "ui/text_bridge.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr int kPatience = 30000;

// Whether any process still runs in the process group of the browser that `process` led.
bool process_group_alive(qint64 process)
{
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs)) {
        bool numbered = false;
        entry.fileName().toLongLong(&numbered);
        if (!numbered)
            continue;
        QFile stat(entry.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid pgrp ...: the group is the fifth field, after the command's ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toLongLong() == process && fields[0] != "Z")
            return true;
    }
    return false;
}

// One shop's login window on its own folder, with the simulator's seller page.
struct ShopLogin
{
    ShopLogin(MarketplaceSession& marketplace, const QString& folder)
        : domain(marketplace.settings().cookie_domain),
          cookies(std::make_unique<ShopCookies>(folder + QStringLiteral("/cookies"))),
          window(std::make_unique<LoginBrowserWindow>(
              folder + QStringLiteral("/profile"),
              QString::fromStdString(marketplace.settings().seller_admin_url), std::string(),
              *cookies, marketplace.client(), session, log))
    {}

    std::string token() const
    {
        return cookie_value(read_cookies(cookies->jar(), domain), "_tb_token_");
    }

    const std::string domain;
    SessionState session;
    RunLog log;
    std::unique_ptr<ShopCookies> cookies;
    std::unique_ptr<LoginBrowserWindow> window;
};

class LoginBrowserTest : public ::testing::Test
{
  protected:
    MarketplaceSession marketplace;
    QTemporaryDir folders;
};

TEST_F(LoginBrowserTest, TheShownWindowDrawsTheCutOutOfThePageAndTheBrowserEndsWhenHidden)
{
    ShopLogin shop(marketplace, folders.filePath(QStringLiteral("shop")));
    EXPECT_FALSE(shop.window->browser_running());
    shop.window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return login_page_ready(*shop.window); }, kPatience));
    const qint64 browser = shop.window->browser_process_id();
    EXPECT_GT(browser, 0);
    const auto* view = control<PageView>(*shop.window, "超文本浏览框1");
    // The frame is the page's 1226 x 500 from its origin; the view puts page point (700, 130) at
    // the window's top left corner.
    EXPECT_EQ(view->frame().size(), QSize(1226, 500));
    EXPECT_EQ(view->mapTo(shop.window.get(), QPoint(700, 130)), QPoint(0, 0));
    // The profile is the seller's alone.
    struct stat profile
    {
    };
    ASSERT_EQ(
        stat(folders.filePath(QStringLiteral("shop/profile")).toLocal8Bit().constData(), &profile),
        0);
    EXPECT_EQ(profile.st_mode & 0777, 0700u);

    shop.window->hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shop.window->browser_running(); }, kPatience));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !process_group_alive(browser); }, kPatience));
}

TEST_F(LoginBrowserTest, ALoginByHandGivesTheHttpOnlyTokenAndItGoesBackToTheNextBrowser)
{
    const QString folder = folders.filePath(QStringLiteral("shop"));
    std::string token;
    {
        ShopLogin shop(marketplace, folder);
        shop.window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return login_page_ready(*shop.window); }, kPatience));
        log_in_by_hand(*shop.window, QStringLiteral("青禾小店:小青"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shop.token().empty(); }, kPatience));
        token = shop.token();
        EXPECT_EQ(marketplace.marketplace().sessions().account_of(token), "青禾小店:小青");
        EXPECT_EQ(to_qstring(account_name(read_cookies(shop.cookies->jar(), shop.domain))),
                  QStringLiteral("青禾小店"));
        shop.window->hide();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shop.window->browser_running(); }, kPatience));
    }
    // The program started again: the kept cookies, given back to a new browser, are its login.
    marketplace.marketplace().clear_requests();
    ShopLogin again(marketplace, folder);
    EXPECT_TRUE(again.token() == token);
    again.window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return login_page_ready(*again.window); }, kPatience));
    std::string sent;
    for (const RecordedRequest& request : marketplace.marketplace().requests())
        if (request.path == "/seller_admin.htm")
            sent = cookie_value(request.header("cookie"), "_tb_token_");
    EXPECT_TRUE(sent == token);
    EXPECT_TRUE(again.token() == token);
}

TEST_F(LoginBrowserTest, TwoShopsLoggedInAtOnceStayApart)
{
    ShopLogin first(marketplace, folders.filePath(QStringLiteral("first")));
    ShopLogin second(marketplace, folders.filePath(QStringLiteral("second")));
    first.window->show();
    second.window->show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return login_page_ready(*first.window) && login_page_ready(*second.window); },
        kPatience));
    EXPECT_NE(first.window->browser_process_id(), second.window->browser_process_id());
    log_in_by_hand(*first.window, QStringLiteral("青禾一店:小青"));
    log_in_by_hand(*second.window, QStringLiteral("青禾二店:小禾"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first.token().empty() && !second.token().empty(); },
                                kPatience));
    EXPECT_FALSE(first.token() == second.token());
    EXPECT_EQ(marketplace.marketplace().sessions().account_of(first.token()), "青禾一店:小青");
    EXPECT_EQ(marketplace.marketplace().sessions().account_of(second.token()), "青禾二店:小禾");

    // Both logged in and hidden: no browser process is left of either.
    const qint64 first_browser = first.window->browser_process_id();
    const qint64 second_browser = second.window->browser_process_id();
    first.window->hide();
    second.window->hide();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !first.window->browser_running() && !second.window->browser_running(); },
        kPatience));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !process_group_alive(first_browser) && !process_group_alive(second_browser); },
        kPatience));
}

} // namespace
