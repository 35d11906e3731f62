#pragma once
// The filter plug-in as the host loads it: libvitrellefx.so from the
// program's own folder, its entry point and its property list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/host/selectors.h"

/// Folder of the running executable.
std::string ExecutableFolder();

/// Folder of the plug-in and the model importer: beside the program in a build
/// tree, lib/vitrelle/ beside bin/ in an installation.
std::string PluginFolder();

class TPlugin {
  public:
    /// Loads `path` (default: libvitrellefx.so in PluginFolder()); throws a failure naming it.
    explicit TPlugin(const std::string& path = {});
    ~TPlugin();
    TPlugin(const TPlugin&) = delete;
    TPlugin& operator=(const TPlugin&) = delete;

    const std::string& Path() const { return LibraryPath; }
    std::int32_t Call(std::int16_t selector, TVideoHandle record) const { return Entry(selector, record); }
    /// Threads per frame (0: one per processor core), when the plug-in lets its host choose.
    void SetRenderThreads(int threads) const {
        if (ThreadsEntry) ThreadsEntry(threads);
    }
    /// Whether the plug-in takes execute calls from several threads at once.
    bool TakesFramesAtOnce() const { return FramesAtOnceEntry != nullptr; }
    /// Execute calls the host makes at once (1: one at a time), when the plug-in takes them.
    void SetFramesAtOnce(int frames) const {
        if (FramesAtOnceEntry) FramesAtOnceEntry(frames);
    }
    /// The exported property list bytes (nullptr when the symbol is missing).
    const std::uint8_t* PropertyList() const { return ListBytes; }
    std::size_t PropertyListSize() const { return ListSize; }
    /// How the last setup call ended (1 OK, 0 Cancel, -1 not shown); nullptr
    /// when the plug-in does not tell.
    const std::int32_t* SetupOutcome() const { return Outcome; }

  private:
    std::string LibraryPath;
    void* Library = nullptr;
    TFilterEntry Entry = nullptr;
    TRenderThreadsEntry ThreadsEntry = nullptr;
    TFramesAtOnceEntry FramesAtOnceEntry = nullptr;
    const std::uint8_t* ListBytes = nullptr;
    std::size_t ListSize = 0;
    const std::int32_t* Outcome = nullptr;
};
