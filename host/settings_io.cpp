/*
 * Moves settings, presets, gradient paths and models from files into the plug-in's settings, and
 * saves settings and presets back. Files parsed here are read whole into memory and checked for
 * size and content before the result is stored, so a failure leaves the caller's record as it was.
 * The functions that take a path pass the bytes to their FromBytes counterparts, which hold the
 * checks. A settings handle is one block: the fixed record, then 12 bytes per model point, then 12
 * per triangle. Loading checks that layout, and attaching a model builds it.
 */
#include "host/settings_io.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "host/file_names.h"
#include "host/host_error.h"
#include "meshport/meshport_api.h"
#include "params/catalogue.h"
#include "params/presets.h"
#include "params/settings.h"
#include "pipeline/bmp_headers.h"
#include "platform/sys/system.h"

namespace {

// An importer's reason goes on the program's one error line.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// An empty file comes back as an empty vector, leaving the callers' size checks to refuse it. The
// word in `what` is used to name the kind of file in messages.
std::vector<unsigned char> ReadWholeFile(const std::string& path, const char* what, std::size_t limit) {
    if (!FileExists(path)) Failure(std::string(what) + " '" + path + "' does not exist");
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) Failure(std::string("cannot read ") + what + " '" + path + "': " + std::strerror(errno));
    std::vector<unsigned char> bytes;
    unsigned char block[65536];
    std::size_t n = 0;
    while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
        bytes.insert(bytes.end(), block, block + n);
        // The limit is tested while reading, so an oversized file costs at most one 64 KB block
        // beyond it. The file is closed first because Failure does not return.
        if (bytes.size() > limit) {
            std::fclose(f);
            Failure(std::string(what) + " '" + path + "' is too large to be one");
        }
    }
    // A read of 0 bytes means either the end or an error, and the error flag has to be fetched
    // before fclose ends the stream's life.
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) Failure(std::string("cannot read ") + what + " '" + path + "'");
    return bytes;
}

// A track image of ours carries the catalogue name and a possible key count.
void CheckTrack(const TParamTrack& track, int index, const char* what, const std::string& path) {
    // The terminator is looked for first, since strcmp on an unterminated name would read past the
    // field.
    if (std::memchr(track.Name, 0, sizeof track.Name) == nullptr ||
        std::strcmp(track.Name, ParamInfo(index).Name) != 0)
        Failure(std::string(what) + " '" + path + "' is not a Vitrelle " + what + ": track " +
                std::to_string(index) + " should be '" + ParamInfo(index).Name + "'");
    if (track.KeyCount < 0 || track.KeyCount > kMaxKeys)
        Failure(std::string(what) + " '" + path + "': track " + std::to_string(index) + " ('" +
                ParamInfo(index).Name + "') claims " + std::to_string(track.KeyCount) +
                " keyframes (0 to 255 allowed)");
}

} // namespace

THandle NewDefaultSettings(int clipLength) {
    THandle handle = THostSession::NewHandle(std::int32_t(kSettingsSize));
    if (!handle) Failure("out of memory for the settings");
    DefaultSettings(SettingsIn(handle), clipLength);
    return handle;
}

THandle LoadSettingsFile(const std::string& path) {
    // The limit matches the handle's size argument, a signed 32-bit number, which
    // SettingsFromBytes casts the length to.
    return SettingsFromBytes(ReadWholeFile(path, "settings file", std::size_t(INT_MAX)), path);
}

