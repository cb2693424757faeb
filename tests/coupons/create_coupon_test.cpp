#include "coupons/create_coupon_window.h"
#include "tests/program_support/program_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

class CreateCouponTest : public ::testing::Test, public ProgramFixture
{
  protected:
    // Goes through the main window's button as a seller would, then looks for the coupon window
    // among the main window's children. The result is null when the click opened none. While a
    // window is open, another call returns that same one.
    CreateCouponWindow* open_window()
    {
        click("按钮_优惠券_创建");
        return window().findChild<CreateCouponWindow*>();
    }

    // The name is taken as UTF-8. The result is null when no child has both this type and this
    // name, and the callers use it without a check.
    template <class Control> Control* in(CreateCouponWindow* coupon_window, const char* name)
    {
        return coupon_window->findChild<Control*>(QString::fromUtf8(name));
    }

    std::string create_and_read_body(CreateCouponWindow* coupon_window)
    {
        marketplace().clear_requests();
        QTest::mouseClick(in<QPushButton>(coupon_window, "按钮_创建优惠券"), Qt::LeftButton);
        await_coupon_work();
        const auto posts = requests_to("/rest/coupon-toolkit/add");
        return posts.size() == 1 ? posts[0].body : "<no single request>";
    }
};

TEST_F(CreateCouponTest, DefaultsOnAFixedDateMakeTheExpectedBodyWithOnlyTwoHeaders)
{
    auto* coupon_window = open_window();
    ASSERT_NE(coupon_window, nullptr);
    EXPECT_EQ(coupon_window->windowTitle(), QStringLiteral("创建优惠券"));
    EXPECT_EQ(coupon_window->size(), QSize(428, 236));

    marketplace().clear_requests();
    QTest::mouseClick(in<QPushButton>(coupon_window, "按钮_创建优惠券"), Qt::LeftButton);
    await_coupon_work();

    const auto posts = requests_to("/rest/coupon-toolkit/add");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].body, "classification=live&promotion_type=3&discount=3&startFee=100&num=1000"
                             "&startTime=2015-1-30&endTime=2015-2-6"
                             "&name=%E4%BC%98%E6%83%A0%E5%88%B8%E5%90%8D%E7%A7%B0");
    EXPECT_EQ(posts[0].header("User-Agent"),
              "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 5.1; Trident/4.0)");
    EXPECT_FALSE(posts[0].header("cookie").empty());
    EXPECT_TRUE(posts[0].header("Content-Type").empty());
    EXPECT_TRUE(posts[0].header("Accept").empty());

    // The marketplace answered with the new coupon's id: a success, and the table is refreshed.
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, QStringLiteral("创建优惠券成功"));
    EXPECT_EQ(messages()[0].title, QStringLiteral("提示信息"));
    EXPECT_EQ(messages()[0].icon, MessageIcon::None);
    EXPECT_EQ(control<QTreeWidget>("超级列表框_优惠券")->topLevelItemCount(), 3);
    EXPECT_FALSE(coupon_window->isHidden());
}

TEST_F(CreateCouponTest, ChoicesOfTheWindowShapeTheBody)
{
    const struct
    {
        const char* radio;
        // The end date counts on from the fixed 30 January 2015. One day gives 31 January; 30 days
        // pass the 28 days of February and give 1 March. The closing & pins the whole value, so
        // that discount=100 cannot match a longer number.
        const char* expected_part;
    } cases[] = {{"单选框_30天", "&startTime=2015-1-30&endTime=2015-3-1&"},
                 {"单选框_1天", "&endTime=2015-1-31&"},
                 {"单选框_无门槛", "&startFee=0&"},
                 {"单选框_100元", "discount=100&"}};
    // All cases share one window, so a choice made in one case remains for the next ones unless a
    // later radio button replaces it.
    auto* coupon_window = open_window();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radio);
        in<QRadioButton>(coupon_window, c.radio)->setChecked(true);
        EXPECT_NE(create_and_read_body(coupon_window).find(c.expected_part), std::string::npos);
    }
    // A threshold box with text does not matter once 无门槛 is chosen.
    in<QLineEdit>(coupon_window, "编辑框_满多少")->setText(QStringLiteral("300"));
    EXPECT_NE(create_and_read_body(coupon_window).find("&startFee=0&"), std::string::npos);
}

