// The program started on settings that were damaged, in a process of its own: the file as it was
// is kept aside, the run log tells what was found once, the program starts on what it can read,
// and every shop whose login is kept is in its list again. And what the program keeps is its
// user's alone after a run: folders 0700, files 0600, also those an earlier version left open.

#include "simulator/simulated_marketplace.h"
#include "tests/app/probed_program.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <sys/stat.h>

namespace {

constexpr int kRunPatienceMs = 60000;

// The program's folders in the probe's home, which the probe names only in part.
struct ProgramFolders
{
    explicit ProgramFolders(const ProbedProgram& program)
        : data(QFileInfo(program.history_path()).absolutePath()),
          home(QDir::cleanPath(data + QStringLiteral("/../../.."))),
          config(home + QStringLiteral("/config/qinghe")),
          settings(config + QStringLiteral("/qinghe.ini"))
    {}

    QString data;
    QString home;
    QString config;
    QString settings;
};

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray read_file(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program, started and ended as its window opens; true when it ended by itself with 0.
bool run_once(ProbedProgram& program)
{
    return program.start(QStringLiteral("at-start")) && program.wait_for_end(kRunPatienceMs) &&
           program.process().exitStatus() == QProcess::NormalExit &&
           program.process().exitCode() == 0;
}

QStringList kept_aside(const ProgramFolders& folders)
{
    return QDir(folders.config).entryList({QStringLiteral("qinghe.ini.*")}, QDir::Files);
}

QStringList listed_shops(const ProgramFolders& folders)
{
    QSettings settings(folders.settings, QSettings::IniFormat);
    QStringList names;
    const int count = settings.beginReadArray(QStringLiteral("shops"));
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        names << settings.value(QStringLiteral("group")).toString() + QLatin1Char(':') +
                     settings.value(QStringLiteral("name")).toString();
    }
    settings.endArray();
    return names;
}

// Settings of three shops, the second and third logged in before (their profiles are kept),
// pointed at the marketplace.
QByteArray three_shops(const SimulatedMarketplace& marketplace, int stated_size = 3,
                       const QByteArray& more_entries = {})
{
    return QStringLiteral("[General]\ncookie_domain=127.0.0.1\nfqpl=1\n"
                          "seller_admin_url=%1/seller_admin.htm\ntraffic_service_base=%1\n\n"
                          "[shop2]\nfqpl=5\n\n[shop3]\nfqpl=7\n\n"
                          "[shops]\n1\\group=\n1\\name=店铺1\n2\\group=shop2\n2\\name=店铺A\n"
                          "3\\group=shop3\n3\\name=店铺B\n")
               .arg(QString::fromStdString(marketplace.base_url()))
               .toUtf8() +
           more_entries + "size=" + QByteArray::number(stated_size) + "\n";
}

QByteArray random_bytes()
{
    std::mt19937 generator(38);
    QByteArray bytes(4096, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

QByteArray cut_at(const QByteArray& text, const QByteArray& mark, int beyond)
{
    return text.left(text.indexOf(mark) + beyond);
}

struct DamageCase
{
    const char* name;
    QByteArray (*settings)(const SimulatedMarketplace&);
    const char* kept_as; // the kind of the copy kept aside; empty when none is
    bool on_defaults;    // the addresses of the file are gone
    QStringList shops;   // group:name, in the list's order afterwards
    QStringList told;    // each in the run log once, after two starts
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.name;
}

const DamageCase kDamageCases[] = {
    {"random_bytes",
     [](const SimulatedMarketplace&) { return random_bytes(); },
     "unusable",
     true,
     {QStringLiteral(":店铺1"), QStringLiteral("shop2:shop2"), QStringLiteral("shop3:shop3")},
     {QStringLiteral("设置文件无法读取，已改名为"),
      QStringLiteral("分组「shop2」的店铺，而它的登陆资料还在"),
      QStringLiteral("分组「shop3」的店铺，而它的登陆资料还在")}},
    {"cut_inside_an_entry",
     [](const SimulatedMarketplace& m) { return cut_at(three_shops(m), "3\\name", 3); },
     "cut",
     false,
     {QStringLiteral(":店铺1"), QStringLiteral("shop2:店铺A"), QStringLiteral("shop3:shop3")},
     {QStringLiteral("设置文件的最后一行不完整"),
      QStringLiteral("店铺列表第 3 项（分组「shop3」）没有名称，以「shop3」列入")}},
    {"cut_after_an_entry",
     [](const SimulatedMarketplace& m) { return cut_at(three_shops(m), "3\\group", 0); },
     "",
     false,
     {QStringLiteral(":店铺1"), QStringLiteral("shop2:店铺A"), QStringLiteral("shop3:shop3")},
     {QStringLiteral("分组「shop3」的店铺，而它的登陆资料还在")}},
    {"entries_missing_or_without_a_group",
     [](const SimulatedMarketplace& m) { return three_shops(m, 5, "4\\name=店铺C\n"); },
     "",
     false,
     {QStringLiteral(":店铺1"), QStringLiteral("shop2:店铺A"), QStringLiteral("shop3:店铺B")},
     {QStringLiteral("店铺列表第 4 项「店铺C」没有分组"),
      QStringLiteral("店铺列表记有 5 家店铺，其中 1 家不在设置里")}},
};

class DamagedSettingsTest : public ::testing::TestWithParam<DamageCase>
{
  protected:
    SimulatedMarketplace m_marketplace;
    ProbedProgram m_program{m_marketplace};
    ProgramFolders m_folders{m_program};
};

TEST_P(DamagedSettingsTest, AreKeptAsideAndToldOnceAndEveryLoginIsKept)
{
    const DamageCase& c = GetParam();
    const QByteArray damaged = c.settings(m_marketplace);
    ASSERT_TRUE(write_file(m_folders.settings, damaged));
    for (const char* group : {"shop2", "shop3"}) {
        const QString profile = m_folders.data + QStringLiteral("/browser-") + group;
        ASSERT_TRUE(QDir().mkpath(profile));
        ASSERT_TRUE(write_file(profile + QStringLiteral("/Cookies"), group));
    }

    ASSERT_TRUE(run_once(m_program)) << m_program.error_output().toStdString();
    const QStringList aside = kept_aside(m_folders);
    if (*c.kept_as == '\0') {
        EXPECT_TRUE(aside.isEmpty()) << aside.join(' ').toStdString();
    } else {
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(aside[0].startsWith(QStringLiteral("qinghe.ini.%1-").arg(c.kept_as)));
        EXPECT_EQ(read_file(QDir(m_folders.config).filePath(aside[0])), damaged);
    }
    EXPECT_EQ(listed_shops(m_folders), c.shops);
    const QSettings settings(m_folders.settings, QSettings::IniFormat);
    settings.allKeys(); // reads the file, and finds its faults
    EXPECT_EQ(settings.status(), QSettings::NoError);
    EXPECT_EQ(settings.contains(QStringLiteral("traffic_service_base")), !c.on_defaults);
    if (!c.on_defaults) {
        EXPECT_EQ(settings.value(QStringLiteral("shop2/fqpl")).toString(), QStringLiteral("5"));
    }

    // Told once: the next start finds nothing wrong.
    ASSERT_TRUE(run_once(m_program)) << m_program.error_output().toStdString();
    const QString log = m_program.run_logs();
    for (const QString& line : c.told)
        EXPECT_EQ(log.count(line), 1) << line.toStdString() << "\n" << log.toStdString();
    EXPECT_EQ(kept_aside(m_folders), aside);
    EXPECT_EQ(listed_shops(m_folders), c.shops);
    for (const char* group : {"shop2", "shop3"})
        EXPECT_EQ(read_file(m_folders.data + QStringLiteral("/browser-%1/Cookies").arg(group)),
                  group);
}

INSTANTIATE_TEST_SUITE_P(EachDamage, DamagedSettingsTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

mode_t mode_of(const QString& path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

void set_mode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

TEST(KeptFiles, AreTheUsersAloneAfterARunAndThoseLeftOpenAreMended)
{
    SimulatedMarketplace marketplace;
    ProbedProgram program(marketplace);
    const ProgramFolders folders(program);
    // As an earlier version left them: open to every user.
    const QString logs = folders.data + QStringLiteral("/logs");
    const QString old_log =
        logs + QStringLiteral("/qinghe-%1.log").arg(QDate::currentDate().toString(Qt::ISODate));
    const QString outside = folders.home + QStringLiteral("/outside.txt");
    ASSERT_TRUE(QDir().mkpath(logs));
    ASSERT_TRUE(write_file(old_log, "earlier\n"));
    ASSERT_TRUE(write_file(outside, "not the program's\n"));
    ASSERT_TRUE(QFile::link(outside, folders.data + QStringLiteral("/link")));
    for (const QString& folder : {folders.home + QStringLiteral("/config"), folders.config,
                                  folders.data, QFileInfo(folders.data).absolutePath(), logs})
        set_mode(folder, 0755);
    for (const QString& file : {folders.settings, old_log, outside})
        set_mode(file, 0644);

    ASSERT_TRUE(run_once(program)) << program.error_output().toStdString();

    const struct
    {
        QString path;
        mode_t mode;
    } expected[] = {
        {folders.config, 0700},
        {folders.settings, 0600},
        {QFileInfo(folders.data).absolutePath(), 0700},
        {folders.data, 0700},
        {program.history_path(), 0600},
        {logs, 0700},
        {old_log, 0600},
        // Not the program's: left as they are, and a link is not followed.
        {folders.home + QStringLiteral("/config"), 0755},
        {outside, 0644},
    };
    for (const auto& e : expected)
        EXPECT_EQ(mode_of(e.path), e.mode) << e.path.toStdString();
    EXPECT_TRUE(read_file(old_log).startsWith("earlier\n"));
    // Whatever else it made in its folders, nothing is open to others.
    for (const QString& folder : {folders.config, folders.data}) {
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!QFileInfo(path).isSymLink()) {
                EXPECT_EQ(mode_of(path) & 077, 0u) << path.toStdString();
            }
        }
    }
}

} // namespace
