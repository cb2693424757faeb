#include "engine/local_clock.h"
#include "tests/qt_support/find_control.h"
#include "tests/qt_support/qt_test_environment.h"
#include "ui/daily_log_file.h"
#include "ui/log_view_cap.h"
#include "ui/main_window.h"
#include "ui/run_log.h"
#include "ui/text_bridge.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// A run log of its own, shown in the main window's log box as start-up attaches it.
class RunLogTest : public ::testing::Test
{
  protected:
    RunLogTest() { log.attach_box(window.log_box()); }
    // Members are destroyed in reverse order, so the window and its box go before the log;
    // detaching here keeps the log from outliving an attached box.
    ~RunLogTest() override { log.attach_box(nullptr); }

    std::string added() const { return log.since(0); }
    QString box_text() const
    {
        return control<QPlainTextEdit>(window, "超级编辑框_日志")->toPlainText();
    }

    ScopedSettingsDirectory settings;
    RunLog log;
    MainWindow window;
};

TEST_F(RunLogTest, OpenEntryIsContinuedAndClosedOnOneLine)
{
    log.append(QStringLiteral("正在打开【淘宝官方登陆页面】..."));
    EXPECT_FALSE(log.line_closed());
    log.append(QStringLiteral("成功！"), true);
    EXPECT_TRUE(log.line_closed());
    log.append(QStringLiteral("第二行"), true);
    EXPECT_EQ(box_text(), QStringLiteral("正在打开【淘宝官方登陆页面】...成功！\n第二行\n"));
    EXPECT_EQ(added(),
              to_local(QStringLiteral("正在打开【淘宝官方登陆页面】...成功！\r\n第二行\r\n")));
}

TEST_F(RunLogTest, OmittedTextWithEndLineAddsExactlyALineBreak)
{
    log.append(std::string("abc"));
    log.append(std::string(), true);
    EXPECT_EQ(added(), "abc\r\n");
    EXPECT_TRUE(log.line_closed());
}

TEST_F(RunLogTest, ADetachedBoxMissesEntriesAndShowsTheWholeLogOnceAttachedAgain)
{
    log.append(QStringLiteral("第一行"), true);
    log.attach_box(nullptr);
    log.append(QStringLiteral("第二行"), true);
    log.append(QStringLiteral("开着的行"));
    EXPECT_EQ(box_text(), QStringLiteral("第一行\n"));
    // Attaching replaces what the box held: if the log were added to it, the first line would show
    // twice.
    log.attach_box(window.log_box());
    EXPECT_EQ(box_text(), QStringLiteral("第一行\n第二行\n开着的行"));
}

TEST_F(RunLogTest, NewestLinesStayInView)
{
    for (int i = 0; i < 60; ++i)
        log.append(QStringLiteral("第%1行").arg(i), true);
    auto* box = control<QPlainTextEdit>(window, "超级编辑框_日志");
    // A maximum above 0 proves that sixty lines overflow the box; without it the next check could
    // pass as 0 == 0.
    EXPECT_GT(box->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(box->verticalScrollBar()->value(), box->verticalScrollBar()->maximum());
}

TEST_F(RunLogTest, AppendsFromAnotherThreadAreCarriedOutOnTheWindowThreadWithoutLoss)
{
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 50; ++i)
            log.append(std::string("w"), false);
        done = true;
    });
    // Events are handled here until the writer is done, because the appends are carried out on
    // this thread.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // No events are handled between the join and the checks, so an append still queued by then
    // would show as a missing 'w'.
    writer.join();
    EXPECT_EQ(added(), std::string(50, 'w'));
    EXPECT_EQ(box_text(), QString(50, QLatin1Char('w')));
}

