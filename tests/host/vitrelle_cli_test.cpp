// The vitrelle program end to end: real video and PNG in and out, parameter
// listings checked against values worked out here, and failures that name
// the culprit and leave no output behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "params/catalogue.h"
#include "params/settings.h"
#include "tests/support/png_image.h"

// POSIX leaves this declaration to the program. Passing it to the spawn call hands the child this
// process's environment, so a setenv made by a test just before a run reaches the program under
// test.
extern char** environ;

namespace {

// One finished run. Status is the exit code, or 128 plus the signal number after a crash. It stays
// at -1 when the program could not be started, which matches no status the tests expect.
struct TRun {
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Reads the raw bytes, with no newline translation. A file that cannot be opened reads as an empty
// string, so callers comparing two files must also check that the content is not empty, or two
// missing files would pass as equal.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a program with arguments (no shell), capturing stdout and stderr.
TRun RunProgram(const std::vector<std::string>& args, const std::string& folder) {
    // The captures sit inside the test's own folder under dot names. They are removed before
    // returning, because the tests compare folder listings taken before and after a run and
    // FilesIn lists hidden names too.
    const std::string out = folder + "/.stdout", err = folder + "/.stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These opens happen in the child, on descriptors 1 and 2, so this process keeps its own
    // stdout and stderr. Capturing to files rather than pipes means a child with much to say
    // cannot block on a full pipe while the parent waits.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The pointers refer into the strings of args, which outlive the spawn. The const_cast is
    // there because the spawn interface takes char* and not const char*, and the list must end in
    // a null pointer.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    TRun run;
    // The p variant searches PATH for a name without a slash, such as ffmpeg or sh. The vitrelle
    // path contains a slash and is run directly, so it still starts when a test points PATH
    // elsewhere.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A normal exit gives its own code. Death by a signal follows the shell's convention, so a
        // segmentation fault (signal 11) reads as 139 and cannot be taken for the program's own
        // failure codes 1 and 2.
        run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.Out = ReadText(out);
    run.Err = ReadText(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return run;
}

// Lists the names directly in the folder, subfolders included, without descending into them. A
// folder that cannot be opened gives an empty set. Being a set, the result compares independently
// of the order readdir returns.
std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.insert(e->d_name);
        closedir(dir);
    }
    return names;
}

// googletest builds a new fixture object for each test, so every test works in a fresh temporary
// folder and can demand an exact list of the files in it.
class VitrelleCli : public ::testing::Test {
  protected:
    std::string Folder;
    std::string Bin;

    void SetUp() override {
        // A failed assertion here skips the test body but TearDown still runs. Folder is then
        // empty, so the listing finds nothing and the final rmdir simply fails.
        const char* bin = std::getenv("VITRELLE_BIN");
        ASSERT_NE(bin, nullptr) << "VITRELLE_BIN must point at the built products";
        Bin = std::string(bin) + "/vitrelle";
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/vitrelle-cli-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
    }
    // Cleans one level deep. rmdir succeeds only on an empty folder, so a test that fills a
    // subfolder has to empty it itself, as the demo test does.
    void TearDown() override {
        for (const auto& name : FilesIn(Folder))
            std::remove((Folder + "/" + name).c_str());
        rmdir(Folder.c_str());
    }
    std::string Path(const std::string& name) const { return Folder + "/" + name; }

    // The arguments are taken by value because the program's path is put in front of them as
    // argv[0]. Callers list only what follows the program name.
    TRun Vitrelle(std::vector<std::string> args) {
        args.insert(args.begin(), Bin);
        return RunProgram(args, Folder);
    }
    // A 64 x 48 test clip of `frames` frames at 10 frames per second.
    std::string MakeClip(const std::string& name, int frames) {
        // The generated source has no end of its own, so -frames:v sets the length. yuv420p halves
        // the colour planes in both directions, which the even 64 x 48 size allows.
        const TRun r =
            RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=64x48:rate=10",
                        "-frames:v", std::to_string(frames), "-pix_fmt", "yuv420p", Path(name)},
                       Folder);
        // A fatal ASSERT is not possible in a function that returns a value, so this helper and
        // the others like it record the failure and let the test run on.
        EXPECT_EQ(r.Status, 0) << r.Err;
        return Path(name);
    }
    // "frames width height rate" of a video as ffprobe counts them.
    std::string Probe(const std::string& path) {
        // -count_frames makes ffprobe decode the stream and count what comes out, instead of
        // relying on a frame count stored in the container, which may be absent.
        const TRun r = RunProgram({"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                                   "-show_entries", "stream=nb_read_frames,width,height,r_frame_rate", "-of",
                                   "default=noprint_wrappers=1:nokey=1", path},
                                  Folder);
        // ffprobe prints the fields in its own order, not in the order they were asked for: width,
        // height, rate, then the counted frames. They are read that way and put together again
        // with the count first, giving for example "6 64 48 10/1".
        std::istringstream in(r.Out);
        std::string w, h, rate, n;
        in >> w >> h >> rate >> n;
        return n + " " + w + " " + h + " " + rate;
    }
    // The looks' names as `vitrelle looks` lists them (the name ends at the first double blank).
    std::vector<std::string> LookNames() {
        const TRun r = Vitrelle({"looks"});
        EXPECT_EQ(r.Status, 0) << r.Err;
        std::vector<std::string> names;
        std::istringstream in(r.Out);
        std::string line;
        // A line without two blanks in a row is taken whole, since find then returns npos and
        // substr runs to the end. Single blanks stay in the name, so "Crystal Ball" comes through
        // complete.
        while (std::getline(in, line))
            names.push_back(line.substr(0, line.find("  ")));
        return names;
    }
    // A photograph at 96 x 64.
    std::string SmallPhoto(const std::string& name) {
        const char* data = std::getenv("VITRELLE_TEST_DATA");
        EXPECT_NE(data, nullptr);
        // Both sides of the scale are fixed, so the result is 96 x 64 whatever the shape of the
        // source. The small size keeps the test that renders every look twice quick.
        const TRun r = RunProgram({"ffmpeg", "-v", "error", "-y", "-i", std::string(data) + "/pictures/coffee.png",
                                   "-vf", "scale=96:64", Path(name)},
                                  Folder);
        EXPECT_EQ(r.Status, 0) << r.Err;
        return Path(name);
    }
    // Returns decoded pixels rather than file bytes, so two pictures compare equal even if their
    // PNG files were compressed differently.
    std::vector<std::uint8_t> Pixels(const std::string& path) {
        TTestImage image;
        EXPECT_TRUE(LoadPngImage(path, image)) << path;
        return image.Pixels;
    }
    // A minimal reader that relies on the listing having an index and its value on the same line.
    // Lines lacking either are skipped. The map holds one entry per index, so its size tells how
    // many different parameters were listed.
    std::map<int, double> JsonValues(const std::string& json) {
        std::map<int, double> values;
        std::istringstream in(json);
        std::string line;
        while (std::getline(in, line)) {
            const auto i = line.find("\"index\": "), v = line.find("\"value\": ");
            if (i == std::string::npos || v == std::string::npos) continue;
            // Both markers are 9 characters long, counting quotes, colon and blank, so adding 9
            // lands on the number. atoi and strtod stop at the first character that is not part of
            // it, such as a comma or brace.
            values[std::atoi(line.c_str() + i + 9)] = std::strtod(line.c_str() + v + 9, nullptr);
        }
        return values;
    }
};

