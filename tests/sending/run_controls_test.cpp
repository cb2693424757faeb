#include "tests/program_support/program_fixture.h"
#include "ui/run_log.h"
#include "ui/run_resumption_settings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

void add_coupon_row(ProgramFixture& program)
{
    new QTreeWidgetItem(program.control<QTreeWidget>("超级列表框_优惠券"),
                        QStringList{"1", "券", "无门槛-减5", "", "10", "300001"});
}

class RunControlsTest : public ::testing::Test, public ProgramFixture
{
  protected:
    void SetUp() override
    {
        run().state().countdown_elapsed = 0;
        // Without a login a cycle that the countdown starts shows its message and sends nothing.
        session().session_state().logged_in = 0;
        add_coupon_row(*this);
    }

    QString countdown_label() { return control<QLabel>("标签_倒计时")->text(); }
};

QString stored_frequency()
{
    const QSettings stored(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("qinghe"),
                           QStringLiteral("qinghe"));
    return stored.value(QStringLiteral("fqpl")).toString();
}

TEST_F(RunControlsTest, CountdownCountsSecondsDownAndStartsACycleAtZero)
{
    set_frequency(QStringLiteral("30"));
    run().countdown_tick();
    EXPECT_EQ(countdown_label(), QStringLiteral("自动发券倒计时：1799秒"));

    set_frequency(QStringLiteral("1.5"));
    run().state().countdown_elapsed = 0;
    run().state().phase = RunPhase::running;
    // Without a login the cycle the countdown starts sends nothing and says so in the log, with
    // no message box for a seller who may be away; the countdown goes on.
    const QString not_sent = QStringLiteral("登陆已失效，本次不发券，请重新登陆");
    int ticks = 0;
    while (!log_added().contains(not_sent) && ticks < 200) {
        run().countdown_tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 90);
    EXPECT_EQ(run().state().countdown_elapsed, 0);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(log_added().count(not_sent), 1);
    EXPECT_TRUE(control<QTimer>("时钟_倒计时")->isActive());
}

// How the seller replaces the frequency box's text, and how the edit ends.
enum class Typing
{
    over_a_selection_then_enter,
    after_emptying_then_leaving_the_box,
};

TEST_F(RunControlsTest, FrequencyTextsStayAsTypedAndAreCorrectedWhenTheSellerFinishes)
{
    auto* box = control<QLineEdit>("编辑框_发券频率");
    const struct
    {
        const char* typed;
        const char* finished;
        const char* first_tick;
    } cases[] = {{"30", "30", "自动发券倒计时：1799秒"},
                 {"15分钟", "15分钟", "自动发券倒计时：899秒"},
                 {"1.5", "1.5", "自动发券倒计时：89秒"},
                 {"5", "5", "自动发券倒计时：299秒"},
                 {"５", "5", "自动发券倒计时：299秒"},
                 {"１２０分钟", "120分钟", "自动发券倒计时：7199秒"},
                 {"0.5", "1", "自动发券倒计时：59秒"},
                 {"0", "1", "自动发券倒计时：59秒"},
                 {"-1", "1", "自动发券倒计时：59秒"},
                 {"abc", "1", "自动发券倒计时：59秒"},
                 {"", "1", "自动发券倒计时：59秒"},
                 {"99999999", "99999999", "自动发券倒计时：5999999939秒"}};
    for (const Typing typing :
         {Typing::over_a_selection_then_enter, Typing::after_emptying_then_leaving_the_box}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (typing == Typing::over_a_selection_then_enter
                                                     ? " over a selection"
                                                     : " after emptying"));
            set_frequency(QStringLiteral("20"));
            run().state().countdown_elapsed = 77;
            box->selectAll();
            if (typing == Typing::after_emptying_then_leaving_the_box) {
                QTest::keyClick(box, Qt::Key_Backspace);
                // Emptied, the box stays empty and the countdown keeps the frequency it had,
                // starting over.
                EXPECT_EQ(box->text(), QString());
                EXPECT_EQ(run().state().countdown_elapsed, 0);
                EXPECT_EQ(run().seconds_to_next_cycle(), 1200);
            }
            if (*c.typed)
                type_keys(box, QString::fromUtf8(c.typed));
            else
                QTest::keyClick(box, Qt::Key_Delete);
            // Nothing is corrected while the seller types.
            EXPECT_EQ(box->text(), QString::fromUtf8(c.typed));
            EXPECT_EQ(run().state().countdown_elapsed, 0);

            if (typing == Typing::over_a_selection_then_enter) {
                QTest::keyClick(box, Qt::Key_Return);
            } else {
                QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
                QCoreApplication::sendEvent(box, &leave);
            }
            EXPECT_EQ(box->text(), QString::fromUtf8(c.finished));
            EXPECT_EQ(stored_frequency(), QString::fromUtf8(c.finished));
            run().countdown_tick();
            EXPECT_EQ(countdown_label(), QString::fromUtf8(c.first_tick));
        }
    }
    // The program's own writes to the box are not edits: nothing is stored, corrected or counted.
    set_frequency(QStringLiteral("45"));
    box->setText(QStringLiteral("0"));
    EXPECT_EQ(stored_frequency(), QStringLiteral("45"));
    EXPECT_EQ(run().seconds_to_next_cycle(), 45 * 60);
}