TEST(DateTimeText, ShowsTheTimePartOnlyAsFarAsItIsNotZero)
{
    // A zero part is dropped only when no later part needs it: 14:00:05 keeps its 0分, 14:00:00
    // ends at 14时, and midnight leaves the date alone.
    const struct
    {
        LocalDateTime time;
        const char* expected;
    } cases[] = {
        {{2015, 1, 30, 9, 5, 7, 0}, "2015年1月30日9时5分7秒"},
        {{2015, 1, 30, 9, 5, 0, 0}, "2015年1月30日9时5分"},
        {{2015, 1, 30, 14, 0, 0, 0}, "2015年1月30日14时"},
        {{2015, 1, 30, 14, 0, 5, 0}, "2015年1月30日14时0分5秒"},
        {{2015, 1, 30, 0, 0, 0, 0}, "2015年1月30日"},
        {{2015, 12, 1, 0, 30, 0, 0}, "2015年12月1日0时30分"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(date_time_text(c.time), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(StampedLogText, StampsWithTheProgramClock)
{
    set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 5, 7, 0}; });
    EXPECT_EQ(stamped_log_text(QStringLiteral("：正在刷新旺旺列表...")),
              QStringLiteral(">>2015年1月30日9时5分7秒：正在刷新旺旺列表..."));
    set_local_clock({});
}

} // namespace

namespace {

TEST_F(RunLogTest, ALongRunKeepsTheNewestLinesAndEveryLineInTheDaysFile)
{
    QTemporaryDir folder;
    // A fixed clock puts every entry on one day, and so in one file.
    set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 0, 0}; });
    DailyLogFile file(folder.path());
    log.attach_file(&file);
    const std::size_t start = log.end();
    const std::string line(100, 'x');
    constexpr int kLines = 8000;
    for (int i = 0; i < kLines; ++i)
        log.append(line + std::to_string(i), true);
    log.attach_file(nullptr);
    set_local_clock({});

    // Every byte is counted; memory keeps only the newest part, which ends with the last line.
    EXPECT_EQ(log.end() - start, kLines * (line.size() + 2) + 30890u)
        << "the digits of 0..7999 take 30890 bytes";
    // The text at start has been dropped by now; since() then returns what is left, under 614400
    // bytes.
    const std::string kept = log.since(start);
    EXPECT_LT(kept.size(), 600u * 1024u);
    EXPECT_TRUE(kept.ends_with(line + std::to_string(kLines - 1) + "\r\n"));
    // The window holds the last lines only.
    auto* box = control<QPlainTextEdit>(window, "超级编辑框_日志");
    // The one extra block is the empty one after the last newline.
    EXPECT_LE(box->blockCount(), kLogViewLines + 1);
    EXPECT_TRUE(box->toPlainText().endsWith(QString::fromStdString(line) + "7999\n"));
    // The day's file has them all.
    QFile day(file.path_for(QDate(2015, 1, 30)));
    ASSERT_TRUE(day.open(QIODevice::ReadOnly));
    EXPECT_EQ(day.readAll().count('\n'), kLines);
}

} // namespace

namespace {

// Two shops' logs forwarding to the program's log, which the window's box and a day's file show.
class ShopLogsTest : public RunLogTest
{
  protected:
    ShopLogsTest()
    {
        set_local_clock([] { return LocalDateTime{2015, 1, 30, 9, 5, 7}; });
        log.attach_file(&file);
        log.append(QStringLiteral("青禾助手已启动"), true);
        first.forward_to(&log, QStringLiteral("店铺1"));
        second.forward_to(&log, QStringLiteral("店铺2"));
    }
    ~ShopLogsTest() override
    {
        log.attach_file(nullptr);
        set_local_clock({});
    }
    QString file_text() const
    {
        QFile day(file.path_for(QDate(2015, 1, 30)));
        return day.open(QIODevice::ReadOnly) ? QString::fromUtf8(day.readAll()) : QString();
    }
    // What the window, the day's file and the log itself hold, each as lines ended by "\n".
    void expect_everywhere(const QString& lines) const
    {
        EXPECT_EQ(box_text().toStdString(), lines.toStdString());
        EXPECT_EQ(file_text().toStdString(), lines.toStdString());
        EXPECT_EQ(added(),
                  to_local(QString(lines).replace(QStringLiteral("\n"), QStringLiteral("\r\n"))));
    }

