#include "host/interrupt.h"

#include <atomic>
#include <csignal>
#include <string>

#ifdef _WIN32
#include <io.h>

#include "host/windows_api.h"
#else
#include <unistd.h>
#endif

namespace quillon_host {

namespace {

// The handler only calls what is safe in a signal handler (unlink, write,
// _exit) and builds no text: the path and the line it writes are made
// beforehand, and swapped only while the handler is told to leave them
// alone.  On Windows the C runtime runs the handler on a thread of its own.
std::atomic<bool> g_armed{false};
std::string g_path;
std::string g_removed;  // "; removed PATH\n"
bool g_on_terminal = false;

static_assert(std::atomic<bool>::is_always_lock_free, "the handler reads it");

void WriteError(const char* text, std::size_t length) {
#ifdef _WIN32
    (void)_write(2, text, static_cast<unsigned>(length));
#else
    (void)!write(2, text, length);
#endif
}

void WriteError(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0') ++length;
    WriteError(text, length);
}

void DeleteFileNow(const char* path) {
#ifdef _WIN32
    // The output is opened with FILE_SHARE_DELETE, so this works while the
    // main thread still has it open: the name goes now, the file with the
    // process's last handle.
    DeleteFileA(path);
#else
    unlink(path);
#endif
}

extern "C" void OnInterrupt(int signal_number) {
    const bool armed = g_armed.load();
    if (armed) {
        DeleteFileNow(g_path.c_str());
    }
    // On a terminal the cursor stands after "^C" or a progress line.
    WriteError(g_on_terminal ? "\nami_host: interrupted by signal "
                             : "ami_host: interrupted by signal ");
    // The signal's number, written from the last digit backwards.
    char number[12];
    char* first = number + sizeof number;
    int n = signal_number > 0 ? signal_number : 0;
    do {
        *--first = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    WriteError(first, static_cast<std::size_t>(number + sizeof number - first));
    WriteError(armed ? g_removed.c_str() : "\n");
    _exit(128 + signal_number);
}

}  // namespace

void InstallInterruptHandlers() {
#ifdef _WIN32
    g_on_terminal = _isatty(2) != 0;
#else
    g_on_terminal = isatty(2) != 0;
#endif
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

void RemoveOnInterrupt(const std::string& path) {
    g_armed.store(false);
    if (path.empty()) {
        return;
    }
    g_path = path;
    g_removed = "; removed " + path + "\n";
    g_armed.store(true);
}

}  // namespace quillon_host
