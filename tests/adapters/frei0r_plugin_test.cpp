// The frei0r filter as a host loads it: dlopen'ed vitrelle.so, driven only
// through its f0r_* functions, compared pixel for pixel with the plug-in
// driven directly through its entry point (what `vitrelle render` does).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "adapters/frei0r/frei0r_api.h"
#include "host/looks.h"
#include "host/param_edit.h"
#include "host/plugin.h"
#include "host/settings_io.h"
#include "params/catalogue.h"
#include "params/settings.h"
#include "tests/support/png_image.h"

namespace {

// The test picture is 160 by 120, and clips last 10 frames unless a test says otherwise, so keys
// at @0 and @9 sit on the first and the last frame.
constexpr int kWidth = 160, kHeight = 120, kClip = 10;
// Must agree with the 25/1 timebase that Reference gives its session, or the two sides would place
// the same frame at different times.
constexpr double kRate = 25;

// Falls back to a path relative to the working directory, so without the variable the tests have
// to run from the folder that holds bin.
std::string BinFolder() {
    const char* bin = std::getenv("VITRELLE_BIN");
    return bin ? bin : "bin";
}

// The f0r_* functions of one loaded vitrelle.so.
struct TFrei0r {
    void* Library = nullptr;
    int (*Init)() = nullptr;
    void (*Deinit)() = nullptr;
    void (*PluginInfo)(f0r_plugin_info_t*) = nullptr;
    void (*ParamInfo)(f0r_param_info_t*, int) = nullptr;
    f0r_instance_t (*Construct)(unsigned, unsigned) = nullptr;
    void (*Destruct)(f0r_instance_t) = nullptr;
    void (*SetParam)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*GetParam)(f0r_instance_t, f0r_param_t, int) = nullptr;
    void (*Update)(f0r_instance_t, double, const std::uint32_t*, std::uint32_t*) = nullptr;

    // A failed dlopen returns early and leaves every function pointer null, which Complete() then
    // reports. RTLD_NOW makes an unresolved function fail here rather than in the middle of a
    // render.
    TFrei0r() {
        const std::string path = BinFolder() + "/frei0r-1/vitrelle.so";
        Library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!Library) return;
        Bind(Init, "f0r_init");
        Bind(Deinit, "f0r_deinit");
        Bind(PluginInfo, "f0r_get_plugin_info");
        Bind(ParamInfo, "f0r_get_param_info");
        Bind(Construct, "f0r_construct");
        Bind(Destruct, "f0r_destruct");
        Bind(SetParam, "f0r_set_param_value");
        Bind(GetParam, "f0r_get_param_value");
        Bind(Update, "f0r_update");
    }
    ~TFrei0r() {
        if (Library) dlclose(Library);
    }
    // The function type is deduced from the member being filled. dlsym gives null for a name the
    // library does not export, so a missing function shows up in Complete().
    template <typename F> void Bind(F& f, const char* name) { f = reinterpret_cast<F>(dlsym(Library, name)); }
    bool Complete() const {
        return Library && Init && Deinit && PluginInfo && ParamInfo && Construct && Destruct && SetParam &&
               GetParam && Update;
    }
};

// A temporary folder removed with its files.
struct TScratch {
    std::string Path;
    TScratch() {
        // mkdtemp writes the folder's final name over the six X characters, so the pattern has to
        // be a writable array and not a string literal.
        char pattern[] = "/tmp/vitrelle-frei0r-XXXXXX";
        Path = mkdtemp(pattern);
    }
    ~TScratch() { std::system(("rm -rf '" + Path + "'").c_str()); }
    std::string operator/(const std::string& name) const { return Path + "/" + name; }
};

// A photograph cropped to the test size, as RGBA (the frei0r order).
std::vector<std::uint32_t> Photo() {
    // Runs while the fixture is being constructed and returns a value, so a failed load is
    // reported with EXPECT and not ASSERT, which needs a void function.
    TTestImage image;
    EXPECT_TRUE(LoadPngImage(TestDataPath("pictures/chelsea.png"), image));
    std::vector<std::uint32_t> rgba(std::size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The crop starts at column 150 and row 60: test pixel (0, 0) comes from picture pixel
            // (150, 60) and (159, 119) from (309, 179). The picture must be at least 310 by 180.
            const std::uint8_t* p = &image.Pixels[std::size_t(y + 60) * image.Stride() + std::size_t(x + 150) * 4];
            // The loaded picture stores alpha first; moving p[0] to the end turns A, R, G, B into
            // R, G, B, A.
            const std::uint8_t bytes[4] = {p[1], p[2], p[3], p[0]};
            std::memcpy(&rgba[std::size_t(y) * kWidth + x], bytes, 4);
        }
    return rgba;
}