TEST_F(CreateCouponTest, ValuesTypedIntoBoxesCannotAddFormFields)
{
    auto* coupon_window = open_window();
    in<QLineEdit>(coupon_window, "编辑框_发放数量")->setText(QStringLiteral("5&discount=100"));
    const std::string body = create_and_read_body(coupon_window);
    // The typed & must arrive as %26 and the = as %3D, which keeps the whole text inside the num
    // field.
    EXPECT_NE(body.find("&num=5%26discount%3D100&"), std::string::npos);
    // The check above is needed too: the marker text for a missing post does not contain
    // discount=100 either.
    EXPECT_EQ(body.find("discount=100"), std::string::npos);
}

// How the seller replaces the threshold's text, and how the edit ends.
enum class Typing
{
    over_a_selection_then_enter,
    after_emptying_then_create,
};

// Runs each value through both ways of typing. With a selection, Enter ends the edit and the box
// must be corrected at once. After emptying, nothing but the click on create ends it, so the
// correction has to happen before the body is built.
TEST_F(CreateCouponTest, TheThresholdStaysAsTypedAndIsBroughtIntoRangeWhenTheSellerFinishes)
{
    auto* coupon_window = open_window();
    auto* threshold = in<QLineEdit>(coupon_window, "编辑框_满多少");
    const struct
    {
        const char* typed;
        // Amounts are held between 1 and 10000: 20000 becomes 10000, while 0, -1, an empty box and
        // abc become 1. A fraction such as 5.5 stays, and full-width digits come out as ASCII
        // ones.
        const char* finished;
    } cases[] = {{"200", "200"},     {"50", "50"},      {"5.5", "5.5"}, {"10000", "10000"},
                 {"20000", "10000"}, {"0", "1"},        {"-1", "1"},    {"", "1"},
                 {"abc", "1"},       {"２００", "200"}, {"３０", "30"}};
    for (const Typing typing :
         {Typing::over_a_selection_then_enter, Typing::after_emptying_then_create}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (typing == Typing::over_a_selection_then_enter
                                                     ? " over a selection"
                                                     : " after emptying"));
            // Starts each case from a known three-character text, whatever the case before left
            // behind.
            threshold->setText(QStringLiteral("100"));
            if (typing == Typing::over_a_selection_then_enter) {
                threshold->selectAll();
                // An empty value has no keys that could replace the selection, so Delete removes
                // it; otherwise 100 would stay in the box.
                if (!*c.typed)
                    QTest::keyClick(threshold, Qt::Key_Delete);
            } else {
                // Puts the cursor behind the last character without selecting, so that three
                // backspaces remove exactly the three characters of 100.
                threshold->end(false);
                for (int i = 0; i < 3; ++i)
                    QTest::keyClick(threshold, Qt::Key_Backspace);
                // An empty box must stay empty while the edit goes on, and not jump to the lower
                // limit of 1.
                EXPECT_EQ(threshold->text(), QString());
            }
            type_keys(threshold, QString::fromUtf8(c.typed));
            // Nothing is corrected while the seller types.
            EXPECT_EQ(threshold->text(), QString::fromUtf8(c.typed));

            if (typing == Typing::over_a_selection_then_enter) {
                QTest::keyClick(threshold, Qt::Key_Return);
                EXPECT_EQ(threshold->text(), QString::fromUtf8(c.finished));
            }
            // The create button, clicked straight after typing, sends the finished amount.
            const std::string body = create_and_read_body(coupon_window);
            // The & on both sides keeps a finished amount of 1 from matching startFee=10000.
            EXPECT_NE(body.find("&startFee=" + std::string(c.finished) + "&"), std::string::npos)
                << body;
            EXPECT_EQ(threshold->text(), QString::fromUtf8(c.finished));
        }
    }
}