TEST(FrequencySettingTest, TheStoredTextIsReadByTheBoxsRuleAtStartUp)
{
    const struct
    {
        const char* in_file;
        const char* shown;
        const char* first_tick;
    } cases[] = {{"", "30", "自动发券倒计时：1799秒"},
                 {"fqpl=45\n", "45", "自动发券倒计时：2699秒"},
                 {"fqpl=15分钟\n", "15分钟", "自动发券倒计时：899秒"},
                 {"fqpl=1.5\n", "1.5", "自动发券倒计时：89秒"},
                 {"fqpl=５\n", "5", "自动发券倒计时：299秒"},
                 {"fqpl=0\n", "1", "自动发券倒计时：59秒"},
                 {"fqpl=0.2\n", "1", "自动发券倒计时：59秒"},
                 {"fqpl=-5\n", "1", "自动发券倒计时：59秒"},
                 {"fqpl=abc\n", "1", "自动发券倒计时：59秒"},
                 {"fqpl=\n", "1", "自动发券倒计时：59秒"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in_file);
        ProgramFixture program(QByteArray("[General]\n") + c.in_file);
        add_coupon_row(program);
        EXPECT_EQ(program.control<QLineEdit>("编辑框_发券频率")->text(),
                  QString::fromUtf8(c.shown));
        program.run().countdown_tick();
        EXPECT_EQ(program.control<QLabel>("标签_倒计时")->text(), QString::fromUtf8(c.first_tick));
    }
}

TEST(FrequencySettingTest, AStoredZeroStartsCyclesAMinuteApartWhateverTheBoxHolds)
{
    ProgramFixture program("[General]\nfqpl=0\n");
    add_coupon_row(program);
    program.session().session_state().logged_in = 0;
    program.run().state().phase = RunPhase::running;
    // Each cycle the countdown starts says in the log that it sends nothing without a login.
    const QString not_sent = QStringLiteral("登陆已失效，本次不发券，请重新登陆");
    std::vector<int> cycle_ticks;
    for (int tick = 1; tick <= 300; ++tick) {
        if (tick == 150) {
            // Halfway, whatever the box and the state hold: a frequency of 0 never shortens it.
            program.control<QLineEdit>("编辑框_发券频率")->setText(QStringLiteral("0"));
            program.run().state().frequency_minutes = 0;
        }
        const qsizetype before = program.log_added().count(not_sent);
        program.run().countdown_tick();
        if (program.log_added().count(not_sent) > before)
            cycle_ticks.push_back(tick);
    }
    EXPECT_EQ(cycle_ticks, (std::vector<int>{60, 120, 180, 240, 300}));
}

