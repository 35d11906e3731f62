// The gradient bitmap chooser: reduction factor, reading at a factor, the
// preview bitmap and its panning limits, and the chooser played through the
// headless file dialog as a user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <unistd.h>

#include "params/settings.h"
#include "platform/gui/backend.h"
#include "platform/gui/backends/headless/headless.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"
#include "ui/dialog/gradient_chooser.h"
#include "ui/dialog/gradient_preview.h"
#include "ui/dialog/gradient_sample.h"
#include "ui/dialog/setup_state.h"

namespace fs = std::filesystem;

namespace {

using TBytes = std::vector<std::uint8_t>;

// Appends the low `bytes` bytes of `v`, lowest first, the byte order of bitmap files: Put(b, 40,
// 4) adds 40, 0, 0, 0. `bytes` must not exceed 4, since a shift by 32 or more is undefined for a
// 32-bit value.
void Put(TBytes& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

/// A bitmap file; `pixel(x, y)` gives 0xRRGGBB (24 bits) or a palette index (8 bits)
/// for y counted from the top.
TBytes Bitmap(int width, int height, int depth, const std::function<std::uint32_t(int, int)>& pixel,
              const std::vector<std::uint32_t>& palette = {}, bool topDown = false) {
    // Bitmap rows are padded to a multiple of 4 bytes. Five pixels of 24 bits take 15 bytes: (15 +
    // 3) & ~3 = 16. Six pixels of 8 bits take 6: (6 + 3) & ~3 = 8.
    const int rowBytes = ((depth == 24 ? 3 * width : width) + 3) & ~3;
    // The pixels follow a 14-byte file header and a 40-byte info header, and with 8 bits also 256
    // palette entries of 4 bytes each.
    const std::uint32_t offset = 54 + (depth == 8 ? 1024 : 0);
    TBytes b{'B', 'M'};
    Put(b, offset + static_cast<std::uint32_t>(rowBytes * height), 4);
    Put(b, 0, 4);
    Put(b, offset, 4);
    Put(b, 40, 4);
    // Width lands at byte 18, height at 22 and depth at 28. Tests below patch these positions
    // directly, so the order and size of the fields written before them must stay.
    Put(b, static_cast<std::uint32_t>(width), 4);
    // A negative height marks a file whose first row is the top one; the cast keeps its two's
    // complement bits.
    Put(b, static_cast<std::uint32_t>(topDown ? -height : height), 4);
    Put(b, 1, 2);
    Put(b, static_cast<std::uint32_t>(depth), 2);
    // Zeros here mean no compression and, with 8 bits, a full palette of 256 entries, which is why
    // the loop below writes 256 entries even when `palette` is shorter.
    for (int i = 0; i < 6; ++i) Put(b, 0, 4);
    if (depth == 8)
        for (int i = 0; i < 256; ++i) Put(b, i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0, 4);
    for (int i = 0; i < height; ++i) {
        // Turns the file's row number into the picture's. With height 5, a bottom-up file starts
        // with picture row 4, a top-down one with row 0.
        const int row = topDown ? i : height - 1 - i;
        const std::size_t start = b.size();
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = pixel(x, row);
            if (depth == 24)
                Put(b, v & 0xFF, 1), Put(b, (v >> 8) & 0xFF, 1), Put(b, (v >> 16) & 0xFF, 1);
            else
                Put(b, v, 1);
        }
        // Fills the row up to its padded length with zeros; the readers find the next row only at
        // a multiple of `rowBytes`.
        b.resize(start + static_cast<std::size_t>(rowBytes), 0);
    }
    return b;
}

// A smooth two-way colour gradient, the kind of picture the mirror takes.
std::uint32_t Gradient(int x, int y, int w, int h) {
    // Red runs from 0 to 255 across the width; max(1, w - 1) keeps a picture one pixel wide from
    // dividing by zero. Blue falls from 255 to 128, so column 0 already holds a 255. That is why
    // the panel test expects "Levels: 255" at whatever factor the file is read.
    const std::uint32_t r = static_cast<std::uint32_t>(255 * x / std::max(1, w - 1));
    const std::uint32_t g = static_cast<std::uint32_t>(80 + 150 * y / std::max(1, h - 1));
    const std::uint32_t b = 255 - r / 2;
    return r << 16 | g << 8 | b;
}

// Gives each test an empty folder, zeroed settings and a setup state that points at both, so the
// chooser starts in `Dir` and writes its result where StoredPath() and the tests read it.
class GradientChooser : public ::testing::Test {
  protected:
    fs::path Dir;
    std::unique_ptr<TLensSettings> Settings = std::make_unique<TLensSettings>();

    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        Dir = fs::temp_directory_path() / ("vt_gradient_" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        // Zeroing leaves GradientLoaded at 0 and GradientPath empty, so a test that needs an
        // earlier choice must set both itself.
        std::memset(Settings.get(), 0, sizeof(TLensSettings));
        SetupState().Settings = Settings.get();
        std::snprintf(SetupState().PresetFolder, sizeof SetupState().PresetFolder, "%s", Dir.c_str());
    }
    void TearDown() override {
        SetHeadlessDriver(nullptr);
        // The setup state holds only a raw pointer. It is cleared here because the settings die
        // with the fixture.
        SetupState().Settings = nullptr;
        SetupState().PresetFolder[0] = '\0';
        ShutdownGui();
        fs::remove_all(Dir);
    }
    std::string Write(const std::string& name, const TBytes& bytes) {
        const std::string path = (Dir / name).string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a caller opens the path.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    std::string WriteGradient(const std::string& name, int w, int h) {
        return Write(name, Bitmap(w, h, 24, [&](int x, int y) { return Gradient(x, y, w, h); }));
    }
    std::string StoredPath() const { return Settings->GradientPath; }
};

void TypeName(HWindow fileDialog, const std::string& name) {
    HWindow edit = GetDlgItem(fileDialog, kFileNameId);
    SetFocus(edit);
    // Selects the whole text, so that typing replaces the initial "*.bmp" instead of adding to it.
    SendMessage(edit, EM_SETSEL, 0, -1);
    HeadlessType(name);
}

void SelectInList(HWindow fileDialog, const std::string& file) {
    HWindow list = GetDlgItem(fileDialog, kFileListId);
    const int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT));
    for (LResult i = 0, n = SendMessage(list, LB_GETCOUNT); i < n; ++i) {
        std::string text;
        SendMessage(list, LB_GETTEXT, static_cast<WParam>(i), reinterpret_cast<LParam>(&text));
        // Clicks the middle of row i: with rows 16 high, row 2 is hit at y = 40. The position
        // counts from the list's first entry, so the list must be unscrolled and the row in view.
        if (text == file) return HeadlessClick(list, {10, static_cast<int>(i) * h + h / 2});
    }
    FAIL() << "no " << file << " in the file list";
}