// Builds a settings handle for a clip of `clip` frames from --set / --key style edits.
THandle MakeSettings(const std::vector<std::pair<bool, std::string>>& edits, int clip = kClip) {
    // The caller owns the returned handle and passes it on to SaveSettings or Reference, or
    // disposes of it itself.
    THandle handle = NewDefaultSettings(clip);
    std::vector<TParameterEdit> parsed;
    // The flag of each pair tells ParseEdit whether the text is a keyframe edit such as
    // "Position/Center X@9=400" or a plain value such as "Geometry/Size=300".
    for (const auto& [key, text] : edits)
        parsed.push_back(ParseEdit(text, key));
    ApplyEdits(SettingsIn(handle), parsed, 0);
    return handle;
}

// Disposes of the handle after writing, so anything still needed from it must be copied before
// this call.
std::string SaveSettings(const TScratch& scratch, const std::string& name, THandle handle) {
    const std::string path = scratch / name;
    SaveSettingsFile(path, handle);
    THostSession::DisposeHandle(handle);
    return path;
}

// The plug-in driven through its entry point directly, as `vitrelle render` does.
std::vector<std::uint32_t> Reference(THandle settings, const std::vector<std::uint32_t>& rgba, int frame,
                                     int clip = kClip) {
    // Plug-in and session are created anew for each picture, so no state carries over from one
    // expected frame to the next.
    TPlugin plugin(BinFolder() + "/libvitrellefx.so");
    THostSession session;
    // The session takes the handle over. Callers do not use it afterwards, which is why each
    // expected picture starts from freshly loaded or built settings.
    session.AdoptSettings(settings);
    session.SetTimebase(25, 1);
    std::vector<std::uint8_t> source(rgba.size() * 4), destination(rgba.size() * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        const auto* c = reinterpret_cast<const std::uint8_t*>(&rgba[i]);
        // The entry point works on blue-first pixels, so red and blue change places here. The same
        // swap after the call restores the frei0r order; green and alpha keep their positions.
        const std::uint8_t bgra[4] = {c[2], c[1], c[0], c[3]};
        std::memcpy(&source[4 * i], bgra, 4);
    }
    // The output starts as a copy of the source, so pixels the plug-in leaves alone compare as the
    // unchanged input.
    destination = source;
    session.SetFrames(source.data(), destination.data(), kWidth, kHeight, kWidth * 4);
    session.SetFrameTime(frame, clip);
    plugin.Call(kSelectorExecute, session.Handle());
    std::vector<std::uint32_t> out(rgba.size());
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        const std::uint8_t* c = &destination[4 * i];
        const std::uint8_t bytes[4] = {c[2], c[1], c[0], c[3]};
        std::memcpy(&out[i], bytes, 4);
    }
    return out;
}

// GoogleTest builds a new fixture for each test, so each one opens the library and runs f0r_init
// itself. TearDown runs before the members are destroyed, which puts f0r_deinit ahead of dlclose.
class Frei0rPlugin : public ::testing::Test {
  protected:
    TFrei0r F;
    std::vector<std::uint32_t> Input = Photo();

    void SetUp() override {
        // Has to come before the first call through F, because an incomplete library leaves null
        // function pointers. dlerror adds the loader's own message to the failure.
        ASSERT_TRUE(F.Complete()) << dlerror();
        ASSERT_EQ(F.Init(), 1);
    }
    void TearDown() override { F.Deinit(); }

