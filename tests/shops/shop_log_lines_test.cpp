#include "tests/qt_support/find_control.h"
#include "tests/shops/three_shops_fixture.h"
#include "ui/daily_log_file.h"
#include "ui/text_bridge.h"

#include <QDate>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The three shops' log as the window shows it and as the day's file keeps it.
class ShopLogLinesTest : public ::testing::Test, public ThreeShopsFixture
{
  protected:
    ShopLogLinesTest() { log().attach_file(&m_file); }
    // Before the fixture stops the shops, which log.
    ~ShopLogLinesTest() override { log().attach_file(nullptr); }

    QStringList file_lines() const
    {
        QFile day(m_file.path_for(QDate::currentDate()));
        if (!day.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(day.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir m_folder;
    DailyLogFile m_file{m_folder.path()};
};

// Every step of a cycle is on one line with its outcome, and every line names its shop.
void expect_whole_lines(const QStringList& lines)
{
    int steps = 0;
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_TRUE(line.startsWith(QStringLiteral("【店铺")));
        if (line.contains(QStringLiteral("正在刷新旺旺列表..."))) {
            ++steps;
            EXPECT_TRUE(line.endsWith(QStringLiteral("：正在刷新旺旺列表...本次刷新已完成！")));
        }
        if (line.contains(QStringLiteral("正在发送优惠券..."))) {
            ++steps;
            EXPECT_TRUE(line.endsWith(QStringLiteral("：正在发送优惠券...本次发券已完成！")));
        }
        EXPECT_FALSE(line.startsWith(QStringLiteral("【店铺1】本次")) ||
                     line.startsWith(QStringLiteral("【店铺2】本次")) ||
                     line.startsWith(QStringLiteral("【店铺3】本次")));
    }
    // Two cycles of three shops, each with a fetch and a send.
    EXPECT_GE(steps, 2 * 2 * ThreeShopsFixture::kShops);
}

TEST_F(ShopLogLinesTest, ShopsSendingSideBySideWriteEachLineWholeInTheWindowAndTheDaysFile)
{
    roster().start_all();
    ASSERT_TRUE(every_shop_reaches(2));
    // Only once every cycle has ended does the last line of each shop close.
    stop_all_and_settle();

    const QStringList log_lines =
        to_qstring(log().since(0)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    {
        SCOPED_TRACE("the log");
        expect_whole_lines(log_lines);
    }
    {
        SCOPED_TRACE("the day's file");
        expect_whole_lines(file_lines());
        EXPECT_EQ(file_lines(), log_lines);
    }
    const QString box = ::control<QPlainTextEdit>(window(), "超级编辑框_日志")->toPlainText();
    EXPECT_EQ(box.split(QLatin1Char('\n'), Qt::SkipEmptyParts), log_lines);
}

} // namespace
