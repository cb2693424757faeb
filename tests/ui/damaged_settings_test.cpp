// A damaged settings file, as start-up finds it before anything reads it, and a shop list whose
// entries cannot all be read.

#include "tests/qt_support/qt_test_environment.h"
#include "ui/settings_file_check.h"
#include "ui/settings_store.h"
#include "ui/shop_list_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Creates the missing directories first. The file is opened without text mode, so line ends and
// NUL bytes reach the disk unchanged, and a partial write counts as a failure.
bool write_file(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives the same empty result for a missing and an empty file; a test that must tell them apart
// asks for the file's existence too.
QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct FileCase
{
    const char* name;
    QByteArray bytes;
    SettingsFileCheck::Found found;
    QByteArray kept; // the file in its place afterwards; for an unusable one, none
};

// gtest finds this by its name and parameter type, and prints the case's name instead of its
// contents, which run to 17 MiB in one case.
void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

// Ends with a line end, so a case can append an unfinished line and expect exactly this text back
// once that line is cut off.
const QByteArray kWhole =
    "[General]\nfqpl=5\n\n[shops]\n1\\group=\n1\\name=\xe5\xba\x97\xe9\x93\xba\n";

class SettingsFileCheckTest : public ::testing::TestWithParam<FileCase>
{
  protected:
    ScopedSettingsDirectory m_directory;
};

// A usable file must stay byte for byte as it was, with no copy beside it. Otherwise the original
// bytes must lie in one file set aside, whose path the message names, while the settings file
// holds the whole lines before the cut or is gone.
TEST_P(SettingsFileCheckTest, KeepsWhatCanBeReadAndSetsTheRestAside)
{
    const FileCase& c = GetParam();
    const QString path = settings_file_path();
    ASSERT_TRUE(write_file(path, c.bytes));

    const SettingsFileCheck check = check_settings_file();

    EXPECT_EQ(check.found, c.found);
    // Files set aside are recognised by the settings file's name followed by a dot and more text;
    // the settings file itself does not match.
    const QStringList aside = QFileInfo(path).absoluteDir().entryList(
        {QFileInfo(path).fileName() + QStringLiteral(".*")}, QDir::Files);
    if (c.found == SettingsFileCheck::Found::usable) {
        EXPECT_TRUE(aside.isEmpty());
        EXPECT_TRUE(check.told().isEmpty());
        EXPECT_EQ(read_file(path), c.bytes);
        return;
    }
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(QFileInfo(path).absoluteDir().filePath(aside[0]), check.kept_at);
    EXPECT_EQ(read_file(check.kept_at), c.bytes);
    EXPECT_TRUE(check.told().contains(check.kept_at));
    // Needed beside the comparison below, which cannot tell a missing file from an empty one.
    EXPECT_EQ(QFileInfo::exists(path), c.found == SettingsFileCheck::Found::cut);
    EXPECT_EQ(read_file(path), c.kept);
    // What is left is read without a fault.
    QSettings settings(path, QSettings::IniFormat);
    // QSettings may put off parsing parts of a file, so all keys are asked for before the status
    // is.
    settings.allKeys();
    EXPECT_EQ(settings.status(), QSettings::NoError);
}

using Found = SettingsFileCheck::Found;

// A missing last line end alone is no damage: "size=1" is usable, while "2\gro", which has no
// equals sign, is cut back to the lines before it. "garbage" has no whole line before it to keep,
// so it is unusable. The NUL case passes its length, 22, because the text would otherwise end at
// the NUL. The kept value of a usable case is not looked at.
INSTANTIATE_TEST_SUITE_P(
    EachFile, SettingsFileCheckTest,
    ::testing::Values(
        FileCase{"empty", "", Found::usable, ""}, FileCase{"whole", kWhole, Found::usable, ""},
        FileCase{"whole_with_crlf_and_a_comment", "; note\r\n[General]\r\nfqpl=5\r\n",
                 Found::usable, ""},
        FileCase{"last_value_without_its_line_end", kWhole + "size=1", Found::usable, ""},
        FileCase{"cut_inside_a_key", kWhole + "2\\gro", Found::cut, kWhole},
        FileCase{"cut_inside_a_character", kWhole + "2\\name\xe5\xba", Found::cut, kWhole},
        FileCase{"random_bytes", QByteArray::fromHex("8f3a00c1ff0a5b7e9d0a3d12ee0afe0a01") + kWhole,
                 Found::unusable, ""},
        FileCase{"a_line_qt_refuses", "[General]\nfqpl=5\nnot a setting\nx=1\n", Found::unusable,
                 ""},
        FileCase{"a_nul_byte", QByteArray("[General]\nfqpl=5\0\nx=1\n", 22), Found::unusable, ""},
        // Saved by an editor in the local code page: every other value still reads.
        FileCase{"a_value_not_in_utf8", "[General]\nname=\xb5\xea\xc6\xcc\nfqpl=5\n", Found::usable,
                 ""},
        FileCase{"one_unfinished_line", "garbage", Found::unusable, ""},
        FileCase{"larger_than_any_settings", QByteArray(17 * 1024 * 1024, 'a'), Found::unusable,
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A missing file, as on a first start, counts as usable, and the check must not create one.
TEST(SettingsFileCheck, FindsNothingWhereThereIsNoFile)
{
    ScopedSettingsDirectory directory;
    const SettingsFileCheck check = check_settings_file();
    EXPECT_EQ(check.found, Found::usable);
    EXPECT_FALSE(QFileInfo::exists(settings_file_path()));
}

struct ListCase
{
    const char* name;
    QByteArray shops; // the [shops] section's lines
    // Group first, then name; an empty group is a valid one.
    std::vector<ShopEntry> entries;
    QStringList told; // a fragment of each line told, in order
};

void PrintTo(const ListCase& c, std::ostream* out)
{
    *out << c.name;
}

class ShopListReadingTest : public ::testing::TestWithParam<ListCase>
{
  protected:
    ScopedSettingsDirectory m_directory;
};

// The number of messages is asserted before the loop, which uses the expected count to index the
// messages read.
TEST_P(ShopListReadingTest, ReadsEveryShopItCanAndTellsTheOthersByName)
{
    const ListCase& c = GetParam();
    ASSERT_TRUE(write_file(settings_file_path(), "[shops]\n" + c.shops));

    const ShopListReading reading = read_shop_list();

    EXPECT_EQ(reading.entries, c.entries);
    ASSERT_EQ(reading.unreadable.size(), c.told.size())
        << reading.unreadable.join('\n').toStdString();
    for (int i = 0; i < c.told.size(); ++i)
        EXPECT_TRUE(reading.unreadable[i].contains(c.told[i]))
            << reading.unreadable[i].toStdString();
}

// A wrong or missing size loses no entry: without it both shops are read, and size=3 with one shop
// present reports two as missing. An entry without a name takes its group as name, but one without
// a group is left out. When two entries share a group, the first one stays.
INSTANTIATE_TEST_SUITE_P(
    EachList, ShopListReadingTest,
    ::testing::Values(ListCase{"whole",
                               "1\\group=\n1\\name=A\n2\\group=shop2\n2\\name=B\nsize=2\n",
                               {{"", "A"}, {"shop2", "B"}},
                               {}},
                      ListCase{"without_its_size",
                               "1\\group=\n1\\name=A\n2\\group=shop2\n2\\name=B\n",
                               {{"", "A"}, {"shop2", "B"}},
                               {}},
                      ListCase{
                          "an_entry_without_a_name",
                          "1\\group=\n1\\name=A\n2\\group=shop5\nsize=2\n",
                          {{"", "A"}, {"shop5", "shop5"}},
                          {QStringLiteral("第 2 项（分组「shop5」）没有名称，以「shop5」列入")}},
                      ListCase{"an_entry_without_a_group",
                               "1\\group=\n1\\name=A\n2\\name=B\nsize=2\n",
                               {{"", "A"}},
                               {QStringLiteral("第 2 项「B」没有分组")}},
                      ListCase{"more_said_than_there_are",
                               "1\\group=\n1\\name=A\nsize=3\n",
                               {{"", "A"}},
                               {QStringLiteral("记有 3 家店铺，其中 2 家不在设置里")}},
                      ListCase{"a_group_that_would_be_a_path",
                               "1\\group=../../x\n1\\name=A\n2\\group=shop2\n2\\name=B\nsize=2\n",
                               {{"shop2", "B"}},
                               {QStringLiteral("「A」的分组「../../x」不是本软件所建的")}},
                      ListCase{"two_entries_of_one_group",
                               "1\\group=shop2\n1\\name=A\n2\\group=shop2\n2\\name=B\nsize=2\n",
                               {{"shop2", "A"}},
                               {QStringLiteral("「B」与前面的店铺同属分组「shop2」")}}),
    [](const auto& info) { return std::string(info.param.name); });

// New numbers go past the highest one seen and do not fill gaps: after shop7 and shop3 comes
// shop8, although shop4 is free. Finding shop4 later does not lower the count, so shop9 follows.
// The empty group carries no number and has no effect.
TEST(ShopGroups, AGroupFoundAgainIsNeverMadeForANewShop)
{
    ScopedSettingsDirectory directory;
    EXPECT_EQ(make_shop_group(), QStringLiteral("shop2"));
    keep_shop_groups_new({{"", "A"}, {"shop7", "B"}, {"shop3", "C"}});
    EXPECT_EQ(make_shop_group(), QStringLiteral("shop8"));
    keep_shop_groups_new({{"shop4", "D"}});
    EXPECT_EQ(make_shop_group(), QStringLiteral("shop9"));
}

} // namespace