TEST_F(VitrelleCli, RendersAClipWithPresetAndAnimationKeepingFramesSizeAndRate) {
    const std::string clip = MakeClip("in.mp4", 6);
    // The preset carries the object type and refraction, while the render below adds size and
    // movement on top, so one render draws its settings from three sources. The arguments reach
    // the program without a shell, so the blank in "Object Type" needs no quoting.
    TRun r = Vitrelle({"preset", Path("look.vt3"), "--set", "Object Type=Droplet", "--set", "Refraction=40"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    for (const char* out : {"out.mp4", "out.mkv"}) {
        r = Vitrelle({"render", clip, "-o", Path(out), "--preset", Path("look.vt3"), "--set",
                      "Geometry/Size=300", "--key", "Position/Center X@0=-400", "--key",
                      "Position/Center X@5=400", "--quiet"});
        ASSERT_EQ(r.Status, 0) << r.Err;
        // Six frames in must give six frames out. The keys at 0 and 5 sit on the first and last
        // frame of the clip, so the animation spans it exactly.
        EXPECT_EQ(Probe(Path(out)), "6 64 48 10/1") << out;
    }
    // The whole folder is compared, so a temporary file left by either render would fail here as
    // well as a missing output.
    EXPECT_EQ(FilesIn(Folder), (std::set<std::string>{"in.mp4", "look.vt3", "out.mp4", "out.mkv"}));
}

TEST_F(VitrelleCli, PngInPngOutKeepsSizeAndAlphaAwayFromTheLens) {
    TTestImage image;
    image.Width = 24, image.Height = 16;
    image.Pixels.resize(24 * 16 * 4);
    // Walks the buffer four bytes at a time, the first of them being alpha, here the
    // half-transparent 0x80. The byte taken from i wraps after 64 pixels, which just gives the
    // picture some variation.
    for (std::size_t i = 0; i < image.Pixels.size(); i += 4)
        image.Pixels[i] = 0x80, image.Pixels[i + 1] = std::uint8_t(i), image.Pixels[i + 2] = 90,
        image.Pixels[i + 3] = 200;
    ASSERT_TRUE(SavePngImage(Path("still.png"), image));
    // A still has no length, so --duration 2 asks for two frames, and the pattern numbers them
    // from 0. The lens is made tiny and moved far off so that it does not touch the top-left pixel
    // checked below.
    const TRun r = Vitrelle({"render", Path("still.png"), "-o", Path("out_%02d.png"), "--duration", "2",
                             "--set", "Geometry/Size=5", "--set", "Position/Center X=1000", "--set",
                             "Position/Center Y=1000", "-q"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    for (const char* name : {"out_00.png", "out_01.png"}) {
        TTestImage out;
        ASSERT_TRUE(LoadPngImage(Path(name), out)) << name;
        EXPECT_EQ(out.Width, 24);
        EXPECT_EQ(out.Height, 16);
        EXPECT_EQ(out.Pixels[0], 0x80) << "alpha of the top-left pixel";
    }
}

TEST_F(VitrelleCli, ParamsJsonMatchesValuesWorkedOutByHand) {
    // A preset built here: keys 0 -> 0 and 10 -> 100 on three tracks with three
    // interpolations, and a colour track keyed from red to green.
    auto settings = std::make_unique<TLensSettings>();
    // Starts from complete defaults, so parameters the test does not touch have known values too.
    // The aberration check below relies on this.
    DefaultSettings(*settings, 100);
    // Turns a track into a keyframed one by filling its arrays directly, without going through the
    // program. The track's plain Value is left as it was. Keys are given in rising time, as all
    // four calls do.
    auto key = [&](int index, int interpolation, std::vector<std::pair<int, double>> keys) {
        TParamTrack& t = TrackAt(*settings, index);
        t.KeyframingOn = 1;
        t.Interpolation = interpolation;
        t.KeyCount = int(keys.size());
        for (std::size_t k = 0; k < keys.size(); ++k)
            t.KeyTime[k] = keys[k].first, t.KeyValue[k] = keys[k].second;
    };
    key(kCenterX, kInterpLinear, {{0, 0}, {10, 100}});
    key(kCenterY, kInterpHold, {{0, 0}, {10, 100}});
    key(kSize, kInterpSpline, {{0, 0}, {10, 100}});
    // Colours hold red in the lowest byte, so 0x0000FF is red. Halfway, red falls from 255 to
    // 127.5 and green rises to 127.5. Both are cut to 0x7F, which gives the expected 0x007F7F.
    key(kLensColor, kInterpLinear, {{0, 0x0000FF}, {10, 0x00FF00}});
    // Seventeen significant digits are enough to restore a double exactly. The equality check
    // below therefore fails if the JSON listing rounds to fewer digits than the value needs.
    TrackAt(*settings, kRefraction).Value = 12.345678901234567;
    {
        // A preset is the bare track records in index order, with no header. The inner block
        // closes the stream, which flushes it to disk before the program opens the file.
        std::ofstream preset(Path("p.vt3"), std::ios::binary);
        for (int i = 0; i < kParamCount; ++i)
            preset.write(reinterpret_cast<const char*>(&TrackAt(*settings, i)), sizeof(TParamTrack));
    }
    TRun r = Vitrelle({"params", "--preset", Path("p.vt3"), "--at", "5", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::map<int, double> v = JsonValues(r.Out);
    // Checked before the lookups below, because operator[] on the map would quietly add a zero for
    // an index that was not listed.
    ASSERT_EQ(v.size(), std::size_t(kParamCount));
    // Frame 5 lies midway between the keys at 0 and 10. Linear gives 50, hold stays at the earlier
    // key's 0, and the spline gives 56.25, so the three tracks show that each interpolation is
    // really used.
    EXPECT_EQ(v[kCenterX], 50.0);
    EXPECT_EQ(v[kCenterY], 0.0);
    EXPECT_EQ(v[kSize], 56.25);
    EXPECT_EQ(v[kLensColor], double(0x007F7F));
    EXPECT_EQ(v[kRefraction], 12.345678901234567);
    EXPECT_EQ(v[kAberration], 30.0);

    // A settings file saved for 50 frames, listed for a 100-frame clip: keys move to 0 and 20.
    settings->StoredDuration = 50;
    {
        // Without a model the settings file is just the memory image of TLensSettings, so the test
        // can write one itself. Program and test must be built with the same layout of that
        // struct.
        std::ofstream file(Path("s.vts"), std::ios::binary);
        file.write(reinterpret_cast<const char*>(settings.get()), sizeof(TLensSettings));
    }
    r = Vitrelle({"params", "--settings", Path("s.vts"), "--duration", "100", "--at", "5", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    v = JsonValues(r.Out);
    // The stretch from 50 to 100 frames moves the second key from 10 to 20. Frame 5 is then a
    // quarter of the way, and a quarter of 100 is 25. Without the stretch the value would be 50 as
    // before.
    EXPECT_EQ(v[kCenterX], 25.0);
    // Edits on the command line come after the file, in their order.
    r = Vitrelle({"params", "--settings", Path("s.vts"), "--set", "7=1.5", "--set", "Position/Center X=-2.25",
                  "--set", "Object Type=17", "--set", "Lighting/Color=#102030", "--set", "Particles=on",
                  "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    v = JsonValues(r.Out);
    // The edits show the accepted ways to write a value: an index in place of a name, a number for
    // a choice, a hex colour and a word for a switch.
    EXPECT_EQ(v[kObjectType], 17.0);
    // The command line takes colours as red, green, blue, while the stored value has red in the
    // lowest byte. So #102030 comes back with its bytes reversed, as 0x302010.
    EXPECT_EQ(v[kLightColor], double(0x302010));
    EXPECT_EQ(v[kParticles], 1.0);
    EXPECT_EQ(v[kCenterX], -2.25) << "keyframed track: each set rewrote the key at frame 0";
}

TEST_F(VitrelleCli, SettingsSurviveSaveAndLoadIncludingAModel) {
    const char* data = std::getenv("VITRELLE_TEST_DATA");
    ASSERT_NE(data, nullptr);
    TRun r = Vitrelle({"params", "--set", "Object Type=3D Object", "--key", "Position/Direction Y@0=0",
                       "--key", "Position/Direction Y@9=90", "--model",
                       std::string(data) + "/models/RotatingCube.3DS", "--save-settings", Path("cube.vts")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    struct stat st {};
    ASSERT_EQ(stat(Path("cube.vts").c_str(), &st), 0);
    const std::string bytes = ReadText(Path("cube.vts"));
    // Strictly larger, because the model's points and faces follow the fixed block. The size check
    // also comes before the copy, so the struct is not filled from a file that is too short.
    ASSERT_GT(bytes.size(), kSettingsSize);
    TLensSettings s;
    std::memcpy(&s, bytes.data(), sizeof s);
    EXPECT_EQ(s.ModelLoaded, 1);
    EXPECT_GT(s.ModelPointCount, 0);
    // Points and faces take 12 bytes each after the fixed block. A model of 8 points and 12 faces
    // would add 20 records, or 240 bytes. Equality also rules out stray bytes at the end.
    EXPECT_EQ(bytes.size(), kSettingsSize + 12 * std::size_t(s.ModelPointCount + s.ModelFaceCount));

    r = Vitrelle({"params", "--settings", Path("cube.vts"), "--at", "3", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    std::map<int, double> v = JsonValues(r.Out);
    // The choice given by name as "3D Object" is stored and listed as its number.
    EXPECT_EQ(v[kObjectType], 22.0);
    // Keys made with --key interpolate linearly here: from 0 at frame 0 to 90 at frame 9, frame 3
    // is a third of the way, giving 30. That shows the keys themselves were saved, not just a
    // current value.
    EXPECT_EQ(v[kDirectionY], 30.0);
}

// A 2 x 2 Windows bitmap of `bits` per pixel (only the header matters to the host).
void WriteBitmap(const std::string& path, int bits) {
    // 54 bytes are the file header (14) and info header (40). The 16 bytes of pixels fit both
    // depths used here: two rows of 8 bytes at 32 bits, and at 24 bits two rows of 6 bytes padded
    // to 8.
    std::vector<std::uint8_t> b(54 + 16 + (bits == 8 ? 1024 : 0), 0);
    b[0] = 'B', b[1] = 'M';
    b[10] = std::uint8_t(54 + (bits == 8 ? 1024 : 0));
    // Header size 40, width 2, height 2, one plane, then the depth. The fields are little-endian
    // and these values fit in a byte, so setting the lowest byte of each is enough in a zeroed
    // buffer.
    b[14] = 40, b[18] = 2, b[22] = 2, b[26] = 1, b[28] = std::uint8_t(bits);
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before the next program run reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

TEST_F(VitrelleCli, GradientBitmapBecomesTheMirrorSource) {
    WriteBitmap(Path("g.bmp"), 24);
    WriteBitmap(Path("g32.bmp"), 32);
    TRun r = Vitrelle({"params", "--gradient", Path("g.bmp"), "--json", "--save-settings", Path("g.vts")});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // No --set names the source here. Giving a gradient is what switches it to 2.
    EXPECT_EQ(JsonValues(r.Out)[kSource], 2.0);
    auto s = std::make_unique<TLensSettings>();
    const std::string bytes = ReadText(Path("g.vts"));
    // No model is loaded, so the file has to be exactly the fixed block with nothing after it.
    ASSERT_EQ(bytes.size(), sizeof(TLensSettings));
    std::memcpy(s.get(), bytes.data(), sizeof(TLensSettings));
    EXPECT_EQ(s->GradientLoaded, 1);
    // The stored path must be absolute, so that the settings file still finds its gradient when
    // used from another working directory.
    EXPECT_EQ(std::string(s->GradientPath).substr(0, 1), "/");
    EXPECT_NE(std::string(s->GradientPath).find("/g.bmp"), std::string::npos);

    // A depth of 32 bits is refused. The file exists and is a bitmap, so this is status 1 with the
    // file's name, not the status 2 given for a faulty command line.
    r = Vitrelle({"params", "--gradient", Path("g32.bmp")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("g32.bmp"), std::string::npos) << r.Err;
}

// Every look that ships: it loads, changes the picture, looks like no other, and
// comes back the same from the settings file it is saved in (model and all).
TEST_F(VitrelleCli, EveryLookRendersItsOwnPictureAndSurvivesItsSettingsFile) {
    const std::vector<std::string> names = LookNames();
    // Guards the loop below, which would pass without checking anything if the listing came back
    // empty.
    ASSERT_GE(names.size(), 12u);
    const std::string in = SmallPhoto("in.png");
    const auto input = Pixels(in);
    // Pictures of the looks handled so far. Each new one is compared with those before it, so each
    // pair is compared once; 12 looks make 66 comparisons.
    std::map<std::string, std::vector<std::uint8_t>> seen;
    for (const std::string& name : names) {
        // Frame 60 of 100: the animated looks are on their way.
        TRun r = Vitrelle({"render", in, "-o", Path("look.png"), "--look", name, "--duration", "100", "--at", "60",
                           "--save-settings", Path("look.vts"), "-q"});
        ASSERT_EQ(r.Status, 0) << name << ": " << r.Err;
        const auto picture = Pixels(Path("look.png"));
        // A look whose lens missed the frame or had no visible effect would return the input, and
        // this is where that shows.
        EXPECT_NE(picture, input) << name << " leaves the picture unchanged";
        for (const auto& [other, pixels] : seen)
            EXPECT_NE(picture, pixels) << name << " renders as " << other;
        seen[name] = picture;
        // The second render gets the saved settings and no --look, so whatever the file failed to
        // keep would change the picture. Duration and frame are the same as before, because key
        // times are fitted to the clip's length.
        r = Vitrelle({"render", in, "-o", Path("again.png"), "--settings", Path("look.vts"), "--duration", "100",
                      "--at", "60", "-q"});
        ASSERT_EQ(r.Status, 0) << name << ": " << r.Err;
        EXPECT_EQ(Pixels(Path("again.png")), picture) << name << " changed on its way through the settings file";
    }
}

TEST_F(VitrelleCli, LooksGoByNameInAnyCaseAndAWrongNameListsTheCloseOnes) {
    const std::string in = SmallPhoto("in.png");
    for (const char* name : {"Crystal Ball", "CRYSTAL ball"}) {
        const TRun r = Vitrelle({"render", in, "-o", Path(std::string(name) + ".png"), "--look", name, "-q"});
        ASSERT_EQ(r.Status, 0) << r.Err;
    }
    // Two spellings of one name must give the same pixels. The outputs are named after the
    // spelling used, so neither overwrites the other.
    EXPECT_EQ(Pixels(Path("Crystal Ball.png")), Pixels(Path("CRYSTAL ball.png")));
    // The same look through every command that takes settings.
    TRun r = Vitrelle({"params", "--look", "spinning diamond", "--json"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(JsonValues(r.Out)[kObjectType], 17); // Diamond
    // The size set on the command line has to win over the one from the look, while the look's
    // object type stays. Reading the preset back below checks both.
    r = Vitrelle({"preset", Path("mine.vt3"), "--look", "Spinning Diamond", "--set", "Geometry/Size=100"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    r = Vitrelle({"params", "--preset", Path("mine.vt3"), "--json"});
    EXPECT_EQ(JsonValues(r.Out)[kObjectType], 17);
    EXPECT_EQ(JsonValues(r.Out)[kSize], 100);

    r = Vitrelle({"render", in, "-o", Path("o.png"), "--look", "Crystl Bal"});
    // A wrong name is a fault in the command line, hence 2. The message must fit on one line while
    // quoting what was typed and offering the close match. The Bubbles check makes sure it does
    // not simply list every look.
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_NE(r.Err.find("'Crystl Bal'"), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("Crystal Ball"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("Bubbles"), std::string::npos) << "not a close match: " << r.Err;
    EXPECT_FALSE(FilesIn(Folder).count("o.png"));
}

TEST_F(VitrelleCli, TheSampleClipIsPhotographicUnlessTheChartIsAskedFor) {
    // No input file is named, which makes the program render its built-in sample clip. Frame 4 of
    // 9 gives a single picture, so the output name needs no number pattern.
    const auto render = [&](const std::string& out, std::vector<std::string> extra) {
        // A small lens in the lower corner leaves the top row as the clip has it.
        std::vector<std::string> args = {"render", "-o", Path(out), "--size", "64x36", "--duration", "9", "--at",
                                         "4", "--set", "Geometry/Size=40", "--set", "Position/Center X=800",
                                         "--set", "Position/Center Y=-800", "-q"};
        args.insert(args.end(), extra.begin(), extra.end());
        const TRun r = Vitrelle(args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        return Pixels(Path(out));
    };
    // The first render gives no --sample at all, so its equality with the second shows that
    // photographs are the default.
    const auto photo = render("photo.png", {}), again = render("again.png", {"--sample", "photos"});
    const auto chart = render("chart.png", {"--sample", "chart"});
    EXPECT_EQ(photo, again);
    EXPECT_NE(photo, chart);
    // The chart's white grid line along the top row, which the photographs do not have.
    const auto whiteOnTop = [](const std::vector<std::uint8_t>& picture) {
        // Counts over the first 64 pixels, which are the top row at this width, with four bytes
        // per pixel. A pixel counts when the three bytes tested reach 240, leaving some room below
        // full white.
        std::size_t n = 0;
        for (std::size_t x = 0; x < 64; ++x)
            n += picture[4 * x] >= 240 && picture[4 * x + 1] >= 240 && picture[4 * x + 2] >= 240;
        return n;
    };
    EXPECT_EQ(whiteOnTop(chart), 64u);
    // Half the row is the limit, so a photograph may have some bright pixels along the top without
    // being taken for the chart.
    EXPECT_LT(whiteOnTop(photo), 32u);
}

TEST_F(VitrelleCli, FailuresNameTheCulpritAndLeaveNoOutput) {
    const std::string clip = MakeClip("in.mp4", 3);
    {
        std::ofstream junk(Path("junk.vt3"));
        junk << "not a preset";
    }
    // Status 2 marks a command line that is wrong in itself, such as an unknown name or options
    // that exclude each other, and 1 marks a file or folder that cannot be used. Culprit is text
    // the message must contain; for the ambiguous "Size=3" it is a full name the user could have
    // meant.
    struct {
        std::vector<std::string> Args;
        int Status;
        std::string Culprit;
    } const cases[] = {
        {{"render", Path("missing.mp4"), "-o", Path("o.mp4")}, 1, "missing.mp4"},
        {{"render", Path("junk.vt3"), "-o", Path("o.mp4")}, 1, "junk.vt3"},
        {{"render", clip, "-o", Path("o.mp4"), "--set", "Bogus=1"}, 2, "Bogus"},
        {{"render", clip, "-o", Path("o.mp4"), "--set", "Object Type=Dimond"}, 2, "Dimond"},
        {{"render", clip, "-o", Path("o.mp4"), "--set", "Optics/Refraction=12x"}, 2, "12x"},
        {{"render", clip, "-o", Path("o.mp4"), "--set", "Size=3"}, 2, "Lighting/Size"},
        {{"render", clip, "-o", Path("o.mp4"), "--key", "Object Type@2=1"}, 2, "Object Type"},
        {{"render", clip, "-o", Path("o.mp4"), "--preset", Path("junk.vt3")}, 1, "junk.vt3"},
        {{"render", clip, "-o", Path("o.mp4"), "--settings", Path("junk.vt3")}, 1, "junk.vt3"},
        {{"render", clip, "-o", Path("o.mp4"), "--frames", "1:7"}, 2, "1:7"},
        {{"render", clip, "-o", Path("no/such/folder/o.mp4")}, 1, "no/such/folder"},
        {{"render", clip, "-o", Path("o.avi2")}, 2, "o.avi2"},
        {{"render", clip}, 2, "-o"},
        {{"render", clip, "-o", Path("o.mp4"), "--colour", "red"}, 2, "--colour"},
        {{"frobnicate"}, 2, "frobnicate"},
        {{"preset", Path("x.vt3"), "--set", "Flare=2"}, 2, "Flare"},
        {{"render", clip, "-o", Path("o.mp4"), "--gradient", Path("junk.vt3")}, 1, "junk.vt3"},
        {{"render", clip, "-o", Path("o.mp4"), "--model", Path("junk.vt3")}, 1, "junk.vt3"},
        {{"render", clip, "--null", "-o", Path("o.mp4")}, 2, "--null"},
        {{"render", clip, "--null", "--threads", "0"}, 2, "--threads"},
        {{"render", clip, "--null", "--frames-at-once", "0"}, 2, "--frames-at-once"},
        {{"render", clip, "-o", Path("o.mp4"), "--look", "Teapot"}, 2, "Teapot"},
        {{"setup", clip, "--look", "Teapot"}, 2, "Teapot"},
        {{"preset", Path("x.vt3"), "--look", "Teapot"}, 2, "Teapot"},
        {{"render", clip, "-o", Path("o.mp4"), "--sample", "chart"}, 2, "--sample"},
        {{"render", "-o", Path("o.mp4"), "--sample", "rainbow"}, 2, "rainbow"},
    };
    // One snapshot serves all the cases, since none of them may change the folder. It also means
    // that a file left by one case would make the later ones fail too, so look at the first
    // failure.
    const std::set<std::string> before = FilesIn(Folder);
    for (const auto& c : cases) {
        const TRun r = Vitrelle(c.Args);
        EXPECT_EQ(r.Status, c.Status) << c.Args[0] << " " << c.Culprit << ": " << r.Err;
        EXPECT_NE(r.Err.find(c.Culprit), std::string::npos) << r.Err;
        // Exactly one newline means one complete line: no usage text after it and no second
        // message from a library underneath.
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << "one line: " << r.Err;
        EXPECT_EQ(FilesIn(Folder), before) << c.Culprit;
    }
}

TEST_F(VitrelleCli, AModelThatDoesNotImportFailsEveryCommandInOneLine) {
    const char* data = std::getenv("VITRELLE_TEST_DATA");
    ASSERT_NE(data, nullptr);
    // Returns the path it wrote, so the list of models below can be built directly from these
    // calls. The temporary stream is closed by the time the function returns.
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    };
    // Half of a valid file still begins with a proper header, so the importer gets some way in
    // before the data runs out.
    std::string cube = ReadText(std::string(data) + "/models/RotatingCube.3DS");
    cube.resize(cube.size() / 2);
    const std::string models[] = {
        // A mesh, then a shape whose face list never comes: read only in part.
        write("broken.wrl", "#VRML V2.0 utf8\nDEF A S { point [ 0 0 0, 1 0 0, 0 1 0 ] coordIndex [ 0 1 2 -1 ] }\n"
                            "DEF B S { point [ 1 1 1 ] }\n"),
        write("camera.wrl", "#VRML V2.0 utf8\n# point coordIndex\nDEF Cam Viewpoint { position 0 0 5 }\n"),
        write("cut.3ds", cube),
        write("tiny.wrl", "#VR"),
        Path("missing.wrl"),
    };
    const std::string clip = MakeClip("in.mp4", 2);
    // setup fails on the model before it opens any window.
    setenv("VITRELLE_GUI", "headless", 1);
    // Taken after the models and the clip are written, so any difference later comes from the
    // commands under test.
    const std::set<std::string> before = FilesIn(Folder);
    for (const std::string& model : models) {
        // The same four commands run for each model. Three fail on the file and name it. preset
        // refuses the option itself, whatever the file holds, so it returns 2 and names --model.
        const struct {
            std::vector<std::string> Args;
            int Status;
            std::string Culprit;
        } commands[] = {
            {{"render", clip, "-o", Path("o.mp4"), "-q", "--model", model}, 1, model},
            {{"params", "--model", model, "--save-settings", Path("o.vts")}, 1, model},
            {{"setup", "--model", model, "--save-settings", Path("o.vts")}, 1, model},
            {{"preset", Path("o.vt3"), "--model", model}, 2, "--model"}, // a preset holds no model
        };
        for (const auto& c : commands) {
            const TRun r = Vitrelle(c.Args);
            // Adds the command and model to any failure reported until the end of this pass, which
            // the checks below do not mention themselves.
            SCOPED_TRACE(c.Args[0] + " --model " + model);
            EXPECT_EQ(r.Status, c.Status) << r.Err;
            EXPECT_NE(r.Err.find(c.Culprit), std::string::npos) << r.Err;
            EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << "one line: " << r.Err;
            // Nothing on stdout shows that params fails before printing its listing, so a script
            // reading the output does not receive values for a model that was not loaded.
            EXPECT_EQ(r.Out, "");
            EXPECT_EQ(FilesIn(Folder), before);
        }
    }
    // The tests share one process, so the variable would otherwise be inherited by programs
    // started from later tests. The loops above use no fatal assertions, so this line is reached.
    unsetenv("VITRELLE_GUI");
}

TEST_F(VitrelleCli, AFailureMidwayRemovesEveryPartialOutput) {
    // A sequence whose third picture changes size fails after two frames were written.
    TTestImage a;
    // 8 x 8 and 4 x 16 both come to 256 bytes. The odd picture therefore cannot be caught by its
    // buffer size, only by comparing width and height.
    a.Width = 8, a.Height = 8, a.Pixels.assign(8 * 8 * 4, 200);
    TTestImage b = a;
    b.Width = 4, b.Height = 16;
    ASSERT_TRUE(SavePngImage(Path("s_1.png"), a));
    ASSERT_TRUE(SavePngImage(Path("s_2.png"), a));
    ASSERT_TRUE(SavePngImage(Path("s_3.png"), b));
    const std::set<std::string> before = FilesIn(Folder);
    // Covers one container file and a numbered sequence, where the frames already written are
    // separate files that must be removed again. Each is tried with frames rendered singly and two
    // side by side.
    for (const char* out : {"o.mkv", "o_%03d.png"})
        for (const char* atOnce : {"1", "2"}) {
            const TRun r = Vitrelle({"render", Path("s_%d.png"), "-o", Path(out), "-q", "--frames-at-once", atOnce});
            EXPECT_EQ(r.Status, 1);
            EXPECT_NE(r.Err.find("s_3.png"), std::string::npos) << r.Err;
            EXPECT_EQ(FilesIn(Folder), before) << out << ", " << atOnce << " at once";
        }
}

TEST_F(VitrelleCli, MatroskaAndWebmFilesAreTheSameOnEveryRunAndThreadCount) {
    // Their muxer would write a random segment ID and the date into every file.
    const std::string clip = MakeClip("in.mp4", 3);
    for (const char* ext : {"mkv", "webm"}) {
        std::string first;
        // 1 against 2 compares thread counts, and the second 2 repeats a run unchanged, which
        // would reveal a random or time-based value even if threading made no difference.
        for (const char* threads : {"1", "2", "2"}) {
            const std::string out = Path(std::string("same.") + ext);
            const TRun r = Vitrelle({"render", clip, "-o", out, "--threads", threads, "-q"});
            ASSERT_EQ(r.Status, 0) << r.Err;
            // Whole files are compared as strings. The check uses EXPECT_TRUE on the comparison
            // rather than EXPECT_EQ, so that a failure does not print the binary contents.
            const std::string bytes = ReadText(out);
            ASSERT_FALSE(bytes.empty()) << ext;
            if (first.empty())
                first = bytes;
            else
                EXPECT_TRUE(bytes == first) << ext << ", " << threads << " threads";
            // Removed so that the next run has to create the file itself; a leftover could
            // otherwise be read as its result.
            std::remove(out.c_str());
        }
    }
}

TEST_F(VitrelleCli, EveryThreadCountWritesTheSameFramesAndNullWritesNone) {
    constexpr int kFrames = 5;
    const std::string clip = MakeClip("in.mp4", kFrames);
    // A lens large enough for the threads to share its rings and rows, and a particle scene.
    const std::vector<std::vector<std::string>> looks = {{"--set", "Geometry/Size=900"},
                                                         {"--set", "Particles=1", "--set", "Geometry/Size=200"}};
    for (std::size_t look = 0; look < looks.size(); ++look) {
        // Starts empty for each look. The first run, with one thread, fills it and becomes the
        // reference that the other four are compared with, frame by frame.
        std::map<std::string, std::string> first;
        // Threads per frame, and frames rendered side by side (each on a render state of its own).
        const std::vector<std::vector<std::string>> runs = {{"--threads", "1"},
                                                            {"--threads", "2"},
                                                            {"--threads", "3"},
                                                            {"--threads", "1", "--frames-at-once", "3"},
                                                            {"--threads", "2", "--frames-at-once", "2"}};
        for (const auto& run : runs) {
            std::vector<std::string> args = {"render", clip, "-o", Path("f_%d.png"), "-q"};
            // The run's options and the look's options are added to the same base command, so
            // within one look the runs differ in nothing but threading.
            args.insert(args.end(), run.begin(), run.end());
            args.insert(args.end(), looks[look].begin(), looks[look].end());
            const TRun r = Vitrelle(args);
            ASSERT_EQ(r.Status, 0) << r.Err;
            for (int frame = 0; frame < kFrames; ++frame) {
                const std::string name = "f_" + std::to_string(frame) + ".png";
                const std::string bytes = ReadText(Path(name));
                // A frame that was not written reads as empty, and this stops it from being stored
                // as the reference.
                ASSERT_FALSE(bytes.empty()) << name;
                if (first.count(name) == 0)
                    first[name] = bytes;
                else
                    EXPECT_TRUE(bytes == first[name]) << "look " << look << ", " << run[1] << " threads, "
                                                      << (run.size() > 2 ? run[3] : "1") << " at once, " << name;
                // Clears the frame for the next run, which uses the same names. A run that skipped
                // a frame then leaves a gap instead of the previous run's file.
                std::remove(Path(name).c_str());
            }
        }
    }
    const std::set<std::string> before = FilesIn(Folder);
    // Without an output or -q the program prints a summary on stdout. The listing check below
    // confirms that the frames were rendered without a file being written.
    const TRun r = Vitrelle({"render", clip, "--null", "--threads", "2"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("5 frames of 64x48"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find(" fps, "), std::string::npos) << r.Out;
    EXPECT_EQ(FilesIn(Folder), before);
}

TEST_F(VitrelleCli, InfoDecodesThePropertyList) {
    const TRun r = Vitrelle({"info"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    for (const char* text : {"libvitrellefx.so", "kind  VFlt", "name  Vitrelle 3.7", "catg  Orvanne Effects",
                             "ePVR  0x00030002", "eVER  0x00300000", "pixel format: bgra"})
        EXPECT_NE(r.Out.find(text), std::string::npos) << text << "\n" << r.Out;
}

TEST_F(VitrelleCli, VersionIsInfosFirstLineAndHelpIsTheUsage) {
    const TRun info = Vitrelle({"info"});
    ASSERT_EQ(info.Status, 0) << info.Err;
    // Adding 1 keeps the newline, so the comparison covers a complete line of output. With no
    // newline, npos + 1 wraps to 0 and the expected text would be empty.
    const std::string firstLine = info.Out.substr(0, info.Out.find('\n') + 1);
    for (const char* flag : {"--version", "-V"}) {
        const TRun r = Vitrelle({flag});
        EXPECT_EQ(r.Status, 0) << flag;
        EXPECT_EQ(r.Out, firstLine) << flag;
    }
    // Help wins even after an option that does not exist. It counts as a success, so the usage
    // goes to stdout and stderr stays empty.
    const TRun help = Vitrelle({"render", "--no-such-option", "--help"});
    EXPECT_EQ(help.Status, 0) << help.Err;
    // rfind with position 0 can match only at the very start, which makes this a test that the
    // output begins with the text.
    EXPECT_EQ(help.Out.rfind("usage: vitrelle", 0), 0u) << help.Out;
    EXPECT_TRUE(help.Err.empty()) << help.Err;
}

TEST_F(VitrelleCli, DemoWritesAReelOfEveryLookAndAContactSheet) {
    // The count is asked of the program, so adding a look does not break the sums below.
    const std::size_t looks = LookNames().size();
    // Big enough for the titles, too small for the sheet's labels.
    const TRun r = Vitrelle({"demo", "-o", Path("demo"), "--size", "128x72", "--duration", "3", "-q"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // --duration counts frames per look: 12 looks at 3 frames each would make a reel of 36 frames.
    EXPECT_EQ(Probe(Path("demo/vitrelle-demo.mp4")), std::to_string(3 * looks) + " 128 72 24/1");
    TTestImage sheet;
    EXPECT_TRUE(LoadPngImage(Path("demo/contact-sheet.png"), sheet));
    // Four thumbnails of 32 across with five gaps of 8 around and between them: 128 + 40 = 168
    // pixels.
    EXPECT_EQ(sheet.Width, 4 * 32 + 5 * 8);
    // Division rounded up, so a partly filled last row counts: 12 looks need 3 rows and 13 need 4.
    const int rows = int(looks + 3) / 4;
    // Thumbnails are 18 high, with one gap more than there are rows. Three rows come to 54 + 32 =
    // 86 pixels.
    EXPECT_EQ(sheet.Height, rows * 18 + (rows + 1) * 8);
    // TearDown goes one level deep and cannot remove a folder that still has files in it, so this
    // one is emptied here.
    std::remove(Path("demo/vitrelle-demo.mp4").c_str());
    std::remove(Path("demo/contact-sheet.png").c_str());
    rmdir(Path("demo").c_str());
}

// A keyframed look whose lens crosses the frame, so that every frame differs.
const std::vector<std::string> kMovingLook = {"--set", "Object Type=Droplet", "--set", "Geometry/Size=80",
                                               "--key", "Position/Center X@0=-30", "--key", "Position/Center X@29=30"};

TEST_F(VitrelleCli, JoinedSegmentsAreByteForByteOneRenderOfTheirFrames) {
    const std::string clip = MakeClip("in.mp4", 30);
    // Every render shares the moving look and differs only in output and extra options, so a
    // segment and the whole clip have the same settings. It returns the full path, ready to be
    // passed to join.
    const auto render = [&](const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> args = {"render", clip, "-o", Path(out), "-q"};
        args.insert(args.end(), kMovingLook.begin(), kMovingLook.end());
        args.insert(args.end(), extra.begin(), extra.end());
        const TRun r = Vitrelle(args);
        EXPECT_EQ(r.Status, 0) << out << ": " << r.Err;
        return Path(out);
    };
    // The references: one uninterrupted render as a video for the joined files, and one as
    // pictures for the joined sequence.
    render("whole.mkv", {});
    render("whole_%02d.png", {});
    // Segments starting on the encoder's groups of 12 frames are copied; others (uneven, one
    // frame long) are encoded once. Keyframes are evaluated on the whole clip's timeline either way.
    struct {
        std::vector<std::string> Frames;
        std::string How;
    } const splits[] = {
        {{"0:11", "12:23", "24:29"}, "copied"},
        {{"0:4", "5:5", "6:29"}, "encoded once"},
    };
    for (const auto& split : splits) {
        std::vector<std::string> args = {"join", Path("joined.mkv")};
        // Given in any order.
        for (auto it = split.Frames.rbegin(); it != split.Frames.rend(); ++it)
            args.push_back(render("seg" + it->substr(0, it->find(':')) + "-" + it->substr(it->find(':') + 1) + ".mkv",
                                  {"--frames", *it}));
        // Run without -q, because the note saying whether the segments were copied or encoded is
        // what the next check looks for on stderr.
        const TRun r = Vitrelle(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_NE(r.Err.find(split.How), std::string::npos) << r.Err;
        // Both ways must reach the same bytes as the single render, including the uneven split,
        // whose segments start at 5 and 6 and so off the groups of 12.
        EXPECT_TRUE(ReadText(Path("joined.mkv")) == ReadText(Path("whole.mkv"))) << split.How;
        EXPECT_EQ(Probe(Path("joined.mkv")), "30 64 48 10/1");
    }
    // A sequence numbered by clip frame, from segments of either split.
    const TRun r = Vitrelle({"join", Path("joined_%02d.png"), Path("seg6-29.mkv"), Path("seg0-4.mkv"),
                             Path("seg5-5.mkv"), "-q"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    for (int frame = 0; frame <= 29; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "_%02d.png", frame);
        const std::string whole = ReadText(Path(std::string("whole") + name));
        // Needed because two missing files would both read as empty and compare equal in the next
        // check.
        EXPECT_FALSE(whole.empty()) << frame;
        EXPECT_TRUE(ReadText(Path(std::string("joined") + name)) == whole) << "frame " << frame;
    }
}

TEST_F(VitrelleCli, JoinRefusesSegmentsThatDoNotFitAndNamesTheOneAtFault) {
    const std::string clip = MakeClip("in.mp4", 10);
    const std::string small = MakeClip("small.mp4", 10);
    RunProgram({"ffmpeg", "-v", "error", "-y", "-i", small, "-vf", "scale=32:24", Path("smaller.mp4")}, Folder);
    // Renders one inclusive frame range to a file and returns its path, to be combined into the
    // faulty joins below.
    const auto segment = [&](const std::string& input, const std::string& out, const std::string& frames) {
        const TRun r = Vitrelle({"render", input, "-o", Path(out), "--frames", frames, "-q"});
        EXPECT_EQ(r.Status, 0) << out << ": " << r.Err;
        return Path(out);
    };
    // head ends at frame 3, so tail, starting at 4, fits exactly. late starts at 6 and leaves out
    // 4 and 5, over starts at 3 and repeats that frame, and other has the right range but the
    // wrong size.
    const std::string head = segment(clip, "head.mkv", "0:3"), tail = segment(clip, "tail.mkv", "4:9"),
                      late = segment(clip, "late.mkv", "6:9"), over = segment(clip, "over.mkv", "3:9"),
                      other = segment(Path("smaller.mp4"), "other.mkv", "4:9");
    // An .mp4 render holds no frame range.
    const TRun mp4 = Vitrelle({"render", clip, "-o", Path("plain.mp4"), "--frames", "4:9", "-q"});
    ASSERT_EQ(mp4.Status, 0) << mp4.Err;
    // Most cases have a fault in the segments and return 1. The last two are faults of the command
    // line and return 2: an image output without a number pattern, and too few arguments.
    struct {
        std::vector<std::string> Segments;
        std::string Output;
        int Status;
        std::string Culprit;
    } const cases[] = {
        {{head, late}, "j.mkv", 1, "late.mkv' (frames 6:9) leaves a gap after"},
        {{head, over}, "j.mkv", 1, "over.mkv' (frames 3:9) overlaps"},
        {{head, tail, over}, "j_%02d.png", 1, "overlaps"},
        {{head, other}, "j.mp4", 1, "other.mkv' is 32x24"},
        {{head, Path("plain.mp4")}, "j.mkv", 1, "plain.mp4"},
        {{head, Path("missing.mkv")}, "j.mkv", 1, "missing.mkv"},
        {{head, tail}, "j.png", 2, "j.png"},
        {{head}, "", 2, "join needs"},
    };
    const std::set<std::string> before = FilesIn(Folder);
    for (const auto& c : cases) {
        std::vector<std::string> args = {"join"};
        // An empty Output is left out altogether, so join receives one path and nothing to join
        // into it.
        if (!c.Output.empty()) args.push_back(Path(c.Output));
        args.insert(args.end(), c.Segments.begin(), c.Segments.end());
        const TRun r = Vitrelle(args);
        EXPECT_EQ(r.Status, c.Status) << c.Culprit << ": " << r.Err;
        EXPECT_NE(r.Err.find(c.Culprit), std::string::npos) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << "one line: " << r.Err;
        EXPECT_EQ(FilesIn(Folder), before) << c.Culprit;
    }
}

TEST_F(VitrelleCli, SubmitRefusesInOneLineAndLeavesNoJobBehind) {
    const std::string clip = MakeClip("in.mp4", 4);
    // A cluster that does not answer: a configuration naming a controller nobody listens on.
    {
        std::ofstream conf(Path("slurm.conf"));
        conf << "ClusterName=nowhere\nSlurmctldHost=localhost(127.0.0.1)\nSlurmctldPort=9\n"
                "AuthType=auth/none\nCredType=cred/none\nMessageTimeout=1\nNodeName=n CPUs=1\n"
                "PartitionName=p Nodes=n Default=YES\n";
    }
    // The job folder of an earlier submit of this output.
    ASSERT_EQ(mkdir(Path("taken.mkv.job").c_str(), 0755), 0);
    const std::set<std::string> before = FilesIn(Folder);
    const char* path = std::getenv("PATH");
    // Copied into a string because the pointer from getenv may no longer hold the old value once
    // setenv changes PATH.
    const std::string savedPath = path ? path : "";
    // Asks the shell while PATH is still untouched. Status 0 means sbatch was found.
    const bool haveSlurm = RunProgram({"sh", "-c", "command -v sbatch"}, Folder).Status == 0;
    struct {
        std::string Path; ///< PATH for the run; Folder holds no sbatch
        bool NeedsSlurm;
        std::vector<std::string> Args;
        int Status;
        std::string Culprit;
    } const cases[] = {
        {Folder, false, {"-o", Path("out.mkv"), "--chunk-frames", "2"}, 1, "sbatch is not on PATH"},
        {savedPath, true, {"-o", Path("out.mkv"), "--chunk-frames", "2"}, 1, "sbatch could not submit"},
        {savedPath, true, {"-o", Path("taken.mkv"), "--chunk-frames", "2"}, 1, "taken.mkv.job' already exists"},
        {savedPath, false, {"-o", Path("out.mkv")}, 2, "--chunk-frames"},
        {savedPath, false, {"-o", Path("out.png"), "--chunk-frames", "2"}, 2, "out.png"},
    };
    for (const auto& c : cases) {
        // Cases that must get past the search for sbatch are skipped on machines without Slurm.
        // The others run everywhere.
        if (c.NeedsSlurm && !haveSlurm) continue;
        std::vector<std::string> args = {"submit", clip, "-q"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        // Changed only around the one run and put back straight after, before any check, so a
        // failing case cannot leave later tests without ffmpeg.
        setenv("PATH", c.Path.c_str(), 1);
        setenv("SLURM_CONF", Path("slurm.conf").c_str(), 1);
        const TRun r = Vitrelle(args);
        setenv("PATH", savedPath.c_str(), 1);
        unsetenv("SLURM_CONF");
        EXPECT_EQ(r.Status, c.Status) << r.Err;
        EXPECT_NE(r.Err.find(c.Culprit), std::string::npos) << r.Err;
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << "one line: " << r.Err;
        // A refused submit must not leave its job folder behind, which would block the next
        // attempt at the same output, as the taken.mkv case shows.
        EXPECT_EQ(FilesIn(Folder), before) << c.Culprit;
        // The listing above shows only that the earlier job's folder still exists. FilesIn does
        // not look inside subfolders, so its contents are checked separately.
        EXPECT_TRUE(FilesIn(Path("taken.mkv.job")).empty()) << c.Culprit;
    }
    rmdir(Path("taken.mkv.job").c_str());
}

} // namespace