TEST_F(CreateCouponTest, RepliesThatAreNotANewIdAreShownAsTheyAre)
{
    const struct
    {
        const char* reply;
        const char* shown;
    } cases[] = {{"{\"message\":\"10000\"}", "10000"},
                 {"{\"message\":\"优惠金额不正确\"}", "优惠金额不正确"},
                 {"{\"message\":\"\"}", "创建优惠券失败"},
                 {"{\"code\":500}", "创建优惠券失败（服务器回复的内容无法识别）"}};
    auto* coupon_window = open_window();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        marketplace().set_canned_reply("/rest/coupon-toolkit/add", c.reply);
        marketplace().clear_requests();
        const std::size_t shown = messages().size();
        QTest::mouseClick(in<QPushButton>(coupon_window, "按钮_创建优惠券"), Qt::LeftButton);
        await_coupon_work();
        ASSERT_EQ(messages().size(), shown + 1);
        EXPECT_EQ(messages().back().text, QString::fromUtf8(c.shown));
        EXPECT_EQ(messages().back().title, QStringLiteral("提示信息"));
        EXPECT_TRUE(requests_to("/rest/coupon-toolkit/livecoupons").empty());
    }
}

TEST_F(CreateCouponTest, OneWindowAtATimeAndCancelDiscardsIt)
{
    auto* first = open_window();
    // A changed name tells a kept window from a fresh one: after the cancel, the next window must
    // show the default name again.
    in<QLineEdit>(first, "编辑框_方案名称")->setText(QStringLiteral("改过的名字"));
    EXPECT_EQ(open_window(), first);
    EXPECT_EQ(window().findChildren<CreateCouponWindow*>().size(), 1);

    QTest::mouseClick(in<QPushButton>(first, "按钮_取消"), Qt::LeftButton);
    // Qt carries out a deferred delete only when its event is handled, and no event loop runs
    // between these lines. Without this call the cancelled window could still be found among the
    // children. From here on, first must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window().findChildren<CreateCouponWindow*>().isEmpty());
    auto* second = open_window();
    EXPECT_EQ(in<QLineEdit>(second, "编辑框_方案名称")->text(), QStringLiteral("优惠券名称"));
}

TEST_F(CreateCouponTest, CreateAndDeleteNeedALogin)
{
    // Nothing is selected in the table either, so the login text for the delete button shows that
    // the login is checked before the selection.
    session().session_state().logged_in = 0;
    for (const char* button : {"按钮_优惠券_创建", "按钮_优惠券_删除"}) {
        SCOPED_TRACE(button);
        const std::size_t shown = messages().size();
        click(button);
        ASSERT_EQ(messages().size(), shown + 1);
        EXPECT_EQ(messages().back().text, QStringLiteral("请先登陆淘宝账号！"));
    }
    EXPECT_EQ(window().findChild<CreateCouponWindow*>(), nullptr);
    EXPECT_TRUE(marketplace().requests().empty());
}

