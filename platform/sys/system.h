#pragma once
// Small operating-system services: module paths, dynamic loading, memory load,
// tick count and opening documents with the desktop's handler.
#include <cstdint>
#include <string>

/// Full path of the shared object (or executable) that contains `address`; empty if unknown.
std::string ModulePathOf(const void* address);
/// Folder part of a path ("/a/b/c.so" -> "/a/b"); "." for a bare name.
std::string DirectoryOf(const std::string& path);

/// Loads a shared library; nullptr on failure, with the reason in `error` when given.
void* LoadDynamicLibrary(const std::string& path, std::string* error = nullptr);
void* LookupSymbol(void* library, const char* name);
void FreeDynamicLibrary(void* library);

/// Percentage (0..100) of physical memory in use, like the system's memory-load figure.
int MemoryLoadPercent();
/// Milliseconds since an arbitrary fixed point, monotonic; wraps after 49.7 days.
std::uint32_t TickCount();
/// The same clock in 64 bits, which never wraps: for ordering by time over long sessions.
std::uint64_t TickCount64();

/// Opens a document with the desktop's default handler, without a shell: xdg-open, then
/// sensible-browser, x-www-browser and each program named in $BROWSER (colon-separated),
/// until one starts and does not fail within a moment. False when none worked.
bool ShellOpen(const std::string& path);
