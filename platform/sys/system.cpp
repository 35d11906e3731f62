#include "platform/sys/system.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

std::string ModulePathOf(const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

std::string DirectoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void* LoadDynamicLibrary(const std::string& path, std::string* error) {
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib && error) {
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
    while (std::fscanf(f, "%63s %llu kB", key, &value) == 2) {
        if (std::strcmp(key, "MemTotal:") == 0) total = value;
        if (std::strcmp(key, "MemAvailable:") == 0) available = value;
    }
    std::fclose(f);
    if (total == 0 || available > total) return 0;
    return static_cast<int>((total - available) * 100 / total);
}

std::uint32_t TickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

bool ShellOpen(const std::string& path) {
    // The path goes to xdg-open as one argument: no shell ever parses it.
    char prog[] = "xdg-open";
    std::string arg = path;
    char* argv[] = {prog, arg.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, WNOHANG);
    return true;
}
