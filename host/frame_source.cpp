/*
 * Turns the input option into a source of frames: generated samples when it is empty, a numbered
 * PNG sequence, one still PNG, or else a video. OpenFrameSource fills in size, rate and frame
 * count up front, and ReadFrame then delivers frames by an index that starts at 0. The video
 * source decodes forward only, so its frames must be asked for in rising order; the other sources
 * work out each frame from its index alone.
 */
#include "host/frame_source.h"

#include <algorithm>
#include <dirent.h>
#include <map>

#include "host/file_names.h"
#include "host/host_error.h"
#include "host/plugin.h"
#include "host/png_io.h"
#include "host/sample_clip.h"
#include "host/video_reader.h"

namespace {

class TSampleSource : public TFrameSource {
  public:
    std::vector<THostImage> Pictures; ///< none: the chart
    bool ReadFrame(long index, THostImage& frame) override {
        // Allocates only when the size differs, so a caller that passes the same image again
        // reuses its memory.
        if (frame.Width != Width || frame.Height != Height) frame = THostImage(Width, Height);
        if (Pictures.empty())
            DrawSampleFrame(frame, index, FrameCount);
        else
            DrawPhotoFrame(frame, Pictures, index, FrameCount);
        return true;
    }
};

class TStillSource : public TFrameSource {
  public:
    THostImage Image;
    // Every index gives the same picture, which lets one PNG stand for a clip of any length.
    bool ReadFrame(long, THostImage& frame) override {
        frame = Image;
        return true;
    }
};

class TSequenceSource : public TFrameSource {
  public:
    TNumberPattern Pattern;
    long First = 0;
    bool ReadFrame(long index, THostImage& frame) override {
        // Index 0 is the lowest number found on disk: a sequence that starts at 101 reads file 104
        // for index 3.
        const std::string path = Pattern.Format(First + index);
        frame = ReadPngFile(path);
        // A later file may differ in size from the first, whose size was announced for the whole
        // clip.
        if (frame.Width != Width || frame.Height != Height)
            Failure("'" + path + "' is " + std::to_string(frame.Width) + "x" + std::to_string(frame.Height) +
                    ", the sequence started at " + std::to_string(Width) + "x" + std::to_string(Height));
        return true;
    }
};

class TVideoSource : public TFrameSource {
  public:
    std::unique_ptr<TVideoReader> Reader;
    long Next = 0; // index of the frame the reader decodes next
    bool ReadFrame(long index, THostImage& frame) override {
        // Skipped frames are decoded too: with Next at 0, asking for index 3 decodes four frames
        // and leaves the last in frame. An index below Next decodes nothing and leaves frame as it
        // was, so callers must not go back.
        while (Next <= index) {
            if (!Reader->ReadFrame(frame)) return false;
            ++Next;
        }
        return true;
    }
};

// Numbers of the files in the folder that match the pattern (any digit count
// when the pattern has no width, as printf would write them).
std::map<long, std::string> MatchingNumbers(const TNumberPattern& pattern) {
    // Ordered by number, so the first entry is where the sequence starts.
    std::map<long, std::string> found;
    const auto slash = pattern.Prefix.find_last_of('/');
    const std::string prefixDir = slash == std::string::npos ? "" : pattern.Prefix.substr(0, slash + 1);
    const std::string prefixName = pattern.Prefix.substr(prefixDir.size());
    DIR* dir = ::opendir(prefixDir.empty() ? "." : prefixDir.c_str());
    // A folder that cannot be opened gives an empty result, which OpenFrameSource reports as
    // matching no files.
    if (!dir) return found;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Requires at least one character between prefix and suffix: "shot_.png" is left out for
        // "shot_%d.png".
        if (name.size() <= prefixName.size() + pattern.Suffix.size()) continue;
        const std::string digits =
            name.substr(prefixName.size(), name.size() - prefixName.size() - pattern.Suffix.size());
        // Nine digits at most, so that the number fits a long of any size and stol cannot
        // overflow.
        if (digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const long n = std::stol(digits);
        // The digits were cut out by length alone, so writing the number back is what checks
        // prefix, suffix and padding. With "shot_%04d.png", "shot_7.png" yields 7, which formats
        // as "shot_0007.png" and is rejected.
        if (pattern.Format(n) == prefixDir + name) found.emplace(n, name);
    }
    ::closedir(dir);
    return found;
}

} // namespace

