/*
 * Finds font files through fontconfig, loads them with FreeType and keeps rendered glyphs for
 * reuse; it also decodes UTF-8 into the code points that glyph lookup takes. ResolveFontFile turns
 * a face name into a path, TFontFace::Open shares one face per file and height, and TextWidth adds
 * up advances from Glyph. gLibraryMutex guards FreeType and the table of open faces, while a
 * face's own mutex guards its glyphs. Glyph takes the face's mutex first and the library's second,
 * and new code must keep that order.
 */
#include "platform/gui/font_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

namespace {

std::mutex gLibraryMutex;
FT_Library gLibrary = nullptr;

// Call with gLibraryMutex held. If FreeType fails to start this returns null, and opening a face
// then fails too.
FT_Library Library() {
    if (!gLibrary) FT_Init_FreeType(&gLibrary);
    return gLibrary;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Fontconfig returns the nearest font even when the family is not installed, so the matched family
// is handed back for the caller to compare.
std::string FcMatchFile(const std::string& family, bool bold, std::string* matchedFamily) {
    // fontconfig's tables are released at exit so that leak checkers stay quiet.
    static bool initialised = FcInit() != 0 && std::atexit(FcFini) == 0;
    if (!initialised) return {};
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match) {
        FcChar8* value = nullptr;
        // The string belongs to the matched pattern, so it is copied before the pattern is
        // destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) file = reinterpret_cast<char*>(value);
        if (matchedFamily && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
            *matchedFamily = reinterpret_cast<char*>(value);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

std::string DejaVuFile(bool bold) {
    static const char* fixed[2] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"};
    if (FileExists(fixed[bold])) return fixed[bold];
    return FcMatchFile("DejaVu Sans", bold, nullptr);
}

} // namespace

std::string ResolveFontFile(const std::string& face, bool bold, bool fixedFonts) {
    if (fixedFonts) return DejaVuFile(bold);
    std::string family;
    std::string file = FcMatchFile(face, bold, &family);
    // A different family means the face was substituted; DejaVu Sans is used then instead of the
    // substitute. Case is ignored in the comparison.
    if (file.empty() || Lower(family) != Lower(face)) return DejaVuFile(bold);
    return file;
}

// Does not fail on bad input: a byte that starts no complete sequence becomes a code point of the
// same value, and decoding resumes at the next byte.
std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC0 && c < 0xE0 ? 1 : 0;
        if (extra > 0 && i + extra < n) {
            // The mask keeps the payload of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
            // three following bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
            std::uint32_t cp = c & (0x3Fu >> extra);
            bool ok = true;
            for (int k = 1; k <= extra; ++k) {
                auto d = static_cast<unsigned char>(text[i + k]);
                if ((d & 0xC0) != 0x80) ok = false;
                cp = (cp << 6) | (d & 0x3F);
            }
            if (ok) {
                out.push_back(cp);
                i += static_cast<std::size_t>(extra) + 1;
                continue;
            }
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

// A positive height asks for the whole cell from ascent to descent, a negative one for the em size
// in pixels. Returns null if the file cannot be opened.
std::shared_ptr<TFontFace> TFontFace::Open(const std::string& file, int cellHeight) {
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    // Weak pointers let a face close with its last user; an expired entry is replaced on the next
    // request.
    static std::map<std::pair<std::string, int>, std::weak_ptr<TFontFace>> cache;
    auto key = std::make_pair(file, cellHeight);
    if (auto it = cache.find(key); it != cache.end())
        if (auto shared = it->second.lock()) return shared;
    FT_Face face = nullptr;
    if (file.empty() || FT_New_Face(Library(), file.c_str(), 0, &face) != 0) return nullptr;
    int em = cellHeight < 0 ? -cellHeight : 0;
    if (cellHeight > 0) {
        double cell = static_cast<double>(face->ascender - face->descender);
        // The descender is negative, so the subtraction gives the full cell in font units. For
        // 1900, -500 and 2048 units per em, a cell of 16 gives 16 * 2048 / 2400 = 13.65, so 14.
        em = std::max(1, static_cast<int>(std::lround(cellHeight * face->units_per_EM / cell)));
    }
    if (em < 1) em = 1;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));
    std::shared_ptr<TFontFace> result(new TFontFace());
    result->face_ = face;
    result->file_ = file;
    // FreeType metrics are in 1/64 pixel, and adding 63 rounds up: 833 becomes 896 >> 6 = 14.
    result->ascent_ = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    result->descent_ = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    if (cellHeight > 0) {
        // Keep the cell exactly as tall as asked so that layouts do not drift.
        result->descent_ = std::max(1, cellHeight - result->ascent_);
    }
    // The underline position is negative below the baseline; the sign is flipped to get a distance
    // downwards, which is kept to at least one pixel.
    double ul = -static_cast<double>(face->underline_position) * em / face->units_per_EM;
    result->underline_ = std::max(1, static_cast<int>(std::lround(ul)));
    cache[key] = result;
    return result;
}

TFontFace::~TFontFace() {
    // Closing a face touches the shared library, so the last reference must not be dropped while
    // gLibraryMutex is held.
    std::lock_guard<std::mutex> lock(gLibraryMutex);
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

const TGlyph& TFontFace::Glyph(std::uint32_t codepoint) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(codepoint);
    if (it != cache_.end()) return it->second;
    TGlyph glyph;
    {
        std::lock_guard<std::mutex> libLock(gLibraryMutex);
        auto face = static_cast<FT_Face>(face_);
        // A character that fails to load is cached as well, so it is not tried again.
        if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0) {
            FT_GlyphSlot slot = face->glyph;
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            glyph.width = static_cast<int>(slot->bitmap.width);
            glyph.height = static_cast<int>(slot->bitmap.rows);
            // Adding 32 rounds to the nearest pixel: 600 / 64 is 9.375 and gives 9.
            glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            glyph.coverage.resize(static_cast<std::size_t>(glyph.width) * glyph.height);
            for (int y = 0; y < glyph.height; ++y) {
                // Rows in the FreeType bitmap are `pitch` bytes apart, which may exceed the width,
                // so they are copied one by one into a tightly packed buffer.
                const unsigned char* src = slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch;
                std::copy(src, src + glyph.width, glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.width);
            }
        }
    }
    return cache_.emplace(codepoint, std::move(glyph)).first->second;
}

// Advances are added without kerning.
int TFontFace::TextWidth(const std::u32string& text) {
    int w = 0;
    for (char32_t c : text) w += Glyph(c).advance;
    return w;
}