THandle SettingsFromBytes(const std::vector<unsigned char>& bytes, const std::string& path) {
    // This comes first because the copy below reads a full record from the bytes.
    if (bytes.size() < kSettingsSize)
        Failure("settings file '" + path + "' is " + std::to_string(bytes.size()) +
                " bytes, a settings file has at least " + std::to_string(kSettingsSize));
    // The checks run on a heap copy that frees itself when a failure is thrown. The handle is
    // allocated after the last of them, so a refused file leaves none behind.
    auto fixedCopy = std::make_unique<TLensSettings>();
    TLensSettings& fixed = *fixedCopy;
    std::memcpy(&fixed, bytes.data(), kSettingsSize);
    for (int i = 0; i < kParamCount; ++i)
        CheckTrack(TrackAt(fixed, i), i, "settings file", path);
    if (fixed.ModelLoaded > 1)
        Failure("settings file '" + path + "': model flag is " + std::to_string(fixed.ModelLoaded));
    // The size must match exactly, not just suffice. A model of 100 points and 50 triangles takes
    // 1200 + 600 bytes behind the record, and a file with bytes left over is refused too.
    if (fixed.ModelLoaded == 1) {
        if (!ModelTrailerFits(fixed, bytes.size()) || SettingsHandleSize(fixed) != bytes.size())
            Failure("settings file '" + path + "': a model of " + std::to_string(fixed.ModelPointCount) +
                    " points and " + std::to_string(fixed.ModelFaceCount) + " triangles does not match its " +
                    std::to_string(bytes.size()) + " bytes");
        // Skips the record and the points, 12 bytes for each, to reach the triangles' point
        // indices.
        const auto* faces = reinterpret_cast<const std::int32_t*>(bytes.data() + kSettingsSize +
                                                                  12 * std::size_t(fixed.ModelPointCount));
        // Three indices make a triangle, so entry 7 belongs to triangle 2. Valid indices run from
        // 0 to the point count less 1; this relies on the size check above, without which the loop
        // could run past the bytes.
        for (std::size_t k = 0; k < 3 * std::size_t(fixed.ModelFaceCount); ++k)
            if (faces[k] < 0 || faces[k] >= fixed.ModelPointCount)
                Failure("settings file '" + path + "': model triangle " + std::to_string(k / 3) +
                        " names point " + std::to_string(faces[k]) + " of " +
                        std::to_string(fixed.ModelPointCount));
    } else if (bytes.size() != kSettingsSize) {
        Failure("settings file '" + path + "' has " + std::to_string(bytes.size() - kSettingsSize) +
                " bytes after the record but no model");
    }
    THandle handle = THostSession::NewHandle(std::int32_t(bytes.size()));
    if (!handle) Failure("out of memory reading '" + path + "'");
    // Copies the file's own bytes rather than the checked record, so that a model behind it comes
    // along.
    std::memcpy(*handle, bytes.data(), bytes.size());
    // Terminates the gradient path; everything else was checked above.
    SanitizeSettings(SettingsIn(handle), bytes.size());
    return handle;
}

void SaveSettingsFile(const std::string& path, THandle handle) {
    // The length is the handle's, not the record's, so an attached model is saved with the
    // settings.
    WriteFileAtomically(path, *handle, std::size_t(THostSession::HandleSize(handle)));
}

void LoadPresetFile(TLensSettings& settings, const std::string& path) {
    // Reading up to twice the proper size lets a slightly long file reach the exact check, whose
    // message states both sizes, while a huge one is stopped early.
    PresetFromBytes(settings, ReadWholeFile(path, "preset", kPresetFileSize * 2), path);
}

void PresetFromBytes(TLensSettings& settings, const std::vector<unsigned char>& bytes, const std::string& path) {
    if (bytes.size() != kPresetFileSize)
        Failure("preset '" + path + "' is " + std::to_string(bytes.size()) + " bytes, a preset has exactly " +
                std::to_string(kPresetFileSize));
    // Each track is checked before the first one is applied, so a preset that is bad near its end
    // does not leave the settings half replaced. The tracks are copied out because a byte buffer
    // promises no alignment for them.
    for (int i = 0; i < kParamCount; ++i) {
        TParamTrack track;
        std::memcpy(&track, bytes.data() + std::size_t(i) * sizeof(TParamTrack), sizeof track);
        CheckTrack(track, i, "preset", path);
    }
    ReadPresetImage(settings, bytes.data(), bytes.size());
}

