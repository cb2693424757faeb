#include "tests/browser/peer_program.h"

#ifdef _WIN32
#include "browser/windows_text.h"

#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

std::string peer_program()
{
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::string path = to_utf8(std::wstring(self, length));
    return path.substr(0, path.find_last_of("\\/") + 1) + "pipe_peer.exe";
#else
    char self[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, length > 0 ? static_cast<std::size_t>(length) : 0);
    return path.substr(0, path.rfind('/') + 1) + "pipe_peer";
#endif
}
