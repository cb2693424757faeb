#include "browser/login_browser_location.h"
#include "browser/login_browser_system.h"
#include "browser/windows_text.h"

#include <windows.h>

namespace {

// The App Paths entry the browser's installer writes: the path of its program, maybe quoted.
std::optional<std::string> app_path(HKEY root, const wchar_t* program)
{
    const std::wstring key =
        std::wstring(L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\") + program;
    DWORD bytes = 0;
    if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr,
                     nullptr, &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ, nullptr,
                     value.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    value.resize(bytes / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0')
        value.pop_back();
    if (value.size() >= 2 && value.front() == L'"' && value.back() == L'"')
        value = value.substr(1, value.size() - 2);
    return to_utf8(value);
}

std::optional<std::string> environment_value(const wchar_t* name)
{
    const DWORD length = GetEnvironmentVariableW(name, nullptr, 0);
    if (length == 0)
        return std::nullopt;
    std::wstring value(length, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), length));
    return to_utf8(value);
}

// Edge before Chrome: every Windows 10 and 11 has Edge, kept up to date by Windows itself.
std::vector<std::string> install_places()
{
    std::vector<std::string> places;
    for (const wchar_t* program : {L"msedge.exe", L"chrome.exe"}) {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            if (std::optional<std::string> path = app_path(root, program))
                places.push_back(std::move(*path));
        }
    }
    const char* programs[] = {"\\Microsoft\\Edge\\Application\\msedge.exe",
                              "\\Google\\Chrome\\Application\\chrome.exe"};
    for (const char* program : programs) {
        for (const wchar_t* folder :
             {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"LOCALAPPDATA"}) {
            if (std::optional<std::string> root = environment_value(folder))
                places.push_back(*root + program);
        }
    }
    return places;
}

} // namespace

const std::vector<std::string>& login_browser_names()
{
    static const std::vector<std::string> names = {"msedge.exe", "chrome.exe"};
    return names;
}

char path_list_separator()
{
    return ';';
}

bool is_absolute_path(const std::string& path)
{
    // A drive's root ("C:\" or "C:/") or a share ("\\server\").
    const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    return drive || path.starts_with("\\\\");
}

// A program file: Windows starts only what its name says is one.
bool is_executable_file(const std::string& path)
{
    const bool program_name =
        path.size() > 4 && CompareStringOrdinal(to_wide(path.substr(path.size() - 4)).c_str(), -1,
                                                L".exe", -1, TRUE) == CSTR_EQUAL;
    const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
    return program_name && attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<std::string> find_login_browser(const std::string& configured)
{
    return find_login_browser(configured, environment_value(L"PATH").value_or(""),
                              install_places());
}
