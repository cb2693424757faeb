#include "shop/error_report.h"

#include "shop/local_literal.h"
#include "shop/shop_settings.h"
#include "text/code_units.h"

#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace {

// A junk reply of many megabytes would otherwise land next to the executable.
constexpr std::size_t kReportLimit = 64 * 1024;

// The report's text: the reply, or its first bytes and a line that says the rest was left out.
std::string report_text(const std::string& text)
{
    if (text.size() <= kReportLimit)
        return text;
    // Cut between characters, never inside a double-byte one.
    std::size_t kept = 0;
    while (kept + gbk_char_length(text, kept) <= kReportLimit)
        kept += gbk_char_length(text, kept);
    static const std::string cut_line = local_literal(kReportCutLine);
    return text.substr(0, kept) + "\r\n" + cut_line;
}

// The folders and the report's name are UTF-8, which a path made from a narrow string would read
// in the system's ANSI code page on Windows.
std::filesystem::path utf8_path(std::string_view text)
{
    return std::u8string(text.begin(), text.end());
}

bool write_into(const std::string& directory, const std::string& text, bool create)
{
    if (directory.empty())
        return false;
    const std::filesystem::path folder = utf8_path(directory);
    if (create) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    std::ofstream file(folder / utf8_path(kErrorReportName), std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    return !file.fail();
}

} // namespace

void write_error_report(const ShopSettings& settings, const std::string& reply)
{
    const std::string text = report_text(reply);
    if (!write_into(settings.program_directory, text, false))
        write_into(settings.user_data_directory, text, true);
}
