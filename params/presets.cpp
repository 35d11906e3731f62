/*
 * Converts the record's tracks to and from one flat byte image and moves that image through files.
 * Two ways of loading exist: LoadPreset accepts whatever whole tracks the file holds, while
 * LoadWholePreset and the dialog command first check the complete image and leave the record alone
 * if it does not match the catalogue. Both end in ReadPresetImage, which sanitizes each track
 * after copying it. The two dialog commands wrap this work in window disabling, path choice and
 * focus handling.
 */
#include "params/presets.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "params/catalogue.h"
#include "params/history.h"

std::string PresetPathWithExtension(std::string_view path) {
    std::string out(path);
    // The length test comes first because size() - 4 would wrap around on a shorter path. Only a
    // dot exactly four characters from the end counts, so "a.jpeg" becomes "a.jpeg.vt3". A path
    // that already went through here comes back unchanged.
    if (out.size() > 3 && out[out.size() - 4] != '.') out += ".vt3";
    return out;
}

void WritePresetImage(const TLensSettings& s, unsigned char* out) {
    for (int i = 0; i < kParamCount; ++i)
        std::memcpy(out + std::size_t(i) * sizeof(TParamTrack), &TrackAt(s, i), sizeof(TParamTrack));
}

int ReadPresetImage(TLensSettings& s, const unsigned char* data, std::size_t size) {
    // Integer division drops a partial track: 7000 bytes hold two images of 3160, and the last 680
    // bytes are ignored.
    std::size_t whole = size / sizeof(TParamTrack);
    if (whole > std::size_t(kParamCount)) whole = kParamCount;
    for (std::size_t i = 0; i < whole; ++i) {
        TParamTrack& t = TrackAt(s, int(i));
        std::memcpy(&t, data + i * sizeof(TParamTrack), sizeof(TParamTrack));
        SanitizeTrack(t, int(i));
    }
    return int(whole);
}

bool SavePreset(const TLensSettings& s, std::string_view path) {
    const std::string target = PresetPathWithExtension(path);
    std::vector<unsigned char> image(kPresetFileSize);
    WritePresetImage(s, image.data());
    // Written beside the target and renamed over it at the end, so a failed
    // save never leaves a partial preset nor destroys the one it replaces.
    std::string temp = target + ".XXXXXX";
    // mkstemp replaces the X's inside the string, so temp holds the real name afterwards. It
    // creates the file for the owner alone, hence the wider mode set next.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::fchmod(fd, 0644);
    std::FILE* f = ::fdopen(fd, "wb");
    // Until fdopen succeeds the descriptor has to be closed by hand; afterwards fclose closes it
    // along with the stream.
    if (!f) {
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    const bool written = std::fwrite(image.data(), 1, image.size(), f) == image.size();
    // Buffered bytes may reach the file only here, so a full disk can show up as a failed close.
    // The close is a statement of its own so that it also runs after a short write.
    const bool closed = std::fclose(f) == 0;
    if (written && closed && std::rename(temp.c_str(), target.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

bool LoadPreset(TLensSettings& s, std::string_view path, int* tracksLoaded) {
    if (tracksLoaded) *tracksLoaded = 0;
    const std::string source = PresetPathWithExtension(path);
    std::FILE* f = std::fopen(source.c_str(), "rb");
    if (!f) return false;
    // Read the whole file first so that an I/O error leaves the tracks as
    // they were; anything past 111 images is never read.
    std::vector<unsigned char> image(kPresetFileSize);
    const std::size_t got = std::fread(image.data(), 1, image.size(), f);
    // A short count alone is no failure, since a file with fewer tracks is accepted; ferror tells
    // a read error from the end of the file.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return false;
    const int n = ReadPresetImage(s, image.data(), got);
    if (tracksLoaded) *tracksLoaded = n;
    return true;
}

bool PresetImageIsWhole(const unsigned char* data, std::size_t size) {
    if (!data || size != kPresetFileSize) return false;
    for (int i = 0; i < kParamCount; ++i) {
        TParamTrack t;
        // Copied to a local because a byte buffer need not be aligned for a track. The terminator
        // check must precede strcmp, which would otherwise run past the end of Name.
        std::memcpy(&t, data + std::size_t(i) * sizeof(TParamTrack), sizeof t);
        if (std::memchr(t.Name, 0, sizeof t.Name) == nullptr || std::strcmp(t.Name, ParamInfo(i).Name) != 0 ||
            t.Kind != ParamInfo(i).Kind || t.KeyCount < 0 || t.KeyCount > kMaxKeys)
            return false;
    }
    return true;
}

namespace {

// The file's image when it is a whole preset; empty otherwise.
std::vector<unsigned char> ReadWholePresetFile(std::string_view path) {
    const std::string source = PresetPathWithExtension(path);
    std::FILE* f = std::fopen(source.c_str(), "rb");
    if (!f) return {};
    // One byte more than a preset, so that a longer file is seen as such.
    std::vector<unsigned char> image(kPresetFileSize + 1);
    const std::size_t got = std::fread(image.data(), 1, image.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // A longer file yields 350761 bytes here and fails the exact size test. A valid image is never
    // empty, so callers can take an empty vector as failure.
    if (failed || !PresetImageIsWhole(image.data(), got)) return {};
    image.resize(got);
    return image;
}

} // namespace

bool LoadWholePreset(TLensSettings& s, std::string_view path) {
    const std::vector<unsigned char> image = ReadWholePresetFile(path);
    if (image.empty()) return false;
    ReadPresetImage(s, image.data(), image.size());
    return true;
}

bool SavePresetCommand(const TLensSettings& s, TParamsViewHooks& hooks) {
    hooks.EnableWindows(false);
    std::string path;
    bool saved = false;
    if (hooks.ChoosePresetPath(true, path)) {
        saved = SavePreset(s, path);
        hooks.FocusDialog();
    }
    // Reached on cancel and on a failed save too, so the windows do not stay disabled.
    hooks.EnableWindows(true);
    return saved;
}

bool LoadPresetCommand(TLensSettings& s, TEditHistory& history, TParamsViewHooks& hooks) {
    hooks.EnableWindows(false);
    std::string path;
    bool loaded = false;
    if (hooks.ChoosePresetPath(false, path)) {
        // The file is read first, so that only the copy into the record runs inside WriteRecord.
        const std::vector<unsigned char> image = ReadWholePresetFile(path);
        loaded = !image.empty();
        if (loaded) hooks.WriteRecord([&] { ReadPresetImage(s, image.data(), image.size()); });
        if (!loaded) hooks.PresetRejected(PresetPathWithExtension(path));
        if (loaded) {
            // The stored images belong to the tracks just replaced, and undoing into them would
            // mix old tracks with the loaded preset.
            ClearHistory(history);
            hooks.UpdateRowVisibility();
            hooks.RefreshViews(-1, kRefreshAll);
        }
        hooks.FocusDialog();
    }
    hooks.EnableWindows(true);
    return loaded;
}