    QTemporaryDir folder;
    DailyLogFile file{folder.path()};
    RunLog first;
    RunLog second;
};

TEST_F(ShopLogsTest, EachShopsLineIsWrittenWholeWhileShopsWriteSideBySide)
{
    log.name_sources(true);
    const QString fetching = stamped_log_text(QStringLiteral("：正在刷新旺旺列表..."));
    const QString sending = stamped_log_text(QStringLiteral("：正在发送优惠券..."));
    first.append(fetching);
    second.append(fetching);
    EXPECT_FALSE(first.line_closed());
    EXPECT_EQ(box_text().toStdString(), "青禾助手已启动\n")
        << "a line goes to the window once it is whole";
    second.append(QStringLiteral("本次刷新已完成！"), true);
    // The program's own line comes between the shops' open lines and is left whole as well.
    log.append(QStringLiteral("正在退出软件"), true);
    second.append(sending);
    first.append(QStringLiteral("本次刷新已完成！"), true);
    first.append(sending);
    first.append(QStringLiteral("本次发券已完成！"), true);
    // A stop closes the line left open with nothing more.
    second.append(RunLogEntry{QString(), false, true});
    EXPECT_TRUE(second.line_closed());
    // An entry that only closes a line closed already writes nothing.
    second.append(std::string(), true);

    expect_everywhere(QStringLiteral("青禾助手已启动\n"
                                     "【店铺2】>>2015年1月30日9时5分7秒：正在刷新旺旺列表..."
                                     "本次刷新已完成！\n"
                                     "正在退出软件\n"
                                     "【店铺1】>>2015年1月30日9时5分7秒：正在刷新旺旺列表..."
                                     "本次刷新已完成！\n"
                                     "【店铺1】>>2015年1月30日9时5分7秒：正在发送优惠券..."
                                     "本次发券已完成！\n"
                                     "【店铺2】>>2015年1月30日9时5分7秒：正在发送优惠券...\n"));
}

TEST_F(ShopLogsTest, OneShopsOpenLineIsShownAtOnceAsEver)
{
    // One shop: its lines are not named, and an open one is in the window at once.
    first.append(QStringLiteral("正在刷新优惠券信息..."));
    EXPECT_EQ(box_text().toStdString(), "青禾助手已启动\n正在刷新优惠券信息...");
    EXPECT_EQ(file_text().toStdString(), "青禾助手已启动\n正在刷新优惠券信息...");
    first.append(QStringLiteral("完成！"), true);
    first.append(stamped_log_text(QStringLiteral("：正在刷新旺旺列表...")));
    first.append(RunLogEntry{QString(), false, true});
    expect_everywhere(QStringLiteral("青禾助手已启动\n"
                                     "正在刷新优惠券信息...完成！\n"
                                     ">>2015年1月30日9时5分7秒：正在刷新旺旺列表...\n"));
}

TEST_F(ShopLogsTest, ALineBegunBesideAnotherShopEndsWholeWhenTheShopsBecomeOne)
{
    log.name_sources(true);
    first.append(QStringLiteral("正在刷新优惠券信息..."));
    // The second shop is removed: the first is the only one from now on.
    log.name_sources(false);
    log.append(QStringLiteral("正在退出软件"), true);
    first.append(QStringLiteral("完成！"), true);
    first.append(QStringLiteral("正在刷新优惠券信息..."));
    // Written once the shops are one, its line is not named.
    EXPECT_EQ(box_text().toStdString(), "青禾助手已启动\n"
                                        "正在退出软件\n"
                                        "正在刷新优惠券信息...完成！\n"
                                        "正在刷新优惠券信息...");
}

} // namespace
