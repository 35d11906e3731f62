#include "tests/fuzz/fuzz_inputs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/host_error.h"
#include "host/settings_io.h"
#include "params/settings.h"
#include "pipeline/render_frame.h"
#include "platform/host/host_session.h"
#include "platform/sys/page_alloc.h"

namespace {

constexpr int kWidth = 24, kHeight = 16, kClipLength = 50;

// A chosen gradient is read from disk by the driver. The path in the input
// would make the result depend on this machine's files, so a loaded gradient
// is always this small bitmap (the decoder has a target of its own). One
// shared file: libFuzzer ends without running exit handlers, so a file per
// process would pile up.
const std::string& GradientFile() {
    static const std::string path = [] {
        const std::string name = "/tmp/vitrelle-fuzz-gradient.bmp";
        std::string temp = name + ".XXXXXX";
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) return std::string();
        // 3 x 2 pixels, 24 bits, rows padded to 12 bytes.
        std::vector<std::uint8_t> bmp(54 + 24, 0);
        const auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int k = 0; k < 4; ++k) bmp[at + k] = std::uint8_t(v >> (8 * k));
        };
        bmp[0] = 'B', bmp[1] = 'M';
        put32(2, std::uint32_t(bmp.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, 3);
        put32(22, 2);
        bmp[26] = 1;
        bmp[28] = 24;
        for (std::size_t i = 54; i < bmp.size(); ++i) bmp[i] = std::uint8_t(i * 37);
        const bool written = ::write(fd, bmp.data(), bmp.size()) == ssize_t(bmp.size());
        ::close(fd);
        // Renamed into place, so a process starting beside this one never
        // reads a half-written file.
        if (!written || std::rename(temp.c_str(), name.c_str()) != 0) {
            ::unlink(temp.c_str());
            return std::string();
        }
        return name;
    }();
    return path;
}

} // namespace

void FuzzLoadSettingsAndRender(const std::uint8_t* data, std::size_t size) {
    THandle handle = nullptr;
    try {
        handle = SettingsFromBytes(std::vector<unsigned char>(data, data + size), "fuzz.vts");
    } catch (const THostError&) {
        return;
    }
    TLensSettings& s = SettingsIn(handle);
    if (s.GradientLoaded) {
        std::memset(s.GradientPath, 0, sizeof s.GradientPath);
        const std::string& gradient = GradientFile();
        std::memcpy(s.GradientPath, gradient.data(), std::min(gradient.size(), sizeof s.GradientPath - 1));
    }
    MatchClipLength(s, kClipLength);

    std::vector<std::uint8_t> source(std::size_t(kWidth) * kHeight * 4), destination(source.size());
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = std::uint8_t(i * 131 + (i >> 7));
    const long before = PageAllocLiveBlocks();
    TRenderContext context;
    TRenderRequest request;
    request.Settings = &s;
    request.CurrentFrame = 17;
    request.ClipLength = kClipLength;
    request.Preview = (data[size - 1] & 1) != 0;
    RenderFrame(context, request, destination.data(), source.data(), kWidth, kHeight, kWidth * 4);
    // Every picture the driver allocated for the frame is released again.
    if (PageAllocLiveBlocks() != before) __builtin_trap();
    THostSession::DisposeHandle(handle);
}
