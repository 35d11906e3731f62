/*
 * Renders each look in turn over the sample photographs or the chart and leaves two results in one
 * folder: a video reel of all looks and a contact sheet with a thumbnail of each. For every look,
 * a clip source feeds a render job whose frames pass through a titling sink into the one shared
 * reel. That sink also keeps one untitled frame, which is placed on the sheet once the job is
 * done. Reel and sheet are moved into place only after the last look, so a failure while rendering
 * leaves neither.
 */
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

#include "host/caption.h"
#include "host/commands.h"
#include "host/file_names.h"
#include "host/host_error.h"
#include "host/looks.h"
#include "host/png_io.h"
#include "host/sample_clip.h"
#include "host/settings_io.h"

namespace {

constexpr long kFramesPerLook = 48;

// Makes the folder and its missing parents by growing the path one character at a time and
// stopping at each slash and at the end: "a/b" tries "a", then "a/b". The empty piece before a
// leading slash is skipped.
void MakeFolder(const std::string& folder) {
    std::string partial;
    for (std::size_t i = 0; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            // The second FolderExists accepts a folder that another process made between the first
            // check and mkdir.
            if (!partial.empty() && !FolderExists(partial) && ::mkdir(partial.c_str(), 0777) != 0 &&
                !FolderExists(partial))
                Failure("cannot create folder '" + partial + "'");
        }
        if (i < folder.size()) partial += folder[i];
    }
}

// One look's part of the reel: its own shot of the photographs (or its stretch of the chart).
class TLookClip : public TFrameSource {
  public:
    const std::vector<THostImage>* Pictures = nullptr; ///< empty: the chart
    long Look = 0;
    long LookCount = 1;
    // The index counts from 0 within this look. The chart runs on across looks: with 48 frames
    // each, frame 5 of look 2 draws chart frame 101. A photo shot instead gets its progress from
    // 0.0 to 1.0, and a one-frame look gets 0.0 because the division would be by zero.
    bool ReadFrame(long index, THostImage& frame) override {
        if (frame.Width != Width || frame.Height != Height) frame = THostImage(Width, Height);
        if (Pictures->empty())
            DrawSampleFrame(frame, Look * FrameCount + index, LookCount * FrameCount);
        else
            DrawPhotoShot(frame, *Pictures, Look, FrameCount > 1 ? double(index) / double(FrameCount - 1) : 0.0);
        return true;
    }
};

// Puts the look's title on its frames on their way into the reel, after keeping
// one untitled frame for the contact sheet.
class TTitledSink : public TFrameSink {
  public:
    // Reel and look are held by reference, so both must outlive this sink.
    TTitledSink(TFrameSink& reel, const TLook& look, long offset, long frames)
        : Reel(reel), Look(look), Offset(offset), Frames(frames) {}
    long SheetFrame = 0;
    THostImage SheetPicture;
    void Write(long index, const THostImage& frame) override {
        // Copied before the captions are drawn, since the sheet writes the name under the
        // thumbnail itself.
        if (index == SheetFrame) SheetPicture = frame;
        THostImage titled = frame;
        // The title fades in over the first few frames and out over the last few.
        const long fade = std::min(6L, Frames / 4);
        // With 48 frames fade is 6: frame 0 gets 1/7, frame 6 reaches 1, and frame 47 is back at
        // 1/7. Looks under 4 frames have a fade of 0 and keep full opacity.
        const double opacity =
            fade < 1 ? 1.0 : std::min({1.0, double(index + 1) / double(fade + 1), double(Frames - index) / double(fade + 1)});
        const int height = titled.Height / 13, margin = titled.Height / 20;
        const int descriptionHeight = titled.Height / 30;
        // Reserves room for the description only when it is drawn, which needs at least 8 pixels
        // of text, so a frame height of 240 or more. At height 720 the title is 55 high, the
        // margin 36 and the description 24, which puts the title at 720 - 36 - 55 - 36 = 593.
        const int top = titled.Height - margin - height - (descriptionHeight >= 8 ? descriptionHeight * 3 / 2 : 0);
        DrawCaption(titled, Look.Name, margin, top, height, opacity);
        if (descriptionHeight >= 8)
            DrawCaption(titled, Look.Description, margin, top + height * 5 / 4, descriptionHeight, opacity * 0.9, false);
        Reel.Write(Offset + index, titled);
    }
    // Does nothing because later looks still write to the same reel; RunDemoCommand commits it
    // once at the end.
    void Commit() override {}
    std::string Describe() const override { return Reel.Describe(); }

  private:
    TFrameSink& Reel;
    const TLook& Look;
    long Offset;
    long Frames;
};