// The chooser's panel: the file dialog's child that holds "Show Preview".
HWindow PanelOf(HWindow fileDialog) {
    for (HWindow child : GetChildren(fileDialog))
        if (GetDlgItem(child, 667)) return child;
    // A window without the panel gives null. RunChooser asks this for whichever window is active,
    // including the message box of the damaged file test, whose step ignores the argument.
    return nullptr;
}

/// Runs the chooser with each step playing the user at the next wait.
bool RunChooser(std::vector<std::function<void(HWindow fileDialog, HWindow panel)>> steps) {
    std::size_t next = 0;
    SetHeadlessDriver([&] {
        // Further waits after the last step get no input from here.
        if (next >= steps.size()) return;
        HWindow active = GetActiveWindow();
        // `next` advances before the step runs. A step that opens another modal window causes a
        // nested wait inside itself, and that wait must play the following step, not the same one
        // again.
        steps[next++](active, PanelOf(active));
    });
    const bool chosen = RunGradientChooser(nullptr);
    // The driver refers to `next` and `steps` in this frame, so it has to be removed before they
    // go out of scope.
    SetHeadlessDriver(nullptr);
    // Fails when the dialog closed earlier than the script expected, which would otherwise skip
    // the checks in the remaining steps unnoticed.
    EXPECT_EQ(next, steps.size()) << "every step ran";
    return chosen;
}

} // namespace

