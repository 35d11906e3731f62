/*
 * Wraps Linux services in small functions that share no state of their own: the dynamic loader,
 * /proc/meminfo, the monotonic clock and process spawning. Failures come back as an empty string,
 * null, 0 or false rather than as exceptions. Opening a document is the one multi-step path: it
 * builds a list of programs, then spawns and polls them one by one until one is accepted.
 */
#include "platform/sys/system.h"

#include <cstdio>
#include <cstring>
#include <vector>
#include <string>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

std::string ModulePathOf(const void* address) {
    Dl_info info{};
    // dladdr signals failure with 0, and a std::string must not be built from a null name.
    if (dladdr(address, &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

std::string DirectoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // For "/x.so" the substr below would give an empty string instead of the root.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void* LoadDynamicLibrary(const std::string& path, std::string* error) {
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib && error) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* why = dlerror();
        *error = why ? why : "unknown error";
    }
    return lib;
}

void* LookupSymbol(void* library, const char* name) { return library ? dlsym(library, name) : nullptr; }

void FreeDynamicLibrary(void* library) {
    if (library) dlclose(library);
}

int MemoryLoadPercent() {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return 0;
    unsigned long long total = 0, available = 0, value = 0;
    char key[64];
    // The unit is not counted by fscanf, so lines without "kB" also give 2 and the scan goes on.
    while (std::fscanf(f, "%63s %llu kB", key, &value) == 2) {
        if (std::strcmp(key, "MemTotal:") == 0) total = value;
        if (std::strcmp(key, "MemAvailable:") == 0) available = value;
    }
    std::fclose(f);
    // Prevents division by zero and unsigned wrap-around; 16000 total with 4000 available gives
    // 75.
    if (total == 0 || available > total) return 0;
    return static_cast<int>((total - available) * 100 / total);
}

std::uint64_t TickCount64() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

std::uint32_t TickCount() { return static_cast<std::uint32_t>(TickCount64()); }

namespace {

// Runs `program path` (found on PATH; no shell parses either). True when it exits
// with 0, or is still running after `graceMs` (a browser that stays open).
bool RunOpener(const std::string& program, const std::string& path, int graceMs) {
    std::string prog = program, arg = path;
    char* argv[] = {prog.data(), arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
    for (int waited = 0;; waited += 20) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // A child killed by a signal counts as failed, as does a nonzero exit status.
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0) return false;
        if (waited >= graceMs) return true; // left running: reaped by nobody, as with any launched viewer
        timespec pause{0, 20 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

} // namespace

bool ShellOpen(const std::string& path) {
    std::vector<std::string> openers = {"xdg-open", "sensible-browser", "x-www-browser"};
    if (const char* browser = std::getenv("BROWSER")) {
        std::string list = browser;
        // Empty entries are skipped: "a::b" adds a and b.
        for (std::size_t start = 0; start <= list.size();) {
            std::size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) openers.push_back(list.substr(start, end - start));
            start = end + 1;
        }
    }
    for (const std::string& opener : openers)
        if (RunOpener(opener, path, 1500)) return true;
    return false;
}
