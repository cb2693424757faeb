#include "browser/windows_command_line.h"

#include <gtest/gtest.h>

namespace {

// The quoting that CommandLineToArgvW reads back; the peer test checks the round trip on Windows.
TEST(WindowsCommandLine, QuotesEachArgumentAsTheCRuntimeSplitsIt)
{
    const struct
    {
        std::string argument;
        std::string quoted;
    } cases[] = {
        {"plain", "plain"},
        {"", R"("")"},
        {"with blank", R"("with blank")"},
        {"tab\there", "\"tab\there\""},
        {R"(quote"inside)", R"("quote\"inside")"},
        {R"(a\b)", R"(a\b)"},
        {R"(trailing\ blank\)", R"("trailing\ blank\\")"},
        {R"(back\"slash)", R"("back\\\"slash")"},
        {R"(two\\"x)", R"("two\\\\\"x")"},
        {"青禾 助手", "\"青禾 助手\""},
        {"--user-data-dir=C:\\Users\\a b\\", R"("--user-data-dir=C:\Users\a b\\")"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(windows_command_line("C:\\Program Files\\b.exe", {row.argument}),
                  "\"C:\\Program Files\\b.exe\" " + row.quoted)
            << row.argument;
    }
    EXPECT_EQ(windows_command_line("b.exe", {}), R"("b.exe")");
    EXPECT_EQ(windows_command_line("b.exe", {"x", "y z"}), R"("b.exe" x "y z")");
}

} // namespace