    f0r_instance_t New() {
        f0r_instance_t instance = F.Construct(kWidth, kHeight);
        EXPECT_NE(instance, nullptr);
        return instance;
    }
    // frei0r passes a string parameter as the address of a char pointer, not as the characters
    // themselves, hence the extra local and its address.
    void SetString(f0r_instance_t instance, int index, const std::string& text) {
        const char* value = text.c_str();
        F.SetParam(instance, &value, index);
    }
    void SetDouble(f0r_instance_t instance, int index, double value) { F.SetParam(instance, &value, index); }
    // Settings file, clip length in frames and 25 fps.
    void Configure(f0r_instance_t instance, const std::string& settings, int clip = kClip) {
        SetString(instance, 0, settings);
        // frei0r doubles run from 0 to 1, so the length travels as millionths: 10 frames become
        // 0.00001.
        SetDouble(instance, 1, clip / 1e6);
        // The rate travels as thousandths: 25 fps becomes 0.025.
        SetDouble(instance, 2, kRate / 1000);
    }
    std::vector<std::uint32_t> Render(f0r_instance_t instance, int frame) {
        // The fill value makes pixels that f0r_update did not write stand out in the comparison,
        // where zeros could pass for black.
        std::vector<std::uint32_t> out(Input.size(), 0xDEADBEEF);
        // frei0r passes time in seconds, so frame 4 goes in as 0.16. This holds only while the
        // instance is set to kRate.
        F.Update(instance, frame / kRate, Input.data(), out.data());
        return out;
    }
};

TEST_F(Frei0rPlugin, DescribesItselfAndItsParametersInOrder) {
    f0r_plugin_info_t info{};
    F.PluginInfo(&info);
    EXPECT_STREQ(info.name, "Vitrelle");
    EXPECT_EQ(info.plugin_type, F0R_PLUGIN_TYPE_FILTER);
    EXPECT_EQ(info.color_model, F0R_COLOR_MODEL_RGBA8888);
    EXPECT_EQ(info.frei0r_version, FREI0R_MAJOR_VERSION);
    // Three parameters of the adapter come first and the catalogue follows, so catalogue entry c
    // has frei0r index 3 + c throughout these tests. The loop over the names below also relies on
    // this count.
    ASSERT_EQ(info.num_params, 3 + kParamCount);
    struct {
        int Index;
        const char* Name;
        int Type;
    } const rows[] = {
        {0, "Settings File", F0R_PARAM_STRING},
        {1, "Clip Length", F0R_PARAM_DOUBLE},
        {2, "Frame Rate", F0R_PARAM_DOUBLE},
        {3 + kPreviewQuality, "Preview Quality", F0R_PARAM_DOUBLE},
        {3 + kObjectType, "Object Type", F0R_PARAM_DOUBLE},
        {3 + kCutAlphaChannel, "Cut Alpha Channel", F0R_PARAM_BOOL},
        {3 + kSize, "Geometry/Size", F0R_PARAM_DOUBLE},
        {3 + kDirectionX, "Position/Direction X", F0R_PARAM_DOUBLE},
        {3 + kLensColor, "Optics/Color", F0R_PARAM_COLOR},
        {3 + kLightColor, "Lighting/Color", F0R_PARAM_COLOR},
        {3 + kFacetLightColor, "Lighting/Facet Lighting/Facet Light Color", F0R_PARAM_COLOR},
        {3 + kHighlightSize, "Lighting/Highlighting/Size", F0R_PARAM_DOUBLE},
        {3 + kBlendDependingOnThickness, "Mirror/Blend Depending on  Thickness", F0R_PARAM_DOUBLE},
        {3 + kEmitterCenterX, "Particle System/Center X", F0R_PARAM_DOUBLE},
        {3 + kVertexCountDispersion, "Particle System/Dispersion/Vertex Count Dispersion", F0R_PARAM_DOUBLE},
    };
    // Rows are spread over the groups, so a shifted index or a wrong group prefix shows up without
    // listing the whole catalogue.
    for (const auto& row : rows) {
        f0r_param_info_t p{};
        F.ParamInfo(&p, row.Index);
        EXPECT_STREQ(p.name, row.Name) << row.Index;
        EXPECT_EQ(p.type, row.Type) << row.Index;
        EXPECT_NE(p.explanation, nullptr);
    }
    // Names are unique, so hosts that address parameters by name (MLT, GStreamer) reach each one.
    std::vector<std::string> names;
    for (int i = 0; i < info.num_params; ++i) {
        f0r_param_info_t p{};
        F.ParamInfo(&p, i);
        names.push_back(p.name);
    }
    // Sorting brings equal names side by side, which is what adjacent_find needs to see them. The
    // group prefix keeps names such as "Geometry/Size" and "Lighting/Highlighting/Size" apart.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST_F(Frei0rPlugin, ReportsEveryCatalogueDefaultOverItsRange) {
    f0r_instance_t instance = New();
    for (int c = 0; c < kParamCount; ++c) {
        const TParamInfo& info = ParamInfo(c);
        if (info.Kind == kKindColour) {
            f0r_param_color_t colour{};
            F.GetParam(instance, &colour, 3 + c);
            // Rebuilds the catalogue's form with red in the lowest byte. Rounding undoes the
            // division by 255: 1, 128/255 and 0 give 255, 128 and 0, packed as 0x0080FF.
            const auto packed = std::uint32_t(std::lround(colour.r * 255)) |
                                std::uint32_t(std::lround(colour.g * 255)) << 8 |
                                std::uint32_t(std::lround(colour.b * 255)) << 16;
            EXPECT_EQ(packed, std::uint32_t(info.Default)) << info.Name;
            continue;
        }
        // Starts outside the valid range, so a call that writes nothing fails the first check
        // below.
        double x = -1;
        F.GetParam(instance, &x, 3 + c);
        EXPECT_GE(x, 0.0) << info.Name;
        EXPECT_LE(x, 1.0) << info.Name;
        // A flag is reported as 0 or 1 directly. Other kinds are a fraction of their range: over 0
        // to 22, a reported 17/22 maps back to 17, and the tolerance absorbs the rounding of that
        // division.
        if (info.Kind == kKindFlag)
            EXPECT_EQ(x, info.Default) << info.Name;
        else
            EXPECT_NEAR(info.Min + x * (info.Max - info.Min), info.Default, 1e-9) << info.Name;
    }
    // The rate also needs a usable default, since a host may leave it alone; it is reported as
    // 0.025.
    double rate = 0;
    F.GetParam(instance, &rate, 2);
    EXPECT_DOUBLE_EQ(rate * 1000, 25.0);
    F.Destruct(instance);
}

