#pragma once
// Encoding host frames into a video file. The container comes from the file
// name's extension; the codec is H.264 for .mp4 and an alpha-capable one
// where the container allows it (.mov ProRes 4444, .mkv FFV1, .webm VP9).
#include <memory>
#include <string>
#include <vector>

#include "host/host_image.h"

struct TVideoWriterImpl;
struct AVPacket;

class TVideoWriter {
  public:
    /// Chooses container and codec from `namePath`'s extension but writes to
    /// `filePath` (a temporary name next to it). Throws THostError on failure.
    /// A Matroska file records the clip frames it holds, `firstFrame` to `lastFrame`
    /// (when firstFrame >= 0), and its rate in its tags so that `vitrelle join` can put
    /// segments together.
    TVideoWriter(const std::string& namePath, const std::string& filePath, int width, int height, int rateNum,
                 int rateDen, long firstFrame = -1, long lastFrame = -1);
    ~TVideoWriter();
    TVideoWriter(const TVideoWriter&) = delete;
    TVideoWriter& operator=(const TVideoWriter&) = delete;

    void WriteFrame(const THostImage& frame);
    /// Writes the next frame as an already coded packet of this writer's codec, as the encoder
    /// would have handed it over (pts and flags are set here); see CanCopyPacketsOf.
    void WriteCodedFrame(AVPacket* packet, bool keyframe);
    /// True when the video stream of `reader` holds packets this writer's encoder would have
    /// written itself for the same frames: the same codec, size, pixel format and codec header,
    /// and an intra codec (FFV1) restarting every kVideoGopSize frames.
    bool CanCopyPacketsOf(const std::string& codecName, const std::string& pixelFormat,
                          const std::vector<unsigned char>& codecHeader) const;
    /// Flushes the encoder and writes the trailer; the file is complete afterwards.
    void Finish();
    /// Frames written so far, encoded or copied.
    long FramesWritten() const;
    /// Codec name in use ("libx264", "prores_ks", ...).
    std::string CodecName() const;

  private:
    std::unique_ptr<TVideoWriterImpl> Impl;
};

/// Frames from one keyframe to the next in every video render.
inline constexpr int kVideoGopSize = 12;

/// The container tags of a Matroska render: "FIRST:LAST", its clip frames, and "NUM/DEN", its
/// exact frame rate (Matroska keeps frame durations in whole nanoseconds only).
inline constexpr const char* kFrameRangeTag = "VITRELLE_FRAMES";
inline constexpr const char* kFrameRateTag = "VITRELLE_RATE";

/// True when the extension names a video container we can write (not PNG).
bool IsVideoFileName(const std::string& path);