// The contact sheet: one frame per look in rows of four, each with its name beneath.
class TContactSheet {
  public:
    // For 1920x1080 frames and 5 looks, thumbnails are 480x270, labels 60 high, and the rows (5 +
    // 3) / 4 = 2. The sheet is then 4 * 480 + 5 * 8 = 1960 wide and 2 * 330 + 3 * 8 = 684 high.
    // Labels are dropped when a ninth of the thumbnail height is under 8 pixels.
    TContactSheet(int frameWidth, int frameHeight, std::size_t looks)
        : ThumbW(std::max(1, frameWidth / 4)), ThumbH(std::max(1, frameHeight / 4)),
          LabelH(ThumbH / 9 >= 8 ? ThumbH / 9 * 2 : 0),
          Rows(int((looks + kColumns - 1) / kColumns)),
          Sheet(kColumns * ThumbW + (kColumns + 1) * kGap, Rows * (ThumbH + LabelH) + (Rows + 1) * kGap) {
        for (std::size_t i = 0; i < Sheet.Pixels.size(); i += 4)
            Sheet.Pixels[i] = 28, Sheet.Pixels[i + 1] = 24, Sheet.Pixels[i + 2] = 24, Sheet.Pixels[i + 3] = 255;
    }
    void Place(std::size_t index, const THostImage& frame, const std::string& name) {
        // No frame was kept for this look, so its cell stays background.
        if (frame.Width == 0) return;
        const THostImage thumb = ScaleImageDown(frame, ThumbW, ThumbH);
        // Cells fill left to right, then down: index 5 lands in column 1 of row 1, both counted
        // from 0.
        const int x0 = kGap + int(index % kColumns) * (ThumbW + kGap);
        const int y0 = kGap + int(index / kColumns) * (ThumbH + LabelH + kGap);
        // Copied row by row because a sheet row is longer than a thumbnail row; the offset is in
        // bytes, 4 to a pixel.
        for (int y = 0; y < ThumbH; ++y)
            std::copy(thumb.Row(y), thumb.Row(y) + thumb.Stride(), Sheet.Row(y0 + y) + x0 * 4);
        if (LabelH > 0) {
            const int height = LabelH / 2;
            const int width = CaptionWidth(name, height);
            // Centres the name under its thumbnail; one wider than the thumbnail starts at its
            // left edge instead.
            DrawCaption(Sheet, name, x0 + std::max(0, (ThumbW - width) / 2), y0 + ThumbH + LabelH / 5, height);
        }
    }
    const THostImage& Image() const { return Sheet; }

  private:
    static constexpr int kColumns = 4, kGap = 8;
    // Must stay declared before Sheet, whose size is computed from these when the members are
    // initialised.
    int ThumbW, ThumbH, LabelH, Rows;
    THostImage Sheet;
};

} // namespace

int RunDemoCommand(const TOptions& options) {
    const std::string folder = options.Output.empty() ? "demo-output" : options.Output;
    const std::string pluginFolder = PluginFolder();
    const std::vector<TLook> looks = ListLooks(LooksFolderOf(pluginFolder));
    if (looks.empty()) Failure("there are no looks in '" + LooksFolderOf(pluginFolder) + "'");
    const long perLook = options.Duration > 0 ? options.Duration : kFramesPerLook;
    const int width = options.Width > 0 ? options.Width : kSampleWidth;
    const int height = options.Height > 0 ? options.Height : kSampleHeight;
    // An empty list is how the clips below are told to draw the chart.
    const std::vector<THostImage> pictures =
        options.Sample == "chart" ? std::vector<THostImage>{}
                                  : LoadSamplePictures(pluginFolder + "/" + kSamplePicturesFolderName);

    TPlugin plugin;
    MakeFolder(folder);
    const std::string videoPath = folder + "/vitrelle-demo.mp4";
    const std::string sheetPath = folder + "/contact-sheet.png";
    // Opened before any rendering, so a folder that cannot be written to is reported at once.
    auto reel = OpenFrameSink(videoPath, width, height, kSampleRate, 1);
    TContactSheet sheet(width, height, looks.size());
    if (!options.Quiet)
        std::fprintf(stderr, "rendering %zu looks, %ld frames each (%dx%d), over the %s...\n", looks.size(), perLook,
                     width, height, pictures.empty() ? "chart" : "photographs");
    for (std::size_t k = 0; k < looks.size(); ++k) {
        const TLook& look = looks[k];
        if (!options.Quiet) std::fprintf(stderr, "%s\n", look.Name.c_str());
        TLookClip clip;
        clip.Width = width, clip.Height = height;
        clip.RateNum = kSampleRate, clip.RateDen = 1;
        clip.FrameCount = perLook;
        clip.Description = "sample clip";
        clip.Pictures = &pictures;
        clip.Look = long(k), clip.LookCount = long(looks.size());

        // A new session for each look starts from default settings, so no session state carries
        // over from the look before.
        THostSession session;
        session.SetTimebase(kSampleRate, 1);
        session.AdoptSettings(NewDefaultSettings(int(perLook)));
        ApplyLook(session, look, int(perLook), pluginFolder);
        CheckPixelFormat(plugin, session);

        // The offset gives each look its own stretch of the reel: with 48 frames, look 2 fills
        // frames 96 to 143.
        TTitledSink titled(*reel, look, long(k) * perLook, perLook);
        // Three fifths of the way in, frame 28 of 48. The result is always below perLook, so the
        // frame lies within the job's range.
        titled.SheetFrame = perLook * 3 / 5;
        TRenderJob job;
        job.Source = &clip;
        job.Plugin = &plugin;
        job.Session = &session;
        job.Sink = &titled;
        job.First = 0;
        job.Last = perLook - 1;
        job.ClipLength = perLook;
        job.Progress = !options.Quiet;
        RunRenderJob(job);
        sheet.Place(k, titled.SheetPicture, look.Name);
    }
    // The sheet is fully written under its temporary name before the reel is committed, so a
    // failed PNG write leaves no reel either.
    TTemporaryFile sheetFile(sheetPath);
    WritePngFile(sheetFile.TempPath(), sheet.Image());
    reel->Commit();
    sheetFile.Commit();
    if (!options.Quiet) std::fprintf(stderr, "wrote %s and %s\n", videoPath.c_str(), sheetPath.c_str());
    return 0;
}