std::unique_ptr<TFrameSource> OpenFrameSource(const TSourceOptions& options) {
    // A value of -1 means no rate was given; each kind below then uses its own default and RateDen
    // is ignored.
    const int rateNum = options.RateNum > 0 ? options.RateNum : -1;
    const int rateDen = options.RateNum > 0 ? options.RateDen : 1;
    if (options.Input.empty()) {
        auto source = std::make_unique<TSampleSource>();
        source->Width = options.SampleWidth > 0 ? options.SampleWidth : kSampleWidth;
        source->Height = options.SampleHeight > 0 ? options.SampleHeight : kSampleHeight;
        source->FrameCount = options.Duration > 0 ? options.Duration : kSampleFrames;
        source->RateNum = rateNum > 0 ? rateNum : kSampleRate;
        source->RateDen = rateNum > 0 ? rateDen : 1;
        source->Description = "sample clip";
        if (!options.SampleChart)
            source->Pictures = LoadSamplePictures(options.SamplePictures.empty()
                                                      ? PluginFolder() + "/" + kSamplePicturesFolderName
                                                      : options.SamplePictures);
        return source;
    }
    const std::string& input = options.Input;
    TNumberPattern pattern;
    if (ParseNumberPattern(input, pattern)) {
        const auto numbers = MatchingNumbers(pattern);
        if (numbers.empty()) Failure("input '" + input + "' matches no files");
        auto source = std::make_unique<TSequenceSource>();
        source->Pattern = pattern;
        source->First = numbers.begin()->first;
        long count = 0;
        // Counts up to the first gap: files 3, 4, 5 and 7 give First 3 and a count of 3, and file
        // 7 is not part of the clip.
        while (numbers.count(source->First + count))
            ++count;
        // Read here only for its size; ReadFrame loads the file again when index 0 is asked for.
        const THostImage first = ReadPngFile(pattern.Format(source->First));
        source->Width = first.Width;
        source->Height = first.Height;
        source->FrameCount = count;
        source->RateNum = rateNum > 0 ? rateNum : 25;
        source->RateDen = rateNum > 0 ? rateDen : 1;
        source->HasAlpha = true;
        source->Description = input;
        return source;
    }
    // Checked only after the pattern case, because a pattern is not itself the name of a file.
    if (!FileExists(input)) Failure("input '" + input + "' does not exist");
    if (LowerExtension(input) == "png") {
        auto source = std::make_unique<TStillSource>();
        source->Image = ReadPngFile(input);
        source->Width = source->Image.Width;
        source->Height = source->Image.Height;
        // The still is repeated for the requested duration, or shown for a single frame without
        // one.
        source->FrameCount = options.Duration > 0 ? options.Duration : 1;
        source->RateNum = rateNum > 0 ? rateNum : 25;
        source->RateDen = rateNum > 0 ? rateDen : 1;
        source->Still = true;
        source->HasAlpha = true;
        source->Description = input;
        return source;
    }
    auto source = std::make_unique<TVideoSource>();
    source->Reader = std::make_unique<TVideoReader>(input);
    source->Width = source->Reader->Width();
    source->Height = source->Reader->Height();
    // Length and rate come from the reader, so the duration and rate options do not change a video
    // here.
    source->FrameCount = source->Reader->FrameCount();
    source->RateNum = source->Reader->RateNum();
    source->RateDen = source->Reader->RateDen();
    source->HasAlpha = source->Reader->HasAlpha();
    source->IsVideo = true;
    source->Description = input;
    return source;
}