TEST(GradientSample, ReductionFactor) {
    const fs::path dir = fs::temp_directory_path() / ("vt_gradient_factor_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct TCase {
        int Width, Height, ContainerWidth, ContainerHeight, Factor;
    };
    // The factor is the larger of width / container width and height / container height in whole
    // numbers, at least 1. For 1000 x 1000 in 200 x 125 that is max(5, 8) = 8; 399 / 200 rounds
    // down to 1. A width of zero or less gives 1 even where the height alone would give 4, while a
    // negative height counts by its size.
    const TCase cases[] = {
        {1000, 100, 200, 125, 5}, {1000, 1000, 200, 125, 8}, {100, 100, 200, 125, 1},
        {399, 124, 200, 125, 1},  {0, 500, 200, 125, 1},     {-4000, 10, 200, 125, 1},
        {100, -1000, 200, 125, 8}, // top-down
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        // A valid 1 x 1 file lends its header; the sizes are then overwritten at bytes 18 and 22.
        // Only the 54 header bytes are written, so the factor has to come from the header without
        // any pixels behind it.
        TBytes header = Bitmap(1, 1, 24, [](int, int) { return 0u; });
        std::memcpy(header.data() + 18, &c.Width, 4);
        std::memcpy(header.data() + 22, &c.Height, 4);
        const std::string path = (dir / "f.bmp").string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header.data()), 54);
        EXPECT_EQ(GradientReductionFactor(path, c.ContainerWidth, c.ContainerHeight), c.Factor);
    }
    EXPECT_EQ(GradientReductionFactor((dir / "missing.bmp").string(), 200, 125), 1);
    fs::remove_all(dir);
}

TEST_F(GradientChooser, ReadsEveryKthPixelOf24And8BitBitmapsTopRowFirst) {
    // 24 bits: pixel (x, y from the top) = 0xRRGGBB with red x, green y.
    const std::string rgb = Write("rgb.bmp", Bitmap(5, 5, 24, [](int x, int y) { return std::uint32_t(x * 40) << 16 | std::uint32_t(y * 50) << 8 | 7u; }));
    // Five pixels at factor 2 give 5 / 2 = 2 samples each way: the remainder is dropped, and
    // SourceWidth still tells the file's own width.
    TGradientSample s = ReadGradientSample(rgb, 2);
    ASSERT_EQ(s.Width, 2);
    ASSERT_EQ(s.Height, 2);
    EXPECT_EQ(s.SourceWidth, 5);
    // Rows 0 and 2 from the file's bottom (picture rows 4 and 2), columns 0 and 2, top row first.
    EXPECT_EQ(s.Rgb, (TBytes{0, 100, 7, 80, 100, 7, 0, 200, 7, 80, 200, 7}));
    // The largest channel value among the pixels read: green of picture row 4, 4 * 50 = 200.
    EXPECT_EQ(s.Levels, 200);
    // A top-down file shows the same picture.
    const std::string flipped = Write("flipped.bmp", Bitmap(5, 5, 24, [](int x, int y) { return std::uint32_t(x * 40) << 16 | std::uint32_t(y * 50) << 8 | 7u; }, {}, true));
    EXPECT_EQ(ReadGradientSample(flipped, 1).Rgb, ReadGradientSample(rgb, 1).Rgb);

    // 8 bits: a palette of dark greys reports their largest channel value.
    const std::vector<std::uint32_t> greys = {0x101010, 0x202020, 0x303030, 0xF0F0F0};
    // Columns cycle through entries 0, 1 and 2, which makes 0x30 the brightest value in use. The
    // 0xF0 of entry 3 would show up in Levels if the whole palette were searched instead of the
    // pixels.
    const std::string grey = Write("grey.bmp", Bitmap(6, 3, 8, [](int x, int) { return std::uint32_t(x % 3); }, greys));
    s = ReadGradientSample(grey, 1);
    ASSERT_EQ(s.Width, 6);
    EXPECT_EQ(s.Levels, 0x30) << "entry 3 is never used";
    EXPECT_EQ(std::vector<std::uint8_t>(s.Rgb.begin(), s.Rgb.begin() + 6), (TBytes{16, 16, 16, 32, 32, 32}));

    // Depths other than 24 and 8, and damaged files, give no pixels.
    TBytes deep = Bitmap(4, 4, 24, [](int, int) { return 0xFFFFFFu; });
    // Byte 28 is the low byte of the depth field. The file now claims 32 bits while the rest stays
    // a well-formed 24-bit one.
    deep[28] = 32;
    TBytes cut = Bitmap(64, 64, 24, [](int, int) { return 0xFFFFFFu; });
    // The full file has 54 + 64 * 192 = 12342 bytes; half of that keeps the headers intact and
    // loses pixel rows.
    cut.resize(cut.size() / 2);
    for (const std::string& bad : {Write("deep.bmp", deep), Write("cut.bmp", cut), Write("tiny.bmp", TBytes{'B', 'M'})})
        EXPECT_TRUE(ReadGradientSample(bad, 1).Rgb.empty()) << bad;
}