void SavePresetFile(const TLensSettings& settings, const std::string& path) {
    std::vector<unsigned char> image(kPresetFileSize);
    // The buffer must have the full preset size beforehand, as the writer gets just a pointer and
    // no length.
    WritePresetImage(settings, image.data());
    WriteFileAtomically(path, image.data(), image.size());
}

void SetGradientBitmap(TLensSettings& settings, const std::string& path) {
    // Runs first because it throws on a bad bitmap; Source then keeps its former value.
    SetGradientPath(settings, path);
    TrackAt(settings, kSource).Value = kSourceGradient;
}

void SetGradientPath(TLensSettings& settings, const std::string& path) {
    const std::vector<unsigned char> bytes = ReadWholeFile(path, "gradient bitmap", std::size_t(1) << 30);
    const TBmpHeaders headers = ReadBmpHeaders(bytes.data(), bytes.size());
    // A file too short for the headers and one with the wrong signature get the same message. Only
    // header fields are examined here, not the pixels.
    if (bytes.size() < kBmpHeadersSize || !headers.Magic)
        Failure("gradient bitmap '" + path + "' is not a Windows bitmap");
    const int depth = headers.BitsPerPixel;
    if (depth != 24 && depth != 8)
        Failure("gradient bitmap '" + path + "' has " + std::to_string(depth) +
                " bits per pixel (24 or 8 needed)");
    char resolved[PATH_MAX];
    // The stored path is absolute with symbolic links resolved, so it still leads to the bitmap
    // when the settings are used from another working directory.
    if (!::realpath(path.c_str(), resolved)) Failure("cannot resolve the path of '" + path + "'");
    // Equal length is refused as well, because the field needs one byte for the terminator.
    if (std::strlen(resolved) >= std::size_t(kGradientPathSize))
        Failure("gradient bitmap path '" + std::string(resolved) + "' is longer than " +
                std::to_string(kGradientPathSize - 1) + " characters");
    // Clearing the whole field supplies the terminator and removes the tail of a longer earlier
    // path, which would otherwise be saved with the record.
    std::memset(settings.GradientPath, 0, sizeof settings.GradientPath);
    std::memcpy(settings.GradientPath, resolved, std::strlen(resolved));
    settings.GradientLoaded = 1;
}

void MatchClipLength(TLensSettings& settings, int clipLength) {
    // A record without a stored duration is left alone, which also avoids dividing by zero.
    if (clipLength > 0 && settings.StoredDuration > 0 && settings.StoredDuration != clipLength) {
        // Settings stored for 100 frames and used on 250 are scaled by 2.5. Updating the stored
        // duration makes a second call with the same length do nothing.
        RescaleKeyTimes(double(clipLength) / settings.StoredDuration, settings);
        settings.StoredDuration = clipLength;
    }
}