TEST_F(Frei0rPlugin, KeyframedSettingsFileRendersAsTheEntryPointDoes) {
    TScratch scratch;
    auto edits = std::vector<std::pair<bool, std::string>>{{false, "Object Type=Droplet"},
                                                           {false, "Geometry/Size=300"},
                                                           {true, "Position/Center X@0=-400"},
                                                           {true, "Position/Center X@9=400"},
                                                           {true, "Optics/Color@0=#FF8000"},
                                                           {true, "Optics/Color@9=#0040FF"}};
    const std::string file = SaveSettings(scratch, "look.vts", MakeSettings(edits));
    f0r_instance_t instance = New();
    Configure(instance, file);
    // Frames 0 and 9 fall on the keys and frame 4 between them, so both stored and interpolated
    // values are compared.
    for (int frame : {0, 4, 9}) {
        const auto got = Render(instance, frame);
        EXPECT_TRUE(got == Reference(LoadSettingsFile(file), Input, frame)) << "frame " << frame;
        // Without this, two sides that both passed the frame through would count as a match.
        EXPECT_FALSE(got == Input) << "frame " << frame;
    }
    // A longer clip stretches the keys as the entry point does for its host's clip.
    SetDouble(instance, 1, 2 * kClip / 1e6);
    const auto stretched = Render(instance, 9);
    EXPECT_TRUE(stretched == Reference(LoadSettingsFile(file), Input, 9, 2 * kClip));
    // With 20 frames the last key lies beyond frame 9, so the object must still be moving there.
    // Equal pictures would mean the keys had stopped at the old clip length.
    EXPECT_FALSE(stretched == Render(instance, 18));
    F.Destruct(instance);
}

TEST_F(Frei0rPlugin, PresetRendersOverTheDefaults) {
    TScratch scratch;
    THandle look = MakeSettings({{false, "Object Type=Rose"}, {true, "Position/Direction Z@0=0"},
                                 {true, "Position/Direction Z@9=90"}});
    // The extension is in capitals here and in small letters in the test of damaged files, so both
    // spellings get used.
    const std::string preset = scratch / "look.VT3";
    SavePresetFile(SettingsIn(look), preset);
    // SavePresetFile is given the settings and not the handle, so unlike after SaveSettings the
    // handle is still ours to free.
    THostSession::DisposeHandle(look);
    f0r_instance_t instance = New();
    Configure(instance, preset);
    for (int frame : {0, 6}) {
        // The preset is loaded over default settings for the same clip length, which is the result
        // the plug-in has to reach from the file name alone.
        THandle expected = NewDefaultSettings(kClip);
        LoadPresetFile(SettingsIn(expected), preset);
        EXPECT_TRUE(Render(instance, frame) == Reference(expected, Input, frame)) << "frame " << frame;
    }
    F.Destruct(instance);
}

