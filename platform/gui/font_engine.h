#pragma once
// FreeType faces and their glyph caches, found through fontconfig (internal to the canvas).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct TGlyph {
    int left = 0;    ///< bitmap offset from the pen position
    int top = 0;     ///< bitmap rows above the baseline
    int width = 0;
    int height = 0;
    int advance = 0; ///< pixels
    std::vector<std::uint8_t> coverage; // width * height, 0..255
};

class TFontFace {
public:
    ~TFontFace();
    const TGlyph& Glyph(std::uint32_t codepoint);
    int Ascent() const { return ascent_; }
    int Descent() const { return descent_; }
    int UnderlineOffset() const { return underline_; }
    const std::string& File() const { return file_; }
    int TextWidth(const std::u32string& text);

    /// A face of `file` whose cell height (ascent + descent) is `cellHeight` pixels
    /// (or whose em is -cellHeight pixels when negative); shared between fonts.
    static std::shared_ptr<TFontFace> Open(const std::string& file, int cellHeight);

private:
    TFontFace() = default;
    void* face_ = nullptr; // FT_Face
    std::string file_;
    int ascent_ = 0;
    int descent_ = 0;
    int underline_ = 1;
    std::mutex mutex_;
    std::unordered_map<std::uint32_t, TGlyph> cache_;
};

/// Font file for a face name and weight: fontconfig's match when it is the face asked
/// for, else DejaVu Sans; always DejaVu Sans when `fixedFonts` is set.
std::string ResolveFontFile(const std::string& face, bool bold, bool fixedFonts);

/// Decodes UTF-8 (invalid bytes are taken as Latin-1).
std::u32string DecodeUtf8(const std::string& text);