TEST(GradientPreview, SizeCentringAndPanningLimits) {
    // Each pixel carries its own position, red for x and green for y, with a constant blue. The
    // checks can thus read from a preview pixel which image pixel it was copied from. Sizes up to
    // 256 fit into a byte.
    auto sampleOf = [](int w, int h) {
        TGradientSample s;
        s.Width = w, s.Height = h, s.Levels = 255;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s.Rgb.insert(s.Rgb.end(), {std::uint8_t(x), std::uint8_t(y), 9});
        return s;
    };
    struct TCase {
        int ImageWidth, ImageHeight, PanX, PanY;
        int BitmapWidth, BitmapHeight, CentreX, CentreY, LimitedPanX, LimitedPanY;
    };
    // Centring takes half of the free space, (125 - 20) / 2 = 52, and a pan is limited to image
    // size minus container size, 250 - 200 = 50 and 200 - 125 = 75. In the last case the margin
    // comes from the unrounded width: (200 - 103) / 2 = 48, not 50.
    const TCase cases[] = {
        {200, 20, 0, 0, 200, 20, 0, 52, 0, 0},      // 1000 x 100 at factor 5
        {250, 200, 999, 999, 200, 125, 0, 0, 50, 75}, // panned past the far edges
        {250, 200, -5, -9, 200, 125, 0, 0, 0, 0},     // and past the near ones
        {103, 50, 1, 0, 100, 50, 48, 37, 1, 0},       // width rounded down to a multiple of 4
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.ImageWidth) + "x" + std::to_string(c.ImageHeight));
        TGradientPreviewState s;
        s.Width = 200, s.Height = 125, s.PanX = c.PanX, s.PanY = c.PanY;
        BuildGradientPreview(s, sampleOf(c.ImageWidth, c.ImageHeight));
        ASSERT_TRUE(s.HasBitmap());
        EXPECT_EQ(s.Header.biWidth, c.BitmapWidth);
        // The negative height makes the bitmap top-down, so `Bits` begins with the top row.
        EXPECT_EQ(-s.Header.biHeight, c.BitmapHeight);
        EXPECT_EQ(s.Header.biBitCount, 24);
        EXPECT_EQ(s.CentreX, c.CentreX);
        EXPECT_EQ(s.CentreY, c.CentreY);
        EXPECT_EQ(s.PanX, c.LimitedPanX);
        EXPECT_EQ(s.PanY, c.LimitedPanY);
        // The shown part's first and last pixels, blue first.
        EXPECT_EQ((TBytes{s.Bits[0], s.Bits[1], s.Bits[2]}), (TBytes{9, std::uint8_t(s.PanY), std::uint8_t(s.PanX)}));
        // The last three bytes are a pixel and not padding because the width is a multiple of 4:
        // 100 pixels take 300 bytes, already a multiple of 4.
        const std::size_t last = s.Bits.size() - 3;
        // For the image panned to its far edges this is 50 + 200 - 1 = 249, the last column of
        // 250.
        EXPECT_EQ(s.Bits[last + 2], std::uint8_t(s.PanX + c.BitmapWidth - 1));
        EXPECT_EQ(s.Bits[last + 1], std::uint8_t(s.PanY + c.BitmapHeight - 1));
    }
}

