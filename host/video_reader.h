#pragma once
// Decoding any video FFmpeg can read into host frames, one at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host_image.h"

struct TVideoReaderImpl;
struct AVPacket;

class TVideoReader {
  public:
    /// Opens the file and counts its frames; throws THostError naming the file.
    explicit TVideoReader(const std::string& path);
    ~TVideoReader();
    TVideoReader(const TVideoReader&) = delete;
    TVideoReader& operator=(const TVideoReader&) = delete;

    int Width() const;
    int Height() const;
    /// Frame rate as a fraction: RateNum / RateDen frames per second.
    int RateNum() const;
    int RateDen() const;
    long FrameCount() const;
    bool HasAlpha() const;
    /// The stream's pixel format as FFmpeg names it ("bgra", "yuv420p", ...).
    std::string PixelFormatName() const;
    /// The container's tag `key` (case does not matter); empty when it has none.
    std::string Tag(const std::string& key) const;

    /// Codec name ("ffv1", "h264", ...) and codec header (extradata) of the video stream.
    std::string CodecName() const;
    std::vector<unsigned char> CodecHeader() const;
    /// The next coded packet of the video stream, undecoded; false at the end of the file. Not
    /// to be mixed with ReadFrame on one reader.
    bool ReadPacket(AVPacket* packet);

    /// Decodes the next frame; false at the end of the stream. Throws on a decoding error.
    bool ReadFrame(THostImage& frame);

  private:
    std::unique_ptr<TVideoReaderImpl> Impl;
};
