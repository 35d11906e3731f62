// vitrelle join: puts segments written by `render --frames` to Matroska back together into one
// output. Each segment names the clip frames it holds in its container tag; the segments must
// agree on size, rate and pixel format and cover one run of frames exactly. The frames go
// through the same sink that render writes with, so the output is what one render of the whole
// run writes: the same pixels, and the same bytes for FFV1 and PNG sequences.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "host/commands.h"
#include "host/frame_sink.h"
#include "host/host_error.h"
#include "host/progress.h"
#include "host/video_reader.h"
#include "host/video_writer.h"

namespace {

struct TSegmentInfo {
    std::string Path;
    long First = 0;
    long Last = 0;
    int Width = 0;
    int Height = 0;
    int RateNum = 0;
    int RateDen = 0;
    std::string PixelFormat;
    std::string Codec;
    std::vector<unsigned char> CodecHeader;
};

struct TPacket {
    AVPacket* Packet = av_packet_alloc();
    ~TPacket() { av_packet_free(&Packet); }
};

std::string Range(long first, long last) {
    return std::to_string(first) + ":" + std::to_string(last);
}

// "FIRST:LAST" with FIRST <= LAST, both whole numbers; false for anything else.
bool ParseRange(const std::string& text, long& first, long& last) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    const std::string a = text.substr(0, colon), b = text.substr(colon + 1);
    if (a.find_first_not_of("0123456789") != std::string::npos ||
        b.find_first_not_of("0123456789") != std::string::npos || a.size() > 9 || b.size() > 9)
        return false;
    first = std::atol(a.c_str());
    last = std::atol(b.c_str());
    return first <= last;
}

// Opens the segment only to learn what it holds; the reader (and its file) is closed again so
// that a join of thousands of segments keeps one file open at a time.
TSegmentInfo Inspect(const std::string& path) {
    TVideoReader reader(path);
    TSegmentInfo info;
    info.Path = path;
    const std::string tag = reader.Tag(kFrameRangeTag);
    if (tag.empty())
        Failure("segment '" + path + "' does not say which clip frames it holds (segments are written by " +
                "vitrelle render --frames FIRST:LAST to .mkv)");
    if (!ParseRange(tag, info.First, info.Last))
        Failure("segment '" + path + "': its frame range '" + tag + "' is not FIRST:LAST");
    if (reader.FrameCount() != info.Last - info.First + 1)
        Failure("segment '" + path + "' holds " + std::to_string(reader.FrameCount()) + " frames, not the " +
                std::to_string(info.Last - info.First + 1) + " of its frames " + tag);
    info.Width = reader.Width();
    info.Height = reader.Height();
    info.RateNum = reader.RateNum();
    info.RateDen = reader.RateDen();
    const std::string rate = reader.Tag(kFrameRateTag);
    const auto slash = rate.find('/');
    if (slash != std::string::npos) {
        const int num = std::atoi(rate.c_str()), den = std::atoi(rate.c_str() + slash + 1);
        if (num > 0 && den > 0) info.RateNum = num, info.RateDen = den;
    }
    info.PixelFormat = reader.PixelFormatName();
    info.Codec = reader.CodecName();
    info.CodecHeader = reader.CodecHeader();
    return info;
}

std::string Describe(const TSegmentInfo& s) {
    return std::to_string(s.Width) + "x" + std::to_string(s.Height) + " at " + std::to_string(s.RateNum) +
           "/" + std::to_string(s.RateDen) + " fps in " + s.PixelFormat;
}

} // namespace

int RunJoinCommand(const TOptions& options) {
    const TSinkKind kind = SinkKindOf(options.Output);
    if (kind == TSinkKind::Png)
        UsageError("join writes a video or a PNG sequence (name_%04d.png), not the one PNG '" +
                   options.Output + "'");
    std::vector<TSegmentInfo> segments;
    for (const std::string& path : options.Segments) {
        segments.push_back(Inspect(path));
        const TSegmentInfo& first = segments.front();
        const TSegmentInfo& s = segments.back();
        if (s.Width != first.Width || s.Height != first.Height || s.RateNum != first.RateNum ||
            s.RateDen != first.RateDen || s.PixelFormat != first.PixelFormat)
            Failure("segment '" + s.Path + "' is " + Describe(s) + ", but '" + first.Path + "' is " +
                    Describe(first));
    }
    // Segments may come in any order (a shell's glob sorts seg_10 before seg_9 at other widths).
    std::stable_sort(segments.begin(), segments.end(),
                     [](const TSegmentInfo& a, const TSegmentInfo& b) { return a.First < b.First; });
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const TSegmentInfo &before = segments[i - 1], &s = segments[i];
        if (s.First <= before.Last)
            Failure("segment '" + s.Path + "' (frames " + Range(s.First, s.Last) + ") overlaps '" +
                    before.Path + "' (frames " + Range(before.First, before.Last) + ")");
        if (s.First > before.Last + 1)
            Failure("segment '" + s.Path + "' (frames " + Range(s.First, s.Last) + ") leaves a gap after '" +
                    before.Path + "' (frames " + Range(before.First, before.Last) + "): frames " +
                    Range(before.Last + 1, s.First - 1) + " are missing");
    }

    const TSegmentInfo& shape = segments.front();
    const long first = segments.front().First, last = segments.back().Last;
    auto sink =
        OpenFrameSink(options.Output, shape.Width, shape.Height, shape.RateNum, shape.RateDen, first, last);
    // Segments that start where render's encoder would start a group of frames hold exactly the
    // packets it would write for them: copied, they make the same file without a second encode.
    TVideoWriter* writer = sink->VideoWriter();
    bool copy = writer != nullptr;
    for (const TSegmentInfo& s : segments)
        copy = copy && (s.First - first) % kVideoGopSize == 0 &&
               writer->CanCopyPacketsOf(s.Codec, s.PixelFormat, s.CodecHeader);
    TProgress progress(last - first + 1, !options.Quiet);
    THostImage image;
    TPacket packet;
    if (!packet.Packet) Failure("out of memory joining into '" + options.Output + "'");
    long done = 0;
    for (const TSegmentInfo& s : segments) {
        TVideoReader reader(s.Path);
        for (long frame = s.First; frame <= s.Last; ++frame) {
            if (InterruptRequested()) Failure("interrupted; nothing was written");
            if (!(copy ? reader.ReadPacket(packet.Packet) : reader.ReadFrame(image)))
                Failure("segment '" + s.Path + "' ends after " + std::to_string(frame - s.First) +
                        " of its " + std::to_string(s.Last - s.First + 1) + " frames");
            if (copy)
                writer->WriteCodedFrame(packet.Packet, packet.Packet->flags & AV_PKT_FLAG_KEY);
            else
                sink->Write(frame, image);
            progress.Update(++done);
        }
    }
    progress.Finish();
    sink->Commit();
    if (!options.Quiet)
        std::fprintf(stderr, "wrote %s: frames %s from %zu segment%s, %dx%d, %d/%d fps (%s, %s)\n",
                     options.Output.c_str(), Range(first, last).c_str(), segments.size(),
                     segments.size() == 1 ? "" : "s", shape.Width, shape.Height, shape.RateNum, shape.RateDen,
                     sink->Describe().c_str(), copy ? "copied" : "encoded once");
    return 0;
}
