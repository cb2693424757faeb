/*
 * Autostart entries are written, read back and removed in a temporary configuration directory,
 * first through the free functions and then through the main window's check box. The environment
 * variable must be redirected before an entry is touched or a window is built, since the window
 * takes the box's first state from the entry on disk. Messages are captured by a handler, so a
 * failed write can be checked without a dialog.
 */
#include "tests/qt_support/find_control.h"
#include "tests/qt_support/qt_test_environment.h"
#include "ui/autostart_entry.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Points XDG_CONFIG_HOME, where the desktop session looks for autostart entries, at a fresh
// temporary directory for as long as it lives.
class ScopedConfigHome final
{
  public:
    // The old value is saved before the body overwrites it. The flag is needed because qgetenv
    // returns an empty array both for an unset variable and for an empty one, and the destructor
    // has to restore the right one of the two.
    ScopedConfigHome()
        : m_was_set(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")),
          m_previous(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", m_directory.path().toLocal8Bit());
    }
    ~ScopedConfigHome()
    {
        if (m_was_set)
            qputenv("XDG_CONFIG_HOME", m_previous);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    QString entry_path() const
    {
        return m_directory.path() + QStringLiteral("/autostart/" QINGHE_APP_ID ".desktop");
    }

  private:
    bool m_was_set;
    QByteArray m_previous;
    QTemporaryDir m_directory;
};

// A file that cannot be opened gives an empty list, so callers see missing lines and not an error.
// Blank lines are dropped.
QStringList entry_lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(AutostartEntry, IsWrittenForTheProgramAndRemoved)
{
    const ScopedConfigHome config;
    EXPECT_FALSE(autostart_entry_exists());
    ASSERT_TRUE(write_autostart_entry(QStringLiteral("/usr/bin/qinghe")));
    EXPECT_TRUE(autostart_entry_exists());
    const QStringList lines = entry_lines(config.entry_path());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("[Desktop Entry]"));
    // Exec carries the path in quotes with an argument after it, while TryExec holds the bare
    // path.
    for (const char* line :
         {"Type=Application", "Name=青禾助手", "Exec=\"/usr/bin/qinghe\" --minimized",
          "TryExec=/usr/bin/qinghe", "Icon=" QINGHE_APP_ID})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;

    EXPECT_TRUE(remove_autostart_entry());
    EXPECT_FALSE(autostart_entry_exists());
    EXPECT_FALSE(QFile::exists(config.entry_path()));
    // Removing an entry that is already gone counts as success.
    EXPECT_TRUE(remove_autostart_entry());
}

TEST(AutostartEntry, QuotesTheProgramPathAsTheDesktopReadsIt)
{
    // Two layers of escaping apply: Exec quoting puts a backslash before '"', '$', '`' and '\',
    // then the desktop file's string rules double each backslash. A quote therefore reaches the
    // file as \\" and a single backslash as four. A percent sign is doubled because it would
    // otherwise start a field code.
    const struct
    {
        const char* program;
        const char* exec;
    } cases[] = {
        {"/opt/青禾 助手/qinghe", "Exec=\"/opt/青禾 助手/qinghe\" --minimized"},
        {"/opt/a\"b/qinghe", "Exec=\"/opt/a\\\\\"b/qinghe\" --minimized"},
        {"/opt/$HOME`x`/qinghe", "Exec=\"/opt/\\\\$HOME\\\\`x\\\\`/qinghe\" --minimized"},
        {"/opt/a\\b/qinghe", "Exec=\"/opt/a\\\\\\\\b/qinghe\" --minimized"},
        {"/opt/100%/qinghe", "Exec=\"/opt/100%%/qinghe\" --minimized"},
    };
    const ScopedConfigHome config;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ASSERT_TRUE(write_autostart_entry(QString::fromUtf8(c.program)));
        EXPECT_TRUE(entry_lines(config.entry_path()).contains(QString::fromUtf8(c.exec)));
    }
}

class AutostartCheckBoxTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The handler captures the fixture, so TearDown must clear it before the message list is
        // destroyed.
        set_message_handler([this](const ShownMessage& message) {
            messages.push_back(message);
            return MessageAnswer::Ok;
        });
    }
    void TearDown() override { set_message_handler({}); }

    QCheckBox* check_box(const MainWindow& window) const
    {
        return control<QCheckBox>(window, "复选框_开机自动启动");
    }

    // Both directories are in place before a test body creates its window.
    ScopedSettingsDirectory settings;
    ScopedConfigHome config;
    std::vector<ShownMessage> messages;
};

TEST_F(AutostartCheckBoxTest, TickingWritesTheEntryForThisProgramAndUntickingRemovesIt)
{
    MainWindow window;
    QCheckBox* box = check_box(window);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->geometry(), QRect(8, 352, 700, 20));
    EXPECT_FALSE(box->isChecked());

    box->click();
    EXPECT_TRUE(box->isChecked());
    // The path is inserted unescaped, so this comparison relies on the test program's own path
    // having no characters that need escaping.
    const QString exec =
        QStringLiteral("Exec=\"%1\" --minimized").arg(QCoreApplication::applicationFilePath());
    EXPECT_TRUE(entry_lines(config.entry_path()).contains(exec));

    box->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(QFile::exists(config.entry_path()));
    EXPECT_TRUE(messages.empty());
}

TEST_F(AutostartCheckBoxTest, ShowsAnEntryThatExistsAtStart)
{
    // The entry names a different program from the one running, and the box is still ticked.
    ASSERT_TRUE(write_autostart_entry(QStringLiteral("/usr/bin/qinghe")));
    MainWindow window;
    EXPECT_TRUE(check_box(window)->isChecked());
}

TEST_F(AutostartCheckBoxTest, AnEntryThatCannotBeWrittenLeavesTheBoxUntickedAndSaysSo)
{
    // A folder cannot be made under a file, not even by root.
    QTemporaryDir directory;
    QFile blocker(directory.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Replaces the fixture's directory for this test; the fixture's destructor still restores the
    // value from before it.
    qputenv("XDG_CONFIG_HOME", blocker.fileName().toLocal8Bit());

    MainWindow window;
    check_box(window)->click();
    EXPECT_FALSE(check_box(window)->isChecked());
    // Exactly one message: setting the box back to unticked must not raise another.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, MessageIcon::Warning);
}

} // namespace