TEST_F(GradientChooser, ChosenBitmapBecomesTheMirrorSource) {
    const std::string wide = WriteGradient("sky.BMP", 1000, 100);
    WriteGradient("a.bmp", 40, 40);
    WriteGradient("plain", 40, 40); // a bitmap without extension, and no plain.bmp
    // A name typed without extension prefers the file with ".bmp" added and falls back to the bare
    // name, as "plain" shows. sky.BMP and sky.bmp are separate files here, which takes a
    // case-sensitive file system.
    WriteGradient("sky", 40, 40);   // sky and sky.bmp both exist
    WriteGradient("sky.bmp", 40, 40);
    struct TCase {
        const char* Typed;
        std::string Stored;
    };
    const TCase cases[] = {
        {"sky.BMP", wide}, {"a.bmp", (Dir / "a.bmp").string()},
        {"sky", (Dir / "sky.bmp").string()}, {"plain", (Dir / "plain").string()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Typed);
        // Reset for each case, otherwise the 1 left by the previous one would satisfy the check
        // below.
        Settings->GradientLoaded = 0;
        EXPECT_TRUE(RunChooser({[&](HWindow d, HWindow) {
            EXPECT_EQ(GetWindowText(d), "Open Gradient BitMap");
            EXPECT_EQ(GetDlgItemText(d, kFileNameId), "*.bmp");
            TypeName(d, c.Typed);
            HeadlessKey(VK_RETURN);
        }}));
        EXPECT_EQ(Settings->GradientLoaded, 1);
        EXPECT_EQ(StoredPath(), c.Stored);
    }
    // Cancelling switches the gradient off; the path stays.
    EXPECT_FALSE(RunChooser({[](HWindow, HWindow) { HeadlessKey(VK_ESCAPE); }}));
    EXPECT_EQ(Settings->GradientLoaded, 0);
    // This is the path of the last entry in `cases`; a case added after it changes what is
    // expected here.
    EXPECT_EQ(StoredPath(), (Dir / "plain").string());
}

TEST_F(GradientChooser, KeysPressedInThePanelGoToTheOpenDialog) {
    // Static because the window procedure below must be a plain function pointer, and a lambda
    // that captures cannot become one.
    static std::vector<WParam> heard;
    static TWndProc original = nullptr;
    heard.clear();
    RunChooser({[](HWindow d, HWindow panel) {
        original = SetWindowProc(d, [](HWindow h, unsigned m, WParam wp, LParam lp) -> LResult {
            if (m == WM_KEYDOWN) heard.push_back(wp);
            return CallWindowProc(original, h, m, wp, lp);
        });
        // A key the panel itself is handed (it passes the focus on to its controls when it gets it).
        for (unsigned key : {VK_DOWN, VK_HOME}) SendMessage(panel, WM_KEYDOWN, key, 0);
        // The original procedure returns before Escape is pressed, so that key is not recorded and
        // `heard` holds just the two sent to the panel.
        SetWindowProc(d, original);
        HeadlessKey(VK_ESCAPE);
    }});
    EXPECT_EQ(heard, (std::vector<WParam>{VK_DOWN, VK_HOME}));
}

