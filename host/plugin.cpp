/*
 * Finds the plug-in library relative to the running executable, loads it and looks up its exports
 * once, at construction. The entry point is required; the other symbols are optional and stay null
 * when absent, which the class's methods test or pass on.
 */
#include "host/plugin.h"

#include <climits>
#include <unistd.h>

#include "host/host_error.h"
#include "platform/host/property_list.h"
#include "platform/sys/system.h"

std::string ExecutableFolder() {
    char path[PATH_MAX];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = 0;
    return DirectoryOf(path);
}

std::string PluginFolder() {
    const std::string here = ExecutableFolder();
    const std::string installed = here + "/../lib/vitrelle";
    // The installed folder needs both tests to pass; with no library in either place, a load error
    // names the program's own folder.
    if (::access((here + "/libvitrellefx.so").c_str(), F_OK) != 0 &&
        ::access((installed + "/libvitrellefx.so").c_str(), F_OK) == 0)
        return installed;
    return here;
}

TPlugin::TPlugin(const std::string& path)
    : LibraryPath(path.empty() ? PluginFolder() + "/libvitrellefx.so" : path) {
    std::string why;
    Library = LoadDynamicLibrary(LibraryPath, &why);
    if (!Library) Failure("cannot load the plug-in '" + LibraryPath + "': " + why);
    Entry = reinterpret_cast<TFilterEntry>(LookupSymbol(Library, "xFilter"));
    if (!Entry) {
        // A throwing constructor never reaches the destructor, so the library is released by hand.
        FreeDynamicLibrary(Library);
        Failure("the plug-in '" + LibraryPath + "' has no entry point xFilter");
    }
    ThreadsEntry = reinterpret_cast<TRenderThreadsEntry>(LookupSymbol(Library, kRenderThreadsSymbol));
    FramesAtOnceEntry = reinterpret_cast<TFramesAtOnceEntry>(LookupSymbol(Library, kFramesAtOnceSymbol));
    ListBytes = static_cast<const std::uint8_t*>(LookupSymbol(Library, kPropertyListSymbol));
    const auto* size = static_cast<const std::int32_t*>(LookupSymbol(Library, kPropertyListSizeSymbol));
    ListSize = ListBytes && size && *size > 0 ? std::size_t(*size) : 0;
    // Points into the loaded library, so it is valid only while this object lives.
    Outcome = static_cast<const std::int32_t*>(LookupSymbol(Library, kSetupOutcomeSymbol));
}

TPlugin::~TPlugin() {
    FreeDynamicLibrary(Library);
}
