#include "session/cookie_file.h"
#include "session/private_file.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;
namespace fs = std::filesystem;

const Clock::time_point kNow = Clock::time_point(std::chrono::hours(400000));

class CookieFile : public ::testing::Test
{
  protected:
    CookieFile()
    {
        static std::atomic<int> counter{0};
        m_directory =
            fs::temp_directory_path() /
            ("qinghe-cookie-file-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(m_directory);
        fs::create_directories(m_directory);
    }
    ~CookieFile() override { fs::remove_all(m_directory); }

    const fs::path& directory() const { return m_directory; }

    static void write_text(const fs::path& path, const std::string& text)
    {
        std::ofstream file(path, std::ios::binary);
        file << text;
    }

#ifndef _WIN32
    static mode_t mode_of(const fs::path& path)
    {
        struct stat status
        {
        };
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    }
#endif

  private:
    fs::path m_directory;
};

StoredCookie lasting(std::string name, std::string value)
{
    StoredCookie cookie;
    cookie.name = std::move(name);
    cookie.value = std::move(value);
    cookie.domain = ".example.com";
    cookie.expires = kNow + 1h;
    return cookie;
}

std::vector<StoredCookie> awkward_cookies()
{
    std::vector<StoredCookie> cookies = {
        lasting("tab", "a\tb"),        lasting("lines", "a\nb\r\nc"),
        lasting("percent", "100%25%"), lasting("utf8", "青禾:小青"),
        lasting("empty", ""),          lasting("marks", " ;=\",\\/+?&#~_ "),
        lasting("名字", "x"),
    };
    cookies[1].secure = true;
    cookies[2].http_only = true;
    cookies[3].secure = true;
    cookies[3].http_only = true;
    cookies[4].domain = "shop.example.com";
    cookies[4].path = "/a b/\tc";
    cookies[5].expires = Clock::time_point(std::chrono::seconds(1439999999)) + 400 * 24h;
    return cookies;
}

TEST_F(CookieFile, GivesBackWhatItKeptByteForByte)
{
    const fs::path path = directory() / "kept" / "cookies";
    const std::vector<StoredCookie> cookies = awkward_cookies();
    ASSERT_TRUE(save_cookie_file(path, cookies));
    EXPECT_EQ(load_cookie_file(path, kNow), cookies);
    // Saved again, the new set replaces the old one whole.
    ASSERT_TRUE(save_cookie_file(path, {cookies[3]}));
    EXPECT_EQ(load_cookie_file(path, kNow), std::vector<StoredCookie>{cookies[3]});
    ASSERT_TRUE(save_cookie_file(path, {}));
    EXPECT_TRUE(load_cookie_file(path, kNow).empty());
}

// On Windows the user's own folders are private already: the program only creates them.
#ifndef _WIN32
TEST_F(CookieFile, IsTheUsersAloneInAFolderOfTheUsersAlone)
{
    const fs::path created = directory() / "new" / "deeper";
    ASSERT_TRUE(save_cookie_file(created / "cookies", awkward_cookies()));
    EXPECT_EQ(mode_of(created / "cookies"), 0600u);
    EXPECT_EQ(mode_of(created), 0700u);
    EXPECT_EQ(mode_of(directory() / "new"), 0700u);

    const fs::path loose = directory() / "loose";
    fs::create_directory(loose);
    ::chmod(loose.c_str(), 0755);
    write_text(loose / "cookies", "qinghe cookies 1\n");
    ::chmod((loose / "cookies").c_str(), 0644);
    ASSERT_TRUE(save_cookie_file(loose / "cookies", awkward_cookies()));
    EXPECT_EQ(mode_of(loose), 0700u);
    EXPECT_EQ(mode_of(loose / "cookies"), 0600u);
}
#endif

TEST_F(CookieFile, LeavesOutExpiredAndSessionCookies)
{
    StoredCookie expired = lasting("expired", "1");
    expired.expires = kNow;
    StoredCookie session = lasting("session", "2");
    session.expires.reset();
    const StoredCookie kept = lasting("kept", "3");
    const fs::path path = directory() / "cookies";
    ASSERT_TRUE(save_cookie_file(path, {expired, session, kept}));
    EXPECT_EQ(load_cookie_file(path, kNow), std::vector<StoredCookie>{kept});
    EXPECT_TRUE(load_cookie_file(path, kNow + 1h).empty());
}

TEST_F(CookieFile, PassesOverADamagedLineOnly)
{
    const std::string good_a = "a\t1\t.example.com\t%2F\t\t1440003600\n";
    const std::string good_b = "b\t2\texample.com\t%2F\tsh\t1440003600\n";
    const char* const damaged[] = {
        "c\t3\t.example.com\t%2F\t\n",                    // a field missing
        "c\t3\t.example.com\t%2F\t\t1440003600\textra\n", // one too many
        "c\t%G3\t.example.com\t%2F\t\t1440003600\n",      // not an escape
        "c\t3%\t.example.com\t%2F\t\t1440003600\n",       // an escape cut short
        "c\t3 4\t.example.com\t%2F\t\t1440003600\n",      // a byte the file never holds raw
        "c\t3\t.example.com\t%2F\tx\t1440003600\n",       // an unknown flag
        "c\t3\t.example.com\t%2F\t\t14400036OO\n",        // not a number
        "c\t3\t.example.com\t%2F\t\t-1\n",
        "\t3\t.example.com\t%2F\t\t1440003600\n",   // no name
        "c\t3\t\t%2F\t\t1440003600\n",              // no domain
        "c\t3\t.example.com\tpath\t\t1440003600\n", // a path that is none
        "\n",
    };
    for (const char* line : damaged) {
        const fs::path path = directory() / "cookies";
        write_text(path, "qinghe cookies 1\n" + good_a + line + good_b);
        const auto cookies = load_cookie_file(path, kNow);
        ASSERT_EQ(cookies.size(), 2u) << line;
        EXPECT_EQ(cookies[0].name, "a");
        EXPECT_EQ(cookies[1].name, "b");
        EXPECT_TRUE(cookies[1].secure && cookies[1].http_only);
    }
}

TEST_F(CookieFile, GivesNothingForAMissingForeignOrCutFile)
{
    const fs::path path = directory() / "cookies";
    EXPECT_TRUE(load_cookie_file(path, kNow).empty());
    write_text(path, "qinghe cookies 2\na\t1\t.example.com\t%2F\t\t1440003600\n");
    EXPECT_TRUE(load_cookie_file(path, kNow).empty());
    write_text(path, "a\t1\t.example.com\t%2F\t\t1440003600\n");
    EXPECT_TRUE(load_cookie_file(path, kNow).empty());
    // A last line without its line break was cut short by an ending mid-write.
    write_text(path, "qinghe cookies 1\na\t1\t.example.com\t%2F\t\t1440003600\nb\t2\t.exa");
    const auto cookies = load_cookie_file(path, kNow);
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].name, "a");
}

