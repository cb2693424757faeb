// Speaks the DevTools pipe as a Chromium-family browser does: reads NUL-ended messages from its
// fd 3 (Windows: the read handle that --remote-debugging-io-pipes names) and writes its replies
// to fd 4 (the write handle), each ended by a NUL. A message's "method" picks the reply, always
// with the message's "id":
//   Browser.close   a reply, then the peer exits
//   Peer.args       the peer's arguments, as it received them
//   Peer.pieces     a reply of several megabytes, written in small pieces
//   Peer.pair       two replies in one write
//   Peer.huge       an endless message (larger than any reader takes); refused, the peer waits
//   Peer.exit       no reply: the peer exits at once, as a crash would
//   Peer.deaf       no reply: the peer stops reading and waits
//   Peer.spawn      starts a copy of itself that waits forever, and replies with its process id
//   Peer.descriptors (Linux) the open descriptors and what 0 to 2 are
//   anything else   the message itself, as "echo"
// With the argument --linger it only waits, holding nothing of the pipe.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>
#else
#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
HANDLE reads = INVALID_HANDLE_VALUE;
HANDLE writes = INVALID_HANDLE_VALUE;

long read_some(char* buffer, unsigned long size)
{
    DWORD count = 0;
    return ReadFile(reads, buffer, size, &count, nullptr) ? static_cast<long>(count) : -1;
}

bool write_all(std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD count = 0;
        if (!WriteFile(writes, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr))
            return false;
        bytes.remove_prefix(count);
    }
    return true;
}

void wait_forever()
{
    Sleep(INFINITE);
}

std::string spawn_lingering_copy()
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(self) + L"\" --linger";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &created))
        return "0";
    CloseHandle(created.hThread);
    CloseHandle(created.hProcess);
    return std::to_string(created.dwProcessId);
}

// The arguments as the wide command line gives them, in UTF-8 (the narrow argv would go through
// the local code page).
std::vector<std::string> program_arguments(int, char**)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        std::string argument(static_cast<std::size_t>(size), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, argument.data(), size, nullptr, nullptr);
        argument.pop_back();
        arguments.push_back(std::move(argument));
    }
    LocalFree(wide);
    return arguments;
}

bool take_pipes(const std::vector<std::string>& arguments)
{
    const std::string prefix = "--remote-debugging-io-pipes=";
    for (const std::string& argument : arguments) {
        if (argument.rfind(prefix, 0) == 0) {
            const std::string value = argument.substr(prefix.size());
            const std::size_t comma = value.find(',');
            reads = reinterpret_cast<HANDLE>(std::strtoull(value.c_str(), nullptr, 10));
            writes =
                reinterpret_cast<HANDLE>(std::strtoull(value.c_str() + comma + 1, nullptr, 10));
            return true;
        }
    }
    return false;
}
#else
long read_some(char* buffer, unsigned long size)
{
    return static_cast<long>(read(3, buffer, size));
}

bool write_all(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = write(4, bytes.data(), bytes.size());
        if (count <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

void wait_forever()
{
    for (;;)
        pause();
}

std::string spawn_lingering_copy()
{
    const pid_t child = fork();
    if (child == 0) {
        close(3);
        close(4);
        wait_forever();
    }
    return std::to_string(child);
}

std::vector<std::string> program_arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv + 1, argv + argc);
}

bool take_pipes(const std::vector<std::string>&)
{
    return true;
}

std::string descriptors()
{
    std::string open = "[";
    DIR* folder = opendir("/proc/self/fd");
    const int own = dirfd(folder);
    while (const dirent* entry = readdir(folder)) {
        if (entry->d_name[0] == '.' || std::atoi(entry->d_name) == own)
            continue;
        open += (open.size() > 1 ? "," : "") + std::string(entry->d_name);
    }
    closedir(folder);
    std::string standard = "[";
    for (int fd = 0; fd <= 2; ++fd) {
        char target[256] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        readlink(link.c_str(), target, sizeof target - 1);
        standard += std::string(fd > 0 ? "," : "") + '"' + target + '"';
    }
    return "\"open\":" + open + "],\"standard\":" + standard + "]";
}
#endif

std::string json_string(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            quoted += escape;
            continue;
        }
        quoted += c;
    }
    return quoted + '"';
}

// The text after `"key":` up to the next `,` or `}`, quotes taken off.
std::string field(const std::string& message, const std::string& key)
{
    const std::size_t at = message.find('"' + key + "\":");
    if (at == std::string::npos)
        return "";
    std::size_t start = at + key.size() + 3;
    std::size_t end = message.find_first_of(",}", start);
    if (message[start] == '"')
        end = message.find('"', ++start);
    return message.substr(start, end - start);
}

bool reply(const std::string& id, const std::string& body)
{
    return write_all("{\"id\":" + id + "," + body + "}" + std::string(1, '\0'));
}

// False once the peer should stop.
bool answer(const std::string& message, const std::vector<std::string>& arguments)
{
    const std::string id = field(message, "id");
    const std::string method = field(message, "method");
    if (method == "Browser.close") {
        reply(id, "\"result\":{}");
        return false;
    }
    if (method == "Peer.args") {
        std::string list;
        for (const std::string& argument : arguments)
            list += (list.empty() ? "" : ",") + json_string(argument);
        return reply(id, "\"args\":[" + list + "]");
    }
    if (method == "Peer.pieces") {
        const std::string whole = "{\"id\":" + id + ",\"result\":\"" +
                                  std::string(3 * 1024 * 1024 + 7, 'p') + "\"}" +
                                  std::string(1, '\0');
        for (std::size_t at = 0; at < whole.size(); at += 997) {
            if (!write_all(std::string_view(whole).substr(at, 997)))
                return false;
        }
        return true;
    }
    if (method == "Peer.pair") {
        const std::string nul(1, '\0');
        return write_all("{\"id\":" + id + ",\"first\":true}" + nul + "{\"id\":" + id +
                         ",\"second\":true}" + nul);
    }
    if (method == "Peer.huge") {
        // A browser gone wrong: it keeps running once its replies are refused.
        const std::string block(1024 * 1024, 'h');
        for (int i = 0; i < 65; ++i) {
            if (!write_all(block))
                wait_forever();
        }
        return true;
    }
    if (method == "Peer.exit")
        std::_Exit(3);
    if (method == "Peer.deaf")
        wait_forever();
    if (method == "Peer.spawn")
        return reply(id, "\"pid\":" + spawn_lingering_copy());
#ifndef _WIN32
    if (method == "Peer.descriptors")
        return reply(id, descriptors());
#endif
    return reply(id, "\"echo\":" + message);
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments = program_arguments(argc, argv);
    if (arguments.size() == 1 && arguments.front() == "--linger")
        wait_forever();
    if (!take_pipes(arguments))
        return 2;
#ifndef _WIN32
    // A refused write fails instead of ending the peer.
    signal(SIGPIPE, SIG_IGN);
#endif
    std::string partial;
    std::vector<char> buffer(4096);
    for (;;) {
        const long count = read_some(buffer.data(), static_cast<unsigned long>(buffer.size()));
        if (count <= 0)
            return 0;
        partial.append(buffer.data(), static_cast<std::size_t>(count));
        for (std::size_t end; (end = partial.find('\0')) != std::string::npos;) {
            const std::string message = partial.substr(0, end);
            partial.erase(0, end + 1);
            if (!answer(message, arguments))
                return 0;
        }
    }
}