TEST_F(GradientChooser, DamagedBitmapGivesAMessageAndChangesNothing) {
    const std::string good = WriteGradient("good.bmp", 64, 64);
    TBytes cut = Bitmap(64, 64, 24, [](int, int) { return 0x808080u; });
    cut.resize(cut.size() / 2);
    Write("cut.bmp", cut);
    // An earlier choice is in place, so the test can tell "unchanged" from "cleared": a refused
    // file keeps the flag at 1, whereas cancelling sets it to 0.
    Settings->GradientLoaded = 1;
    std::snprintf(Settings->GradientPath, sizeof Settings->GradientPath, "%s", good.c_str());
    std::string message;
    EXPECT_FALSE(RunChooser({
        [](HWindow d, HWindow) {
            TypeName(d, "cut.bmp");
            HeadlessKey(VK_RETURN);
        },
        [&](HWindow box, HWindow) {
            // In this step the active window is the message box; its text is gathered from the
            // static controls among its children.
            for (HWindow k : GetChildren(box))
                if (GetWindowClassName(k) == kStaticClass) message += GetWindowText(k);
            HeadlessKey(VK_RETURN);
        },
    }));
    EXPECT_NE(message.find("\"cut.bmp\" cannot be used as a gradient"), std::string::npos) << message;
    EXPECT_EQ(Settings->GradientLoaded, 1);
    EXPECT_EQ(StoredPath(), good);
}

