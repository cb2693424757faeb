#include "history/history_recorder.h"
#include "sending/run_outside_window.h"
#include "tests/program_support/program_fixture.h"
#include "ui/notice_channel.h"

#include <QAction>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

class RecordedNotices final : public NoticeChannel
{
  public:
    void show(const QString&, const QString& text) override { texts.push_back(text); }
    std::vector<QString> texts;
};

// The tray and the notices of the whole program, with the login's state in the test's hands.
class RunOutsideWindowTest : public ::testing::Test, public ProgramFixture
{
  protected:
    RunOutsideWindowTest()
        : m_recorder(m_directory.filePath(QStringLiteral("history.sqlite")), run_log()),
          m_outside(std::in_place, window(), run(), session().session_state(), m_notices)
    {
        use_history(m_recorder);
    }
    ~RunOutsideWindowTest() override
    {
        m_outside.reset();
        close_window();
    }
    // What the tray shows once it has looked at the run again, as it does every second.
    RunDisplay shown_now()
    {
        m_outside->show_run();
        return m_outside->tray().shown_run();
    }

    QTemporaryDir m_directory;
    HistoryRecorder m_recorder;
    RecordedNotices m_notices;
    std::optional<RunOutsideWindow> m_outside;
};

TEST_F(RunOutsideWindowTest, TheTrayShowsTheRunAndItsEntriesDoWhatTheButtonsDo)
{
    EXPECT_EQ(shown_now().phase, TrayPhase::stopped);
    EXPECT_EQ(shown_now().seconds_to_next_cycle, -1);

    // A run: its countdown and today's successes, as the history counts them.
    add_visitors(4);
    fill_coupon_table();
    m_outside->tray().auto_send_action()->trigger();
    await_cycle_end();
    EXPECT_EQ(sends().size(), 2u) << "自动发券 from the tray runs a cycle";
    const RunDisplay shown = shown_now();
    EXPECT_EQ(shown.phase, TrayPhase::running);
    EXPECT_EQ(shown.seconds_to_next_cycle, 30 * 60);
    EXPECT_EQ(shown.successes_today, 2);

    m_outside->tray().pause_action()->trigger();
    EXPECT_EQ(shown_now().phase, TrayPhase::paused);
    // One shop: the entries name none.
    EXPECT_EQ(m_outside->tray().pause_action()->text(), QStringLiteral("恢复发券"));
    EXPECT_EQ(m_outside->tray().stop_action()->text(), QStringLiteral("停止发券"));
    EXPECT_EQ(m_outside->tray().auto_send_action()->text(), QStringLiteral("自动发券"));
    EXPECT_FALSE(m_outside->tray().auto_send_action()->isEnabled());
    m_outside->tray().stop_action()->trigger();
    EXPECT_EQ(shown_now().phase, TrayPhase::stopped);
    EXPECT_FALSE(control<QPushButton>("按钮_停止发券")->isEnabled());

    // A lost login: the tray shows it and the seller gets one notice.
    session().session_state().lost_token = session().session_state().session_token;
    m_outside->login_lost(run());
    EXPECT_TRUE(m_outside->tray().shown_run().login_lost);
    ASSERT_EQ(m_notices.texts.size(), 1u);
    EXPECT_TRUE(m_notices.texts[0].contains(QStringLiteral("登陆已失效")));
    session().session_state().lost_token.reset();
    m_outside->login_back(run());
    EXPECT_FALSE(m_outside->tray().shown_run().login_lost);
    EXPECT_EQ(m_notices.texts.size(), 2u) << "the login back";
}

} // namespace