void AttachModel(THostSession& session, const std::string& modelPath, const std::string& libraryFolder) {
    if (!FileExists(modelPath)) Failure("model '" + modelPath + "' does not exist");
    const std::string libraryPath = libraryFolder + "/libmeshport.so";
    std::string why;
    void* library = LoadDynamicLibrary(libraryPath, &why);
    if (!library) Failure("cannot load the model importer '" + libraryPath + "': " + why);
    // Unloads the library on each way out from here, thrown failures included. Whatever points
    // into the library has to be copied before that.
    struct TRelease {
        void* Library;
        ~TRelease() { FreeDynamicLibrary(Library); }
    } release{library};
    // Symbols carry no types, so these signatures must agree with the library's; a mismatch would
    // go unnoticed until the call.
    auto fromFile =
        reinterpret_cast<int (*)(const char*, float, int)>(LookupSymbol(library, "Get3DSFigureFromFile"));
    auto pointCount = reinterpret_cast<int32_t (*)()>(LookupSymbol(library, "Get3DSNP"));
    auto faceCount = reinterpret_cast<int32_t (*)()>(LookupSymbol(library, "Get3DSNTr"));
    auto points = reinterpret_cast<float* (*)()>(LookupSymbol(library, "Get3DSPointPtr"));
    auto faces = reinterpret_cast<int32_t* (*)()>(LookupSymbol(library, "Get3DSFacePtr"));
    auto release3ds = reinterpret_cast<int32_t (*)()>(LookupSymbol(library, "Free3DSFigure"));
    // These six are required. The failure text is looked up afterwards because the import can do
    // without it.
    if (!fromFile || !pointCount || !faceCount || !points || !faces || !release3ds)
        Failure("the model importer '" + libraryPath + "' lacks its exports");

    // Older importers cannot say why; their result code has to do.
    auto failureText = reinterpret_cast<const char* (*)()>(LookupSymbol(library, "Get3DSImportFailure"));
    // Indexed by the importer's result code, so the order matters. The empty first entry stands
    // for code 0, which is not looked up.
    static const char* const reasons[] = {"",
                                          "bad arguments",
                                          "not a 3DS or VRML file",
                                          "cannot open it",
                                          "damaged or unreadable",
                                          "it holds no mesh",
                                          "its meshes hold no points",
                                          "out of memory"};
    const int rc = fromFile(modelPath.c_str(), 70.0f, MESHPORT_CENTRE_MINIMAX);
    const int32_t n = pointCount();
    if (rc != MESHPORT_OK || n < 1) {
        release3ds();
        // The importer's own words come first, then the table (code 3 reads "cannot open it"). "No
        // points" remains for an import that succeeded without points and for codes outside the
        // table.
        const char* reason = failureText ? failureText() : nullptr;
        Failure("cannot import model '" + modelPath + "': " +
                (reason && *reason ? OneLine(reason)
                 : rc > 0 && rc < int(sizeof reasons / sizeof *reasons) ? reasons[rc]
                                                                          : "no points"));
    }
    const int32_t t = faceCount();
    const float* pointData = points();
    const int32_t* faceData = faces();
    // Triangles may be absent, points may not. The sum is done in 64 bits because 200 million
    // points at 12 bytes would overflow 32; the limit also keeps the handle's size within its
    // 32-bit argument.
    if (t < 0 || (t > 0 && !faceData) || !pointData ||
        std::int64_t(n) * 12 + std::int64_t(t) * 12 > INT_MAX / 2) {
        release3ds();
        Failure("cannot import model '" + modelPath + "': the importer returned an unusable figure");
    }
    // Grow the handle as the dialog's import does: fixed part, then points, then triangles.
    auto fixedCopy = std::make_unique<TLensSettings>();
    TLensSettings& fixed = *fixedCopy;
    // Takes the fixed part alone, so a model attached earlier is replaced rather than added to.
    // Working on a copy leaves the session's settings unchanged if the allocation fails.
    std::memcpy(&fixed, *session.Settings(), kSettingsSize);
    fixed.ModelLoaded = 1;
    fixed.ModelPointCount = n;
    fixed.ModelFaceCount = t;
    THandle grown =
        THostSession::NewHandle(std::int32_t(kSettingsSize + 12 * std::size_t(n) + 12 * std::size_t(t)));
    if (!grown) {
        release3ds();
        Failure("out of memory attaching model '" + modelPath + "'");
    }
    std::memcpy(*grown, &fixed, kSettingsSize);
    // The importer's arrays must be copied before its figure is freed below.
    std::memcpy(*grown + kSettingsSize, pointData, 12 * std::size_t(n));
    if (t > 0) std::memcpy(*grown + kSettingsSize + 12 * std::size_t(n), faceData, 12 * std::size_t(t));
    release3ds();
    // The session takes the new handle last, when record, points and triangles are in place, so it
    // does not hold a half-filled one.
    session.AdoptSettings(grown);
}
