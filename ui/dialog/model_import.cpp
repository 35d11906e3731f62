/*
 * Imports a 3D model through an external library and attaches it to the effect's settings.
 * ImportModelFromDialog works out the folders, loads the library, collects its functions and hands
 * them to ImportModelWith. That function builds a new settings block with the points and faces
 * appended, then swaps it in under the render lock. The views are refreshed once an import has
 * been tried, whether or not it gave a model.
 */
#include "ui/dialog/model_import.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "params/settings.h"
#include "platform/sys/system.h"
#include "ui/dialog/setup_help.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_views.h"
#include "params/refresh_flags.h"

namespace {

void CopyPath(char (&into)[kSetupPathBytes], const std::string& text) {
    // Longer text is cut to leave room for the terminating zero.
    const std::size_t n = std::min(text.size(), kSetupPathBytes - 1);
    std::memcpy(into, text.data(), n);
    into[n] = 0;
}

template <typename T>
T Export(void* library, const char* name) {
    return reinterpret_cast<T>(LookupSymbol(library, name));
}


} // namespace

void ComputeSetupFolders() {
    TSetupState& setup = SetupState();
    const std::string folder = PluginFolder();
    // The names below are appended without a separator, so the folder text must already end in
    // one.
    CopyPath(setup.PluginFolder, folder);
    CopyPath(setup.PresetFolder, folder + "VitrelleIIISaves");
    CopyPath(setup.ModelFolder, folder + "Geometry");
    CopyPath(setup.ImportLibraryPath, folder + "libmeshport.so");
}

// Returns true only when a new model was attached. Missing settings, host record or library
// functions end the call before the library is used.
bool ImportModelWith(const TFigureExports& lib) {
    TSetupState& setup = SetupState();
    if (!setup.Settings || !setup.HostRecord || !*setup.HostRecord) return false;
    if (!lib.Get3DSFigure || !lib.Get3DSNP || !lib.Get3DSNTr || !lib.Get3DSPointPtr || !lib.Get3DSFacePtr ||
        !lib.Free3DSFigure)
        return false;

    lib.Get3DSFigure(kModelImportScale, setup.ModelFolder);
    const std::int32_t n = lib.Get3DSNP();
    bool attached = false;
    // Without points the model is only marked as not loaded; the settings block is not replaced.
    if (n < 1) {
        std::lock_guard lock(HostEntryState().RenderLock); // the player's worker renders from the record
        setup.Settings->ModelLoaded = 0;
    } else {
        TVideoRecord& record = **setup.HostRecord;
        TMemorySuite* memory = record.Suites ? record.Suites->Memory : nullptr;
        const std::int32_t t = lib.Get3DSNTr();
        const float* points = lib.Get3DSPointPtr();
        const std::int32_t* faces = lib.Get3DSFacePtr();
        // Each point takes 12 bytes (three floats) and each face 12 (three 32-bit integers): 100
        // points and 50 faces add 1800 bytes. Summed in 64 bits so that the INT_MAX check below
        // sees the true size.
        const std::int64_t size = std::int64_t(kSettingsSize) + 12 * std::int64_t(n) + 12 * std::int64_t(t);
        // The new handle is made before the old one goes, so a failure keeps the settings as they were.
        THandle grown = memory && t >= 0 && points && (t == 0 || faces) && size <= INT_MAX
                            ? memory->NewHandle(std::int32_t(size))
                            : nullptr;
        if (grown && *grown) {
            // Held from the copy to the end of the swap, so the worker cannot meet a block that is
            // half filled or already disposed of.
            std::lock_guard lock(HostEntryState().RenderLock);
            if (memory->LockHandle) memory->LockHandle(grown);
            char* bytes = *grown;
            // Takes only the fixed settings part; points and faces of an earlier model are not
            // carried over.
            std::memcpy(bytes, setup.Settings, kSettingsSize);
            std::memcpy(bytes + kSettingsSize, points, 12 * std::size_t(n));
            if (t > 0) std::memcpy(bytes + kSettingsSize + 12 * std::size_t(n), faces, 12 * std::size_t(t));
            auto* settings = reinterpret_cast<TLensSettings*>(bytes);
            settings->ModelLoaded = 1;
            settings->ModelPointCount = n;
            settings->ModelFaceCount = t;
            THandle old = record.SettingsHandle;
            // The record gets the new handle before the old one is disposed of, and setup.Settings
            // and the track table then move to the new block as well.
            record.SettingsHandle = grown;
            if (old) memory->DisposeHandle(old);
            setup.Settings = settings;
            BuildTrackTable(*settings, setup.Tracks);
            if (memory->UnlockHandle) memory->UnlockHandle(grown);
            attached = true;
        } else if (grown) {
            // Reached when a handle was given but its block is null; the old settings remain in
            // use.
            memory->DisposeHandle(grown);
        }
    }
    // Comes after the copies, since points and faces are read through the library's own pointers.
    lib.Free3DSFigure();
    RefreshViews(-1, kRefreshAll);
    return attached;
}

void ImportModelFromDialog() {
    // Must come first: it fills in the library path used on the next line and the model folder
    // passed to the library.
    ComputeSetupFolders();
    void* library = LoadDynamicLibrary(SetupState().ImportLibraryPath);
    if (!library) return;
    TFigureExports lib;
    lib.Get3DSFigure = Export<TGet3DSFigureProc>(library, "Get3DSFigure");
    lib.Get3DSNP = Export<TGet3DSCountProc>(library, "Get3DSNP");
    lib.Get3DSNTr = Export<TGet3DSCountProc>(library, "Get3DSNTr");
    lib.Get3DSPointPtr = Export<TGet3DSPointPtrProc>(library, "Get3DSPointPtr");
    lib.Get3DSFacePtr = Export<TGet3DSFacePtrProc>(library, "Get3DSFacePtr");
    lib.Free3DSFigure = Export<TFree3DSFigureProc>(library, "Free3DSFigure");
    ImportModelWith(lib);
    // Unloaded only after the import, because the pointers in lib lead into the library's code.
    FreeDynamicLibrary(library);
}