TEST_F(GradientChooser, PanelShowsSizeLevelsAndPreviewOfTheSelection) {
    WriteGradient("wide.bmp", 1000, 100);
    WriteGradient("photo.bmp", 700, 500);
    const std::vector<std::uint32_t> greys = {0x000000, 0x202020, 0x404040, 0x606060};
    // Four bands of 75 columns use entries 0 to 3. The brightest is 0x60, hence "Levels: 96"
    // below.
    Write("greys.bmp", Bitmap(300, 90, 8, [](int x, int) { return std::uint32_t(x / 75); }, greys));
    // Readable but entirely black: the panel reports its size, yet with 0 levels it offers no
    // preview, the same note as for the damaged file.
    Write("black.bmp", Bitmap(30, 30, 24, [](int, int) { return 0u; }));
    TBytes cut = Bitmap(64, 64, 24, [](int, int) { return 0x808080u; });
    cut.resize(cut.size() / 2);
    Write("cut.bmp", cut);
    const std::string screens = VT_SCREENS_DIR;

    struct TCase {
        const char* File;
        const char *Width, *Height, *Levels, *Note;
        bool Preview;
        int SourceWidth, SourceHeight;
        const char* Screen;
    };
    // Width and Height name the file's size; the panel shows it divided by the reduction factor.
    const TCase cases[] = { // the preview switch is off
        {"wide.bmp", "Width: 1000", "Height: 100", "Levels: 255", "", false, 0, 0, nullptr},
        {"greys.bmp", "Width: 300", "Height: 90", "Levels: 96", "", false, 0, 0, nullptr},
    };
    const TCase previewed[] = {
        {"wide.bmp", "Width: 1000", "Height: 100", "Levels: 255", "", true, 1000, 100, "chooser-wide.png"},
        {"photo.bmp", "Width: 700", "Height: 500", "Levels: 255", "", true, 700, 500, "chooser-24bit.png"},
        {"greys.bmp", "Width: 300", "Height: 90", "Levels: 96", "", true, 300, 90, "chooser-8bit.png"},
        {"cut.bmp", "Width: 0", "Height: 0", "Levels: 0", "No Available", false, 0, 0, "chooser-damaged.png"},
        {"black.bmp", "Width: 30", "Height: 30", "Levels: 0", "No Available", false, 0, 0, nullptr},
    };
    // An ASSERT in here only leaves the lambda, so after a failed check the loops below go on with
    // the next file.
    auto check = [&](HWindow d, HWindow panel, const TCase& c) {
        SCOPED_TRACE(c.File);
        SelectInList(d, c.File);
        const TGradientPreviewState* s = GradientPreviewOf(GetDlgItem(panel, 1392));
        ASSERT_TRUE(s);
        // The sizes are those of the picture read at the container's reduction factor.
        const auto reduced = [&](const char* fileSize, const char* label) {
            // Takes the number after the space and divides it: at factor 5 "Width: 1000" becomes
            // "Width: 200". max(1, ...) avoids dividing by a factor of zero.
            return std::string(label) + std::to_string(std::atoi(std::strchr(fileSize, ' ') + 1) / std::max(1, s->Factor));
        };
        EXPECT_EQ(GetDlgItemText(panel, 1393), reduced(c.Width, "Width: "));
        EXPECT_EQ(GetDlgItemText(panel, 1394), reduced(c.Height, "Height: "));
        EXPECT_EQ(GetDlgItemText(panel, 1395), c.Levels);
        EXPECT_EQ(GetDlgItemText(panel, 1396), c.Note);
        ASSERT_EQ(s->HasBitmap(), c.Preview);
        if (c.Preview) {
            const int k = s->Factor;
            EXPECT_EQ(k, std::max({1, c.SourceWidth / s->Width, c.SourceHeight / s->Height}));
            // In a 200 x 125 container, 700 x 500 would have factor max(1, 3, 4) = 4 and be read
            // 175 wide, which rounds down to 172.
            EXPECT_EQ(s->Header.biWidth, std::min(s->Width, c.SourceWidth / k) / 4 * 4);
            EXPECT_EQ(-s->Header.biHeight, std::min(s->Height, c.SourceHeight / k));
        }
        if (c.Screen) {
            EXPECT_TRUE(SaveWindowPng(d, screens + "/" + c.Screen));
        }
    };
    // The switch starts off; ticked once, it stays on for the next opening.
    RunChooser({[&](HWindow d, HWindow panel) {
        EXPECT_EQ(IsDlgButtonChecked(panel, 667), BST_UNCHECKED);
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(panel, 1392)));
        // These files are checked before the switch is clicked, since they expect sizes and levels
        // without a preview bitmap.
        for (const TCase& c : cases) check(d, panel, c);
        SendMessage(GetDlgItem(panel, 667), BM_CLICK);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(panel, 1392)));
    }});
    RunChooser({[&](HWindow d, HWindow panel) {
        EXPECT_EQ(IsDlgButtonChecked(panel, 667), BST_CHECKED);
        for (const TCase& c : previewed) check(d, panel, c);

        // Dragging pans the view, within the image.
        SelectInList(d, "wide.bmp");
        HWindow container = GetDlgItem(panel, 1392);
        const TGradientPreviewState* s = GradientPreviewOf(container);
        const int iw = 1000 / s->Factor, ih = 100 / s->Factor;
        // With more than 10 hidden columns, the first drag of 10 pixels stays below the panning
        // limit and can be measured exactly.
        ASSERT_GT(iw, s->Header.biWidth + 10) << "the bitmap is wider than the container";
        ASSERT_LT(ih, s->Height) << "and lower";
        HeadlessMouseDown(container, {150, 100});
        HeadlessMouseMove(container, {140, 95});
        // Dragging left by 150 - 140 = 10 shows what lies 10 pixels further right. The 5 pixels
        // upwards have no effect, because the image is lower than the container.
        EXPECT_EQ(s->PanX, 10);
        EXPECT_EQ(s->PanY, 0) << "nothing to pan vertically";
        // Asks for a pan of 150 + 900 = 1050, more than the picture's full 1000 columns, so the
        // limit applies at any factor.
        HeadlessMouseMove(container, {-900, -900});
        HeadlessMouseUp(container, {-900, -900});
        EXPECT_EQ(s->PanX, iw - s->Header.biWidth);
        EXPECT_EQ(s->PanY, 0);
        EXPECT_TRUE(SaveWindowPng(d, screens + "/chooser-panned.png"));

        SendMessage(GetDlgItem(panel, 667), BM_CLICK); // off again: no preview bitmap
        EXPECT_FALSE(s->HasBitmap());
        EXPECT_FALSE(IsWindowEnabled(container));
    }});
}
