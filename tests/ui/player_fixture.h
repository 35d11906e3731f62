#pragma once
// A host for the player tests: a clip whose frames are a photograph shifted
// sideways by the frame number, scaled to whatever size the preview asks for.
// Frames are kWidth x kHeight unless a test asks for another size.
#include <cstring>
#include <vector>

#include "params/catalogue.h"
#include "params/tracks.h"
#include "tests/support/png_image.h"
#include "setup_script.h"

class TPlayerHost {
  public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 180;

    explicit TPlayerHost(int clipLength = 100, int frame = 10, int scale = 25, int sampleSize = 1, int width = kWidth,
                         int height = kHeight)
        : Source(std::size_t(width) * std::size_t(height) * 4, 0),
          Destination(std::size_t(width) * std::size_t(height) * 4, 0) {
        TTestImage photo;
        if (LoadPngImage(TestDataPath("pictures/chelsea.png"), photo)) Photo = photo;
        Session.SetTimebase(scale, sampleSize);
        Session.SetFrames(Source.data(), Destination.data(), width, height, width * 4);
        Session.SetFrameTime(frame, clipLength);
        THandle handle = THostSession::NewHandle(std::int32_t(kSettingsSize));
        DefaultSettings(*reinterpret_cast<TLensSettings*>(*handle), clipLength);
        Session.AdoptSettings(handle);
        SetTrackValue(TrackAt(Settings(), kPreviewQuality), 0, 0); // full quality: the same pixels as a render
        Session.FrameProvider = [this, sampleSize](std::int32_t time, TPixelBuffer& buffer) {
            FillFrame(time / std::max(1, sampleSize), buffer.Pixels, buffer.Bounds.Right - buffer.Bounds.Left,
                      buffer.Bounds.Bottom - buffer.Bounds.Top, buffer.RowBytes);
            return true;
        };
    }
    TLensSettings& Settings() { return *reinterpret_cast<TLensSettings*>(*Session.Settings()); }
    std::int32_t RunSetup() { return xFilter(kSelectorSetup, Session.Handle()); }

    /// Frame `frame` at width x height, blue-green-red-alpha.
    void FillFrame(long frame, std::uint8_t* pixels, int width, int height, int rowBytes) const {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* out = pixels + std::size_t(y) * std::size_t(rowBytes) + 4 * std::size_t(x);
                if (Photo.Width == 0) {
                    out[0] = std::uint8_t(x * 3 + frame), out[1] = std::uint8_t(y * 5), out[2] = std::uint8_t(x ^ y);
                    out[3] = 255;
                    continue;
                }
                const int sx = int((long(x) * Photo.Width / width + frame * 7) % Photo.Width);
                const int sy = int(long(y) * Photo.Height / height);
                const std::uint8_t* in = Photo.Pixels.data() + std::size_t(sy) * Photo.Stride() + 4 * std::size_t(sx);
                out[0] = in[3], out[1] = in[2], out[2] = in[1], out[3] = in[0];
            }
    }

    THostSession Session;
    TTestImage Photo;
    std::vector<std::uint8_t> Source;
    std::vector<std::uint8_t> Destination;
};
