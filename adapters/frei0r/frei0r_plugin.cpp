// The frei0r filter entry points. The effect itself is the Vitrelle plug-in,
// loaded once from beside this library and driven through its entry point by
// one TFrei0rInstance per frei0r instance.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include "adapters/frei0r/frei0r_api.h"
#include <mutex>
#include <string>
#include <unistd.h>

#include "adapters/frei0r/frei0r_instance.h"
#include "adapters/frei0r/frei0r_params.h"
#include "host/looks.h"
#include "platform/sys/system.h"

#define F0R_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex gLoadLock;
TFilterEntry gEntry = nullptr;
bool gLoadTried = false;
std::string gLooksFolder; // beside the plug-in that was loaded

// The build tree keeps this library in bin/frei0r-1/ under the plug-in's bin/;
// an installation keeps it in lib/frei0r-1/ beside lib/vitrelle/.
TFilterEntry LoadEntry() {
    std::lock_guard lock(gLoadLock);
    if (gLoadTried) return gEntry;
    gLoadTried = true;
    // Resolved, so that a link to this library (~/.frei0r-1/lib/vitrelle.so) still finds its tree.
    std::string self = ModulePathOf(reinterpret_cast<const void*>(&f0r_init));
    if (char* resolved = ::realpath(self.c_str(), nullptr)) {
        self = resolved;
        std::free(resolved);
    }
    const std::string here = DirectoryOf(self);
    std::string tried;
    for (const std::string& candidate : {here + "/../libvitrellefx.so", here + "/../vitrelle/libvitrellefx.so"}) {
        if (::access(candidate.c_str(), F_OK) != 0) continue;
        std::string why;
        // Never unloaded: instances of other hosts' filter graphs may still use it.
        void* library = LoadDynamicLibrary(candidate, &why);
        if (!library) {
            std::fprintf(stderr, "vitrelle (frei0r): cannot load '%s': %s\n", candidate.c_str(), why.c_str());
            return nullptr;
        }
        gEntry = reinterpret_cast<TFilterEntry>(LookupSymbol(library, "xFilter"));
        gLooksFolder = LooksFolderOf(DirectoryOf(candidate));
        if (!gEntry) std::fprintf(stderr, "vitrelle (frei0r): '%s' has no entry point xFilter\n", candidate.c_str());
        return gEntry;
    }
    std::fprintf(stderr, "vitrelle (frei0r): libvitrellefx.so is neither in '%s/..' nor in '%s/../vitrelle'\n",
                 here.c_str(), here.c_str());
    return nullptr;
}

// ffmpeg's frei0r filter hands over the time in milliseconds where frei0r
// asks for seconds; it is recognised by the caller's library.
bool CalledFromFfmpeg(void* caller) {
    Dl_info info{};
    if (!caller || dladdr(caller, &info) == 0 || !info.dli_fname) return false;
    const char* slash = std::strrchr(info.dli_fname, '/');
    const char* name = slash ? slash + 1 : info.dli_fname;
    return std::strncmp(name, "libavfilter", 11) == 0 || std::strcmp(name, "ffmpeg") == 0;
}

// Older ffmpeg (libavfilter before 10, as in Debian 12) passes frames whose rows
// are padded to the CPU's alignment, and frei0r has no row length to say so:
// frames whose width is not a multiple of 16 pixels come out skewed. Said
// once, with the remedy.
void WarnAboutPaddedRows(void* caller, unsigned width) {
    static std::once_flag once;
    if (width % 16 == 0) return;
    std::call_once(once, [&] {
        Dl_info info{};
        unsigned version = 0;
        if (dladdr(caller, &info) != 0 && info.dli_fname) {
            if (void* avfilter = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) {
                if (auto get = reinterpret_cast<unsigned (*)()>(dlsym(avfilter, "avfilter_version"))) version = get();
                dlclose(avfilter);
            }
        }
        if (version == 0 || (version >> 16) >= 10) return;
        std::fprintf(stderr,
                     "vitrelle (frei0r): this ffmpeg pads the rows of frames %u pixels wide, which frei0r "
                     "filters cannot see; scale to a width divisible by 16 for a correct picture\n",
                     width);
    });
}

} // namespace

F0R_EXPORT int f0r_init() {
    return LoadEntry() ? 1 : 0;
}

F0R_EXPORT void f0r_deinit() {}

F0R_EXPORT void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    if (!info) return;
    info->name = "Vitrelle";
    info->author = "Orvanne";
    info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = 3;
    info->minor_version = 7;
    info->num_params = kFrei0rParamCount;
    info->explanation = "Refractive glass lenses, crystals and models over the picture";
}

F0R_EXPORT void f0r_get_param_info(f0r_param_info_t* info, int index) {
    if (!info || index < 0 || index >= kFrei0rParamCount) return;
    const TFrei0rParam& param = Frei0rParam(index);
    info->name = param.Name.c_str();
    info->type = param.Type;
    info->explanation = param.Explanation.c_str();
}

F0R_EXPORT f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    const TFilterEntry entry = LoadEntry();
    if (!entry || width == 0 || height == 0 || width > TFrei0rInstance::kMaxSide ||
        height > TFrei0rInstance::kMaxSide || std::size_t(width) * height * 4 > 0x7FFFFFFF)
        return nullptr;
    try {
        auto* instance = new TFrei0rInstance(entry, width, height);
        instance->LooksFolder = gLooksFolder;
        return instance;
    } catch (const std::exception&) {
        return nullptr;
    }
}

F0R_EXPORT void f0r_destruct(f0r_instance_t instance) {
    delete static_cast<TFrei0rInstance*>(instance);
}

F0R_EXPORT void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (instance) static_cast<TFrei0rInstance*>(instance)->SetParam(index, param);
}

F0R_EXPORT void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (instance) static_cast<TFrei0rInstance*>(instance)->GetParam(index, param);
}

F0R_EXPORT void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe) {
    if (!instance) return;
    auto* self = static_cast<TFrei0rInstance*>(instance);
    void* caller = __builtin_return_address(0);
    if (CalledFromFfmpeg(caller)) {
        time /= 1000;
        WarnAboutPaddedRows(caller, self->FrameWidth());
    }
    self->Update(time, inframe, outframe);
}