// A look's name, in any case, stands for its file in the looks folder beside the
// plug-in; the keys spread over the host's clip as `vitrelle render --look` spreads them.
TEST_F(Frei0rPlugin, ALooksNameRendersAsTheHostProgramAppliesIt) {
    const std::vector<TLook> looks = ListLooks(LooksFolderOf(BinFolder()));
    // Guards the loop below: an empty or misplaced looks folder would otherwise let the test pass
    // without rendering anything.
    ASSERT_GE(looks.size(), 12u);
    for (const TLook& look : looks) {
        std::string name = look.Name;
        for (char& c : name)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        f0r_instance_t instance = New();
        Configure(instance, name);
        for (int frame : {2, 7}) {
            THostSession session;
            session.AdoptSettings(NewDefaultSettings(kClip));
            ApplyLook(session, look, kClip, BinFolder());
            THandle expected = session.Settings();
            // Takes the settings out of this session before Reference gives the same handle to its
            // own, so that two sessions do not both hold it.
            session.Record().SettingsHandle = nullptr;
            const auto got = Render(instance, frame);
            EXPECT_TRUE(got == Reference(expected, Input, frame)) << look.Name << " frame " << frame;
        }
        F.Destruct(instance);
    }
    f0r_instance_t instance = New();
    ::testing::internal::CaptureStderr();
    // A misspelled name matches no look: the frame must come back unchanged, with a single line on
    // stderr that mentions the real name. Capturing starts before Configure, so the line is caught
    // whether it is written there or during the render.
    Configure(instance, "Crystl Ball");
    EXPECT_TRUE(Render(instance, 1) == Input);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("Crystal Ball"), std::string::npos) << said;
    F.Destruct(instance);
}

TEST_F(Frei0rPlugin, HostValuesOverrideTheFileButDefaultsDoNot) {
    TScratch scratch;
    const std::string file = SaveSettings(
        scratch, "look.vts",
        MakeSettings({{false, "Object Type=Ellipse"},
                      {false, "Geometry/Size=700"},
                      {true, "Position/Center X@0=-300"},
                      {true, "Position/Center X@9=300"}}));
    f0r_instance_t instance = New();
    Configure(instance, file);
    // What GStreamer and Kdenlive do: every parameter set to the value the plug-in reported.
    for (int i = 3; i < 3 + kParamCount; ++i) {
        if (ParamInfo(i - 3).Kind == kKindColour) {
            f0r_param_color_t colour{};
            F.GetParam(instance, &colour, i);
            F.SetParam(instance, &colour, i);
        } else {
            double x = 0;
            F.GetParam(instance, &x, i);
            F.SetParam(instance, &x, i);
        }
    }
    // Had the written-back defaults counted as host values, the size of 700 and the Center X keys
    // from the file would be lost here.
    EXPECT_TRUE(Render(instance, 3) == Reference(LoadSettingsFile(file), Input, 3));

    // A changed value holds for every frame; the file's other keys stay.
    SetDouble(instance, 3 + kObjectType, 17.0 / 22); // Diamond
    SetDouble(instance, 3 + kCutAlphaChannel, 1);
    // A quarter of 255 is 63.75, which rounds to 64 or hex 40, so this is the #0040FF that the
    // expected settings use. The cast below is needed because f0r_set_param_value takes a
    // non-const pointer.
    const f0r_param_color_t blue{0, 0.25f, 1};
    F.SetParam(instance, const_cast<f0r_param_color_t*>(&blue), 3 + kLensColor);
    // Loads the file again for each frame because Reference takes over the handle, then applies
    // the same three changes as plain, unkeyed edits.
    auto expected = [&](int frame) {
        THandle handle = LoadSettingsFile(file);
        ApplyEdits(SettingsIn(handle),
                   {ParseEdit("Object Type=Diamond", false), ParseEdit("Cut Alpha Channel=on", false),
                    ParseEdit("Optics/Color=#0040FF", false)},
                   0);
        return Reference(handle, Input, frame);
    };
    for (int frame : {2, 8})
        EXPECT_TRUE(Render(instance, frame) == expected(frame)) << "frame " << frame;

    // Keyframes of the file give way to a host value, which then no longer moves.
    SetDouble(instance, 3 + kCenterX, 0.6);
    // Center X holds the only keys in this file, so once they give way the first and the last
    // frame must be identical.
    EXPECT_TRUE(Render(instance, 0) == Render(instance, 9));
    F.Destruct(instance);
}

