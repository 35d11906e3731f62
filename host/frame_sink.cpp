/*
 * Chooses an output by its path and writes frames to it under temporary names. SinkKindOf reads
 * the kind from the extension and the number pattern, and OpenFrameSink builds the matching sink.
 * Each file sink owns its TTemporaryFile objects, so dropping a sink without Commit removes what
 * it wrote, and Commit with no frames is a failure. The null sink keeps nothing and accepts both
 * calls.
 */
#include "host/frame_sink.h"

#include <vector>

#include "host/file_names.h"
#include "host/host_error.h"
#include "host/png_io.h"
#include "host/video_writer.h"

namespace {

class TVideoSink : public TFrameSink {
  public:
    // The writer gets the target path as well as the temporary one, which is the one ending in
    // ".part-" and numbers instead of the real extension.
    TVideoSink(const std::string& path, int width, int height, int rateNum, int rateDen, long firstFrame,
               long lastFrame)
        : Temp(path), Writer(path, Temp.TempPath(), width, height, rateNum, rateDen, firstFrame, lastFrame) {}
    void Write(long, const THostImage& frame) override { Writer.WriteFrame(frame); }
    void Commit() override {
        if (Writer.FramesWritten() == 0)
            Failure("nothing to write to '" + Temp.TargetPath() + "': no frames");
        // Finish comes before the rename, so the target name never shows a video that is still
        // being completed.
        Writer.Finish();
        Temp.Commit();
    }
    std::string Describe() const override { return Writer.CodecName(); }
    TVideoWriter* VideoWriter() override { return &Writer; }

  private:
    TTemporaryFile Temp; // declared first: removed after the writer closed it
    TVideoWriter Writer;
};

class TPngSink : public TFrameSink {
  public:
    explicit TPngSink(const std::string& path) : Temp(path) {}
    // The frame index is ignored, as there is a single file name; Written tells Commit that there
    // is something to rename.
    void Write(long, const THostImage& frame) override {
        WritePngFile(Temp.TempPath(), frame);
        Written = true;
    }
    void Commit() override {
        if (!Written) Failure("nothing to write to '" + Temp.TargetPath() + "': no frames");
        Temp.Commit();
    }
    std::string Describe() const override { return "PNG"; }

  private:
    TTemporaryFile Temp;
    bool Written = false;
};

class TPngSequenceSink : public TFrameSink {
  public:
    explicit TPngSequenceSink(const TNumberPattern& pattern) : Pattern(pattern) {}
    void Write(long index, const THostImage& frame) override {
        // Recorded before the picture is written, so a write that fails halfway is still cleaned
        // up. The index goes straight into the name: frame 12 of "name_%04d.png" becomes
        // "name_0012.png".
        Files.push_back(std::make_unique<TTemporaryFile>(Pattern.Format(index)));
        WritePngFile(Files.back()->TempPath(), frame);
    }
    void Commit() override {
        if (Files.empty()) Failure("nothing to write to '" + Pattern.Format(0) + "': no frames");
        for (auto& file : Files)
            file->Commit();
    }
    std::string Describe() const override { return "PNG sequence"; }

  private:
    TNumberPattern Pattern;
    // Held by pointer because a TTemporaryFile can be neither copied nor moved when the vector
    // grows.
    std::vector<std::unique_ptr<TTemporaryFile>> Files;
};

class TNullSink : public TFrameSink {
  public:
    void Write(long, const THostImage&) override {}
    void Commit() override {}
    std::string Describe() const override { return "discarded"; }
};

} // namespace

std::unique_ptr<TFrameSink> OpenNullSink() {
    return std::make_unique<TNullSink>();
}

TSinkKind SinkKindOf(const std::string& path) {
    TNumberPattern pattern;
    const bool numbered = ParseNumberPattern(path, pattern);
    const std::string ext = LowerExtension(path);
    // PNG is tested first because it is the one kind that may be numbered; a numbered name with
    // another extension is refused below.
    if (ext == "png") return numbered ? TSinkKind::PngSequence : TSinkKind::Png;
    if (numbered) UsageError("output '" + path + "': numbered outputs are PNG sequences (name_%04d.png)");
    if (!IsVideoFileName(path))
        UsageError("output '" + path +
                   "': unknown extension (use .mp4, .mov, .mkv, .webm, .png or name_%04d.png)");
    return TSinkKind::Video;
}

std::unique_ptr<TFrameSink> OpenFrameSink(const std::string& path, int width, int height, int rateNum,
                                          int rateDen, long firstFrame, long lastFrame) {
    // Runs before the folder check, so a name of the wrong kind is reported as a usage error even
    // when its folder is missing too.
    const TSinkKind kind = SinkKindOf(path);
    CheckWritableFolder(path);
    switch (kind) {
    case TSinkKind::Video:
        return std::make_unique<TVideoSink>(path, width, height, rateNum, rateDen, firstFrame, lastFrame);
    case TSinkKind::Png:
        return std::make_unique<TPngSink>(path);
    case TSinkKind::PngSequence: {
        TNumberPattern pattern;
        // The result needs no check: SinkKindOf has already parsed this same path as a number
        // pattern.
        ParseNumberPattern(path, pattern);
        return std::make_unique<TPngSequenceSink>(pattern);
    }
    }
    return nullptr;
}
