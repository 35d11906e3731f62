#pragma once
// Where processed frames go: a video file, one PNG, or a numbered PNG
// sequence. Everything is written under temporary names in the target folder
// and renamed only by Commit(), so a failure leaves no partial output.
#include <memory>
#include <string>

#include "host/host_image.h"

class TVideoWriter;

enum class TSinkKind { Video, Png, PngSequence };

/// Kind of output a path asks for; throws a usage error for an extension we cannot write.
TSinkKind SinkKindOf(const std::string& path);

class TFrameSink {
  public:
    virtual ~TFrameSink() = default;
    /// Writes frame `index` of the clip (used for sequence numbering).
    virtual void Write(long index, const THostImage& frame) = 0;
    /// Completes the output and moves it into place.
    virtual void Commit() = 0;
    /// What was written, for the summary line ("H.264", "PNG", ...).
    virtual std::string Describe() const = 0;
    /// The writer of a video file, which can also take coded frames; nullptr for other sinks.
    virtual TVideoWriter* VideoWriter() { return nullptr; }
};

/// A sink that discards every frame (render --null).
std::unique_ptr<TFrameSink> OpenNullSink();

/// A sink for clip frames `firstFrame` to `lastFrame` (a Matroska file records them).
std::unique_ptr<TFrameSink> OpenFrameSink(const std::string& path, int width, int height, int rateNum,
                                          int rateDen, long firstFrame = -1, long lastFrame = -1);