TEST_F(Frei0rPlugin, BadSettingsFilesPassFramesThroughWithOneLine) {
    TScratch scratch;
    THandle good = MakeSettings({{false, "Object Type=Square"}});
    // Has to be copied before SaveSettings disposes of the handle. The 5000 bytes come from the
    // start of a valid record, so the damage lies in where the data ends and not in how it begins.
    std::string damaged(reinterpret_cast<const char*>(*good), 5000);
    const std::string goodFile = SaveSettings(scratch, "good.vts", good);
    std::ofstream(scratch / "damaged.vts", std::ios::binary) << damaged;
    // The same bytes go under both extensions, so the settings and the preset form each meet
    // damaged data.
    std::ofstream(scratch / "damaged.vt3", std::ios::binary) << damaged;
    // The temporary stream creates the file and closes it at the end of the statement, leaving it
    // with no bytes.
    std::ofstream(scratch / "empty.vts", std::ios::binary);

    for (const std::string name : {"missing.vts", "damaged.vts", "damaged.vt3", "empty.vts"}) {
        f0r_instance_t instance = New();
        ::testing::internal::CaptureStderr();
        Configure(instance, scratch / name);
        std::vector<std::uint32_t> out;
        for (int frame = 0; frame < 3; ++frame) {
            Configure(instance, scratch / name); // MLT sets every parameter on every frame
            out = Render(instance, frame);
            EXPECT_TRUE(out == Input) << name << " frame " << frame;
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        // Four Configure calls and three renders lead to one message: setting the same bad file
        // again must not repeat it.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(name), std::string::npos) << said;

        // A good file afterwards renders again.
        Configure(instance, goodFile);
        // Uses the instance that has just failed, so a bad file must not leave it stuck passing
        // frames through.
        EXPECT_TRUE(Render(instance, 1) == Reference(LoadSettingsFile(goodFile), Input, 1)) << name;
        F.Destruct(instance);
    }
}

TEST_F(Frei0rPlugin, TwoInstancesOnTwoThreadsKeepTheirOwnSettings) {
    TScratch scratch;
    const std::string fileA = SaveSettings(
        scratch, "a.vts",
        MakeSettings({{false, "Object Type=Torus"}, {true, "Position/Center X@0=-300"}, {true, "Position/Center X@9=300"}}));
    const std::string fileB = SaveSettings(
        scratch, "b.vts",
        MakeSettings({{false, "Object Type=Diamond"}, {true, "Position/Direction Y@0=0"}, {true, "Position/Direction Y@9=180"},
                      {false, "Lighting/Color=#80FF80"}}));
    std::vector<std::uint32_t> wantA[kClip], wantB[kClip];
    // The expected pictures are made before the threads start, so only the frei0r instances run
    // concurrently. Entries 0, 3, 6 and 9 are filled, and the threads visit the same ones.
    for (int frame = 0; frame < kClip; frame += 3) {
        wantA[frame] = Reference(LoadSettingsFile(fileA), Input, frame);
        wantB[frame] = Reference(LoadSettingsFile(fileB), Input, frame);
    }
    // If both settings drew the same picture, instances that mixed up their settings would go
    // unnoticed.
    ASSERT_FALSE(wantA[3] == wantB[3]);

    f0r_instance_t a = New(), b = New();
    Configure(a, fileA);
    Configure(b, fileB);
    bool sameA = true, sameB = true;
    // Each thread writes only its own flag and its own output pictures; Input is shared but only
    // read. After a mismatch the && skips the remaining renders of that thread.
    auto run = [&](f0r_instance_t instance, std::vector<std::uint32_t>* want, bool& same) {
        for (int round = 0; round < 2; ++round)
            for (int frame = 0; frame < kClip; frame += 3)
                same = same && Render(instance, frame) == want[frame];
    };
    // std::thread copies its arguments, so the flag needs std::ref to reach the caller's variable.
    std::thread first(run, a, wantA, std::ref(sameA));
    std::thread second(run, b, wantB, std::ref(sameB));
    // Both joins must come before the flags are read; they make the threads' writes visible here.
    first.join();
    second.join();
    EXPECT_TRUE(sameA);
    EXPECT_TRUE(sameB);
    F.Destruct(a);
    F.Destruct(b);
}

TEST_F(Frei0rPlugin, TimeBecomesFramesAtTheFrameRate) {
    TScratch scratch;
    const std::string file = SaveSettings(
        scratch, "look.vts", MakeSettings({{true, "Position/Center X@0=-400"}, {true, "Position/Center X@9=400"}}));
    f0r_instance_t instance = New();
    Configure(instance, file);
    SetDouble(instance, 2, 0.05); // 50 fps: 0.1 s is frame 5
    // Calls f0r_update directly because Render computes its times from 25 fps, which no longer
    // applies to this instance.
    std::vector<std::uint32_t> out(Input.size());
    F.Update(instance, 0.1, Input.data(), out.data());
    EXPECT_TRUE(out == Reference(LoadSettingsFile(file), Input, 5));
    // 0.0999 s at 50 fps is 4.995, which truncation would turn into frame 4 instead of 5.
    F.Update(instance, 0.0999, Input.data(), out.data()); // rounds to the nearest frame
    EXPECT_TRUE(out == Reference(LoadSettingsFile(file), Input, 5));
    F.Destruct(instance);
}

TEST_F(Frei0rPlugin, KdenliveDescriptionNamesOurParametersWithOurDefaults) {
    std::ifstream file(TestDataPath("../../adapters/frei0r/kdenlive/frei0r_vitrelle.xml"));
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    const std::string xml = text.str();
    EXPECT_NE(xml.find("tag=\"frei0r.vitrelle\""), std::string::npos);

    f0r_plugin_info_t info{};
    F.PluginInfo(&info);
    f0r_instance_t instance = New();
    // Each parameter element opens as <parameter type="T" name="N" default="D".
    auto attribute = [](const std::string& element, const std::string& key) {
        // The leading space keeps the key from matching the tail of a longer attribute name. An
        // absent attribute gives an empty string.
        const std::size_t at = element.find(" " + key + "=\"");
        if (at == std::string::npos) return std::string();
        // Skips the key plus three characters, the space, the equals sign and the opening quote:
        // for "type" the value starts 7 characters after the match.
        const std::size_t from = at + key.size() + 3;
        return element.substr(from, element.find('"', from) - from);
    };
    int seen = 0;
    for (std::size_t at = xml.find("<parameter "); at != std::string::npos; at = xml.find("<parameter ", at + 1)) {
        // The element ends at the first closing bracket, so attribute values in the description
        // must not contain one.
        const std::string element = xml.substr(at, xml.find('>', at) - at);
        const std::string type = attribute(element, "type"), name = attribute(element, "name"),
                          value = attribute(element, "default");
        int index = -1;
        // The lookup goes by name because the description need not list the parameters in index
        // order or list all of them.
        for (int i = 0; i < info.num_params && index < 0; ++i) {
            f0r_param_info_t p{};
            F.ParamInfo(&p, i);
            if (name == p.name) index = i;
        }
        ASSERT_GE(index, 0) << name;
        ++seen;
        // A default Kdenlive writes back must read as "not set", or it would override the settings file.
        if (type == "color") {
            f0r_param_color_t colour{};
            F.GetParam(instance, &colour, index);
            // Room for the hash sign, six hex digits and the terminating zero.
            char hex[8];
            std::snprintf(hex, sizeof hex, "#%02x%02x%02x", int(std::lround(colour.r * 255)),
                          int(std::lround(colour.g * 255)), int(std::lround(colour.b * 255)));
            EXPECT_EQ(value, hex) << name;
        } else if (type != "url") {
            // The url element is left out above because its default is not a number for stod to
            // read.
            double reported = -1;
            F.GetParam(instance, &reported, index);
            EXPECT_NEAR(std::stod(value), reported, 1e-6) << name;
        }
    }
    // Fails when the search finds few or no elements, in which case the checks in the loop would
    // have proved nothing.
    EXPECT_GE(seen, 15);
    F.Destruct(instance);
}

TEST_F(Frei0rPlugin, RefusesFramesNoHostHandsOver) {
    // A zero width, a zero height and an oversized width must each give a null instance, so there
    // is nothing to destroy afterwards.
    EXPECT_EQ(F.Construct(0, 10), nullptr);
    EXPECT_EQ(F.Construct(10, 0), nullptr);
    EXPECT_EQ(F.Construct(70000, 10), nullptr);
}

} // namespace
