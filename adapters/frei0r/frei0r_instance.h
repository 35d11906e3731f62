#pragma once
// One frei0r instance: its own host session (video record, settings handle,
// frame buffers) driving the plug-in through its entry point, as a host does.
// Nothing here is shared between instances; the entry point itself keeps
// per-library state, so calls into it are serialised across instances.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "adapters/frei0r/frei0r_params.h"
#include "platform/host/host_session.h"
#include "platform/host/selectors.h"

class TFrei0rInstance {
  public:
    /// `entry` is the plug-in's xFilter; width and height are the frame size.
    TFrei0rInstance(TFilterEntry entry, unsigned width, unsigned height);
    ~TFrei0rInstance();
    TFrei0rInstance(const TFrei0rInstance&) = delete;
    TFrei0rInstance& operator=(const TFrei0rInstance&) = delete;

    /// Largest side accepted, as for host frames.
    static constexpr unsigned kMaxSide = 65536;

    /// f0r_set_param_value: `param` points at a double, an f0r_param_color or a char*.
    void SetParam(int index, const void* param);
    /// f0r_get_param_value; a string stays valid until the next set of that parameter.
    void GetParam(int index, void* param);

    /// Renders the frame at host time `seconds` from RGBA `in` into RGBA `out`
    /// (width x height pixels each). A settings file that failed to load, or
    /// any failure to render, leaves `out` a copy of `in`.
    void Update(double seconds, const std::uint32_t* in, std::uint32_t* out);

    unsigned FrameWidth() const { return Width; }

    /// Where a look named in the settings-file parameter is looked up (the
    /// looks folder beside the plug-in); empty: names are not looked up.
    std::string LooksFolder;

    /// Frame number of host time `seconds`: round(seconds x frame rate), at least 0.
    std::int32_t FrameAt(double seconds) const;
    /// Clip length in frames the effect is rendered for.
    std::int32_t ClipLengthFrames() const;

  private:
    std::mutex Lock;
    TFilterEntry Entry;
    unsigned Width;
    unsigned Height;

    std::string SettingsPath;
    THandle Base = nullptr; ///< the loaded settings file; nullptr: catalogue defaults
    bool FileFailed = false;
    double ClipLength = 0;                                 ///< frei0r value
    double FrameRate = kDefaultFrameRate / kFrameRateScale; ///< frei0r value

    // What the host last set, in frei0r terms, and whether it overrides the file.
    std::array<double, kParamCount> HostNumber{};
    std::array<std::uint32_t, kParamCount> HostColour{};
    std::array<bool, kParamCount> Overridden{};
    bool Dirty = true;

    THostSession Session;
    std::vector<std::uint32_t> Source;
    std::vector<std::uint32_t> Destination;

    void LoadSettings();
    bool Rebuild();
    double FramesPerSecond() const;
};
