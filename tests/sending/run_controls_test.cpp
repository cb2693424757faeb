#include "tests/program_support/program_fixture.h"
#include "ui/run_log.h"
#include "ui/run_resumption_settings.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class RunControlsTest : public ::testing::Test, public ProgramFixture
{
  protected:
    void SetUp() override
    {
        controls().state().countdown_elapsed = 0;
        // Without a login a cycle that the countdown starts shows its message and sends nothing.
        session().session_state().logged_in = 0;
        auto* coupons = control<QTreeWidget>("超级列表框_优惠券");
        new QTreeWidgetItem(coupons, QStringList{"1", "券", "无门槛-减5", "", "10", "300001"});
    }

    QString countdown_label() { return control<QLabel>("标签_倒计时")->text(); }
    // One edit by the seller that leaves `text` in the box.
    void edit_frequency(const QString& text)
    {
        control<QLineEdit>("编辑框_发券频率")->setText(text);
        controls().frequency_changed();
    }
    QString stored_frequency()
    {
        QSettings stored(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("qinghe"),
                         QStringLiteral("qinghe"));
        return stored.value(QStringLiteral("fqpl")).toString();
    }
};

TEST_F(RunControlsTest, CountdownCountsSecondsDownAndStartsACycleAtZero)
{
    control<QLineEdit>("编辑框_发券频率")->setText(QStringLiteral("30"));
    controls().countdown_tick();
    EXPECT_EQ(countdown_label(), QStringLiteral("自动发券倒计时：1799秒"));

    control<QLineEdit>("编辑框_发券频率")->setText(QStringLiteral("1.5"));
    controls().state().countdown_elapsed = 0;
    controls().state().phase = RunPhase::running;
    // Without a login the cycle the countdown starts sends nothing and says so in the log, with
    // no message box for a seller who may be away; the countdown goes on.
    const QString not_sent = QStringLiteral("登陆已失效，本次不发券，请重新登陆");
    int ticks = 0;
    while (!log_added().contains(not_sent) && ticks < 200) {
        controls().countdown_tick();
        ++ticks;
    }
    EXPECT_EQ(ticks, 90);
    EXPECT_EQ(controls().state().countdown_elapsed, 0);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(log_added().count(not_sent), 1);
    EXPECT_TRUE(control<QTimer>("时钟_倒计时")->isActive());
}

TEST_F(RunControlsTest, FrequencyEditsStartTheCountdownOverAndAreCorrectedAndStored)
{
    const struct
    {
        const char* typed;
        const char* shown;
    } cases[] = {{"20", "20"}, {"0", "1"}, {"abc", "1"}, {"", "1"}, {"0.5", "1"}, {"1.5", "1.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        controls().state().countdown_elapsed = 77;
        edit_frequency(QString::fromUtf8(c.typed));
        EXPECT_EQ(controls().state().countdown_elapsed, 0);
        EXPECT_EQ(control<QLineEdit>("编辑框_发券频率")->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(stored_frequency(), QString::fromUtf8(c.shown));
    }
}

TEST_F(RunControlsTest, KeystrokesInTheFrequencyBoxAreCorrectedAtOnce)
{
    auto* box = control<QLineEdit>("编辑框_发券频率");
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), QStringLiteral("1"));
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("45"));
    EXPECT_EQ(box->text(), QStringLiteral("45"));
    EXPECT_EQ(stored_frequency(), QStringLiteral("45"));
    // The program's own writes to the box are not edits: nothing is stored or corrected.
    box->setText(QStringLiteral("0"));
    EXPECT_EQ(stored_frequency(), QStringLiteral("45"));
}

TEST_F(RunControlsTest, PauseKeepsTheCountAndResumeGoesOnFromIt)
{
    control<QLineEdit>("编辑框_发券频率")->setText(QStringLiteral("30"));
    auto* countdown = control<QTimer>("时钟_倒计时");
    countdown->start(1000);
    controls().state().countdown_elapsed = 800;
    auto* pause = control<QPushButton>("按钮_暂停发券");
    controls().state().phase = RunPhase::running;
    pause->setEnabled(true);

    controls().pause_or_resume();
    EXPECT_EQ(pause->text(), QStringLiteral("恢复发券 "));
    EXPECT_FALSE(countdown->isActive());
    EXPECT_EQ(controls().state().countdown_elapsed, 800);

    controls().pause_or_resume();
    EXPECT_EQ(pause->text(), QStringLiteral("暂停发券 "));
    EXPECT_TRUE(countdown->isActive());
    controls().countdown_tick();
    EXPECT_EQ(countdown_label(), QStringLiteral("自动发券倒计时：999秒"));
    EXPECT_FALSE(control<QPushButton>("按钮_自动发券")->isEnabled());
}

TEST_F(RunControlsTest, StopReturnsTheControlsToIdleAndClosesAnOpenLogLine)
{
    auto* countdown = control<QTimer>("时钟_倒计时");
    countdown->start(1000);
    controls().state().countdown_elapsed = 5;
    controls().countdown_tick();
    append_log(std::string("open entry"));

    controls().stop();

    EXPECT_FALSE(countdown->isActive());
    EXPECT_EQ(controls().state().countdown_elapsed, 0);
    EXPECT_TRUE(control<QPushButton>("按钮_自动发券")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("按钮_暂停发券")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("按钮_停止发券")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("按钮_优惠券_创建")->isEnabled());
    // As before the first run: a number left there would say the countdown goes on.
    EXPECT_EQ(countdown_label(), QStringLiteral("发券倒计时：停止"));
    EXPECT_TRUE(log_line_closed());
    EXPECT_TRUE(log_added().endsWith(QStringLiteral("open entry\r\n")));
}

// A run that lacks its coupon list is not halted: the countdown goes on, and the cycle it brings
// asks for the list (see coupon_list_run_test).
TEST_F(RunControlsTest, AnEmptyCouponTableDoesNotHoldTheCountdown)
{
    auto* countdown = control<QTimer>("时钟_倒计时");
    countdown->start(1000);
    controls().state().countdown_elapsed = 10;
    controls().countdown_tick();
    control<QTreeWidget>("超级列表框_优惠券")->clear();

    controls().countdown_tick();

    EXPECT_TRUE(countdown->isActive());
    EXPECT_EQ(controls().state().countdown_elapsed, 12);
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
    EXPECT_TRUE(read_resume_run_setting());

    // Without a login the run does not start, but the seller did start it.
    click("按钮_自动发券");
    EXPECT_TRUE(read_run_was_on());
    EXPECT_TRUE(run_should_resume());
    controls().stop();
    EXPECT_FALSE(read_run_was_on()) << "stopped by the seller";
    EXPECT_FALSE(run_should_resume());

    write_run_was_on(true);
    resume->setChecked(false);
    EXPECT_FALSE(run_should_resume());
}

} // namespace