TEST_F(CreateCouponTest, DeleteCancelsTheSelectedCouponAndAlwaysRefreshes)
{
    fill_coupon_table();
    auto* coupons = control<QTreeWidget>("超级列表框_优惠券");
    coupons->clearSelection();
    marketplace().clear_requests();
    click("按钮_优惠券_删除");
    await_coupon_work();
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].text, QStringLiteral("请选中优惠券"));
    EXPECT_EQ(messages()[0].title, QStringLiteral("请选中优惠券"));
    EXPECT_TRUE(marketplace().requests().empty());

    coupons->setCurrentItem(coupons->topLevelItem(1));
    const QString id = row_text(coupons, 1, 5);
    click("按钮_优惠券_删除");
    await_coupon_work();
    const auto cancels = requests_to("/rest/coupon-toolkit/cancellivecoupon");
    ASSERT_EQ(cancels.size(), 1u);
    EXPECT_EQ(cancels[0].query, "id=" + id.toStdString());
    ASSERT_EQ(messages().size(), 2u);
    EXPECT_EQ(messages()[1].title, QStringLiteral("提示信息"));
    EXPECT_FALSE(messages()[1].text.isEmpty());
    EXPECT_EQ(coupons->topLevelItemCount(), 1);

    // A reply that says nothing is a failure that says why, and the table is refreshed all the
    // same.
    marketplace().set_canned_reply("/rest/coupon-toolkit/cancellivecoupon", "");
    coupons->setCurrentItem(coupons->topLevelItem(0));
    marketplace().clear_requests();
    click("按钮_优惠券_删除");
    await_coupon_work();
    ASSERT_EQ(messages().size(), 3u);
    EXPECT_EQ(messages()[2].text, QStringLiteral("删除优惠券失败（服务器回复的内容无法识别）"));
    EXPECT_EQ(requests_to("/rest/coupon-toolkit/livecoupons").size(), 1u);
    EXPECT_EQ(coupons->topLevelItemCount(), 1);
}

// What the seller is told of a creation and a cancellation, whichever way the marketplace
// answers; a refresh follows a creation only when it created a coupon, and every cancellation.
TEST_F(CreateCouponTest, EachReplyIsToldInTheSellersWords)
{
    const std::string add = "/rest/coupon-toolkit/add";
    const std::string cancel = "/rest/coupon-toolkit/cancellivecoupon";
    struct Case
    {
        const char* label;
        std::string path;
        std::optional<std::string> reply; // canned, else the marketplace's error page
        const char* shown;
        bool refreshed;
    };
    const Case cases[] = {
        {"an id written with a blank after the colon", add, R"({"message": "12345678"})",
         "创建优惠券成功", true},
        {"an error page", add, std::nullopt, "创建优惠券失败（服务器返回错误，状态码500）", false},
        {"the login page", add, "<html>请登录</html>", "创建优惠券失败（服务器要求重新登陆）",
         false},
        {"a cancellation written with blanks", cancel, "%7B%20%22message%22%20%3A%20%22ok%22%7D",
         "ok", true},
        {"a cancellation answered with an error page", cancel, std::nullopt,
         "删除优惠券失败（服务器返回错误，状态码500）", true},
    };
    fill_coupon_table();
    auto* coupon_window = open_window();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        marketplace().clear_canned_replies();
        if (c.reply)
            marketplace().set_canned_reply(c.path, *c.reply);
        marketplace().set_path_fault(c.path, c.reply ? SimFault::none : SimFault::error_page);
        marketplace().clear_requests();
        const std::size_t shown = messages().size();
        auto* coupons = control<QTreeWidget>("超级列表框_优惠券");
        const int rows = coupons->topLevelItemCount();
        if (c.path == add) {
            QTest::mouseClick(in<QPushButton>(coupon_window, "按钮_创建优惠券"), Qt::LeftButton);
        } else {
            coupons->setCurrentItem(coupons->topLevelItem(0));
            click("按钮_优惠券_删除");
        }
        await_coupon_work();
        ASSERT_EQ(messages().size(), shown + 1);
        EXPECT_EQ(messages().back().text, QString::fromUtf8(c.shown));
        EXPECT_EQ(requests_to("/rest/coupon-toolkit/livecoupons").size(), c.refreshed ? 1u : 0u);
        // The table shows what the shop holds after a refresh, and stays as it was otherwise.
        EXPECT_EQ(coupons->topLevelItemCount(),
                  c.refreshed ? static_cast<int>(marketplace().shop().coupons().size()) : rows);
    }
}

} // namespace
