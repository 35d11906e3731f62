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
/// Milliseconds since an arbitrary fixed point, monotonic.
std::uint32_t TickCount();

/// Opens a document with the desktop's default handler (xdg-open), without a shell.
/// Returns false when the handler could not be started.
bool ShellOpen(const std::string& path);