TEST_F(CookieFile, AnEndingBeforeTheRenameLeavesTheOldFile)
{
    const fs::path path = directory() / "cookies";
    const std::vector<StoredCookie> old_cookies = {lasting("old", "1")};
    ASSERT_TRUE(save_cookie_file(path, old_cookies));
    // What a kill between writing the new file and renaming it leaves beside the old one.
    write_text(pending_file_of(path),
               "qinghe cookies 1\nnew\t2\t.example.com\t%2F\t\t1440003600\n");
    EXPECT_EQ(load_cookie_file(path, kNow), old_cookies);
    // The next save writes over the leftover and replaces the file.
    const std::vector<StoredCookie> new_cookies = {lasting("new", "3")};
    ASSERT_TRUE(save_cookie_file(path, new_cookies));
    EXPECT_EQ(load_cookie_file(path, kNow), new_cookies);
    EXPECT_FALSE(fs::exists(pending_file_of(path)));
}

TEST_F(CookieFile, ASaveThatFailsLeavesTheOldFile)
{
    const fs::path path = directory() / "cookies";
    const std::vector<StoredCookie> old_cookies = {lasting("old", "1")};
    ASSERT_TRUE(save_cookie_file(path, old_cookies));
    // The new file cannot be written where a folder stands in its place.
    fs::create_directory(pending_file_of(path));
    EXPECT_FALSE(save_cookie_file(path, {lasting("new", "2")}));
    EXPECT_EQ(load_cookie_file(path, kNow), old_cookies);
    // Nor can a folder be made where a file stands.
    EXPECT_FALSE(save_cookie_file(path / "cookies", old_cookies));
}

} // namespace
