#include "shop/error_report.h"

#include "shop/shop_settings.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

bool write_into(const std::string& directory, const std::string& text, bool create)
{
    if (directory.empty())
        return false;
    const std::filesystem::path folder(directory);
    if (create) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
    std::ofstream file(folder / kErrorReportName, std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    return !file.fail();
}

} // namespace

void write_error_report(const std::string& text)
{
    const ShopSettings settings = shop_settings();
    if (!write_into(settings.program_directory, text, false))
        write_into(settings.user_data_directory, text, true);
}
