#include "browser/login_browser_location.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr const char* kBrowserName = "msedge.exe";
constexpr const char* kProgramEnding = ".exe";
constexpr char kPathSeparator = ';';
#else
constexpr const char* kBrowserName = "chromium";
constexpr const char* kProgramEnding = "";
constexpr char kPathSeparator = ':';
#endif

std::string utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path from_utf8(const std::string& text)
{
    return fs::path(std::u8string(text.begin(), text.end()));
}

// A temporary folder of files that stand in for browsers.
class FakeBrowsers
{
  public:
    FakeBrowsers()
        : root_(fs::temp_directory_path() /
                ("login-browser-location-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + '-' +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~FakeBrowsers() { fs::remove_all(root_); }

    const fs::path& root() const { return root_; }

    // A file at `relative`, executable when `executable`.
    std::string file(const std::string& relative, bool executable)
    {
        const fs::path path = root_ / from_utf8(relative);
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "#!/bin/sh\nexit 0\n";
        fs::permissions(path, executable ? fs::perms::owner_all
                                         : fs::perms::owner_read | fs::perms::owner_write);
        return utf8(path);
    }
    std::string folder(const std::string& relative)
    {
        const fs::path path = root_ / from_utf8(relative);
        fs::create_directories(path);
        return utf8(path);
    }

  private:
    fs::path root_;
};

TEST(LoginBrowserLocation, ASettingThatNamesAProgramComesFirstOtherwiseThePathThenThePlaces)
{
    FakeBrowsers files;
    const std::string configured = files.file(std::string("配置/browser") + kProgramEnding, true);
    const std::string not_executable = files.file("plain/browser", false);
    const std::string on_path = files.file(std::string("bin/") + kBrowserName, true);
    const std::string bin = files.folder("bin");
    const std::string empty_bin = files.folder("empty");
    const std::string place = files.file(std::string("opt/chrome/chrome") + kProgramEnding, true);
    const std::string missing = files.folder("nothing") + "/chrome";
    const std::string path_value = empty_bin + kPathSeparator + bin;
    const struct
    {
        const char* name;
        std::string configured;
        std::string path_value;
        std::vector<std::string> places;
        std::optional<std::string> found;
    } rows[] = {
        {"the configured program", configured, path_value, {place}, configured},
        {"configured but missing: the PATH",
         files.folder("x") + "/none",
         path_value,
         {place},
         on_path},
        {"configured but not executable: the PATH", not_executable, path_value, {place}, on_path},
        {"configured relative: the PATH",
         "bin/" + std::string(kBrowserName),
         path_value,
         {place},
         on_path},
        {"configured is a folder: the PATH", bin, path_value, {place}, on_path},
        {"nothing configured: the PATH", "", path_value, {place}, on_path},
        {"not on the PATH: the first place found", "", empty_bin, {missing, place}, place},
        {"a relative PATH folder does not count", "", "bin", {}, std::nullopt},
        {"empty PATH and no places", "", "", {}, std::nullopt},
        {"empty PATH and places missing", "", "", {missing}, std::nullopt},
    };
    // Relative paths would find the fakes from here: the search must not take them.
    const fs::path previous = fs::current_path();
    fs::current_path(files.root());
    for (const auto& row : rows) {
        EXPECT_EQ(find_login_browser(row.configured, row.path_value, row.places), row.found)
            << row.name;
    }
    fs::current_path(previous);
}

TEST(LoginBrowserLocation, TheNoBrowserTextNamesBothBrowsersAndWhereToGetThem)
{
    const std::string text = kNoLoginBrowserText;
    EXPECT_TRUE(text.starts_with("未找到可用的浏览器（Edge 或 Chrome）"));
    EXPECT_NE(text.find("请安装"), std::string::npos);
#ifndef _WIN32
    EXPECT_NE(text.find("chromium"), std::string::npos);
#endif
}

} // namespace
