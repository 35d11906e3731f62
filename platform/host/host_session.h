#pragma once
// A small host: the callback suites and one video record, enough to drive a
// filter through its entry point outside a video editor. The vitrelle program
// and the tests both use it. Memory comes from the C heap; a handle is a
// block whose first member is the data pointer, so a THandle points at it.
#include <cstdint>
#include <functional>

#include "platform/host/video_record.h"

/// The host's pixel buffer: bounds, row bytes and (blue, green, red, alpha) pixels.
struct TPixelBuffer {
    TRect Bounds{};
    std::int32_t RowBytes = 0;
    std::uint8_t* Pixels = nullptr;
    bool Owned = false; // allocated by the pixel suite (freed by it), else borrowed
};

class THostSession {
  public:
    THostSession();
    ~THostSession();
    THostSession(const THostSession&) = delete;
    THostSession& operator=(const THostSession&) = delete;

    /// Handle to the record, as passed to the entry point.
    TVideoHandle Handle() { return &RecordPointer; }
    TVideoRecord& Record() { return RecordData; }

    /// Time scale and sample size reported by the time suite (host units per frame = sampleSize).
    void SetTimebase(std::int32_t scale, std::int32_t sampleSize);
    std::int32_t Scale() const { return TimeScale; }
    std::int32_t SampleSize() const { return TimeSampleSize; }
    /// Current time and duration in host units from a frame number and a clip length in frames.
    void SetFrameTime(std::int32_t frame, std::int32_t clipLength);

    /// Makes borrowed pixel buffers of the caller's pixels the record's source and destination.
    void SetFrames(std::uint8_t* source, std::uint8_t* destination, int width, int height, int rowBytes);

    /// What the frame callback does: fill `buffer` with the clip frame at `time`
    /// (host units). Returns false when there is no frame. Unset: the callback fails.
    std::function<bool(std::int32_t time, TPixelBuffer& buffer)> FrameProvider;

    /// Settings handle owned by the host (created here or by the filter); disposed with the session.
    THandle Settings() const { return RecordData.SettingsHandle; }
    /// Replaces the settings handle, disposing the old one.
    void AdoptSettings(THandle handle);

    /// Host memory, also reachable through the memory suite.
    static THandle NewHandle(std::int32_t size);
    static void DisposeHandle(THandle handle);
    static std::int32_t HandleSize(THandle handle);

    /// Test hooks: allocations by NewPtr fail after `successes` more (negative: never);
    /// live counts of handles, pointers and pixel buffers the suites handed out.
    static void FailPointersAfter(long successes);
    static long LivePointers();
    static long LiveHandles();
    static long LivePixelBuffers();

  private:
    TVideoRecord RecordData{};
    TVideoRecord* RecordPointer = &RecordData;
    THostSuites SuiteTable{};
    TPixelBuffer SourceBuffer{};
    TPixelBuffer DestinationBuffer{};
    std::int32_t TimeScale = 25;
    std::int32_t TimeSampleSize = 1;

    static void GetTimebase(void* timeData, std::int32_t* scale, std::int32_t* sampleSize);
    static std::int32_t GetPlayheadTime(void* timeData);
    static std::int32_t GetClipStartTime(void* timeData);
    static std::int32_t GetFrame(std::int32_t time, TPixelBuffer* buffer, const TRect* bounds, void* data);
};