TEST_F(RunControlsTest, PauseKeepsTheCountAndResumeGoesOnFromIt)
{
    control<QLineEdit>("编辑框_发券频率")->setText(QStringLiteral("30"));
    auto* countdown = control<QTimer>("时钟_倒计时");
    countdown->start(1000);
    run().state().countdown_elapsed = 800;
    auto* pause = control<QPushButton>("按钮_暂停发券");
    run().state().phase = RunPhase::running;
    pause->setEnabled(true);

    run().pause_or_resume();
    EXPECT_EQ(pause->text(), QStringLiteral("恢复发券 "));
    EXPECT_FALSE(countdown->isActive());
    EXPECT_EQ(run().state().countdown_elapsed, 800);

    run().pause_or_resume();
    EXPECT_EQ(pause->text(), QStringLiteral("暂停发券 "));
    EXPECT_TRUE(countdown->isActive());
    run().countdown_tick();
    EXPECT_EQ(countdown_label(), QStringLiteral("自动发券倒计时：999秒"));
    EXPECT_FALSE(control<QPushButton>("按钮_自动发券")->isEnabled());
}

TEST_F(RunControlsTest, StopReturnsTheControlsToIdleAndClosesAnOpenLogLine)
{
    auto* countdown = control<QTimer>("时钟_倒计时");
    countdown->start(1000);
    run().state().countdown_elapsed = 5;
    run().countdown_tick();
    run_log().append(std::string("open entry"));

    run().stop();

    EXPECT_FALSE(countdown->isActive());
    EXPECT_EQ(run().state().countdown_elapsed, 0);
    EXPECT_TRUE(control<QPushButton>("按钮_自动发券")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("按钮_暂停发券")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("按钮_停止发券")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("按钮_优惠券_创建")->isEnabled());
    // As before the first run: a number left there would say the countdown goes on.
    EXPECT_EQ(countdown_label(), QStringLiteral("发券倒计时：停止"));
    EXPECT_TRUE(run_log().line_closed());
    EXPECT_TRUE(log_added().endsWith(QStringLiteral("open entry\r\n")));
}

// A run that lacks its coupon list is not halted: the countdown goes on, and the cycle it brings
// asks for the list (see coupon_list_run_test).
TEST_F(RunControlsTest, AnEmptyCouponTableDoesNotHoldTheCountdown)
{
    auto* countdown = control<QTimer>("时钟_倒计时");
    countdown->start(1000);
    run().state().countdown_elapsed = 10;
    run().countdown_tick();
    run().coupons().set_coupons({});

    run().countdown_tick();

    EXPECT_TRUE(countdown->isActive());
    EXPECT_EQ(run().state().countdown_elapsed, 12);
    EXPECT_EQ(countdown_label(), QStringLiteral("自动发券倒计时：1788秒"));
    EXPECT_TRUE(messages().empty());
}

} // namespace

namespace {

TEST_F(RunControlsTest, ARestartResumesOnlyARunTheSellerLeftOnAndAskedToResume)
{
    // The seller's choice on the 基本信息 page is stored as it is ticked.
    auto* resume = control<QCheckBox>("复选框_重启后继续发券");
    ASSERT_NE(resume, nullptr);
    EXPECT_FALSE(resume->isChecked()) << "off unless chosen";
    resume->setChecked(true);
    EXPECT_TRUE(read_resume_run_setting(ShopScope{}));

    // Without a login the run does not start, but the seller did start it.
    click_and_await_cycle("按钮_自动发券");
    EXPECT_TRUE(read_run_was_on(ShopScope{}));
    EXPECT_TRUE(run_should_resume(ShopScope{}));
    run().stop();
    EXPECT_TRUE(QTest::qWaitFor([this] { return run().run_mark_written(); }, 10000));
    EXPECT_FALSE(read_run_was_on(ShopScope{})) << "stopped by the seller";
    EXPECT_FALSE(run_should_resume(ShopScope{}));

    write_run_was_on(ShopScope{}, true);
    resume->setChecked(false);
    EXPECT_FALSE(run_should_resume(ShopScope{}));
}

} // namespace
