#pragma once
// The canvas: memory bitmaps, pens, brushes, fonts and a device-context-like
// drawing surface over a bitmap. Shapes follow the classic desktop rules
// (outlines drawn with the pen inside the given box, right and bottom edges
// exclusive, interiors filled with the brush); nothing is antialiased except text.
#include "platform/gui/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// A 32-bit memory bitmap, pixels 0x00RRGGBB in native order, top row first.
struct TBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    TBitmap() = default;
    TBitmap(int w, int h, std::uint32_t fill = 0);
    void Resize(int w, int h, std::uint32_t fill = 0);
    std::uint32_t* Row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
    const std::uint32_t* Row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
using HBitmap = TBitmap*;

constexpr std::uint32_t ColorToPixel(TColor c) {
    return static_cast<std::uint32_t>(RedOf(c)) << 16 | static_cast<std::uint32_t>(GreenOf(c)) << 8 |
           static_cast<std::uint32_t>(BlueOf(c));
}
constexpr TColor PixelToColor(std::uint32_t p) {
    return RGBColor(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF));
}

/// Writes a bitmap as an RGB PNG file, creating missing folders; false on failure.
bool SaveBitmapPng(const std::string& path, const TBitmap& bitmap);

/// Creates a bitmap; release with DeleteObject.
HBitmap CreateBitmap(int width, int height, TColor fill = RGBColor(0, 0, 0));
void DeleteObject(HBitmap bitmap);

// Pens.
constexpr int PS_SOLID = 0;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;
struct TPen {
    int style = PS_SOLID;
    int width = 1;
    TColor color = 0;
    bool stock = false;
};
using HPen = TPen*;
HPen CreatePen(int style, int width, TColor color);
void DeleteObject(HPen pen);

// Brushes.
struct TBrush {
    TColor color = 0;
    bool hollow = false;
    bool stock = false;
};
using HBrush = TBrush*;
HBrush CreateSolidBrush(TColor color);
void DeleteObject(HBrush brush);

// Stock objects (never deleted).
enum class TStockPen { Black, White, Null };
enum class TStockBrush { Black, White, Null, LightGray, Gray };
HPen GetStockPen(TStockPen which);
HBrush GetStockBrush(TStockBrush which);

// Fonts.
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
class TFontFace;
struct TFont {
    std::string face;
    int height = 0; ///< > 0: cell height in pixels; < 0: character (em) height
    int weight = FW_NORMAL;
    bool underline = false;
    bool stock = false;
    std::shared_ptr<TFontFace> impl;
};
using HFont = TFont*;
/// Looks the face up with fontconfig; "Tahoma", "Helv" and "MS Sans Serif" (and any
/// face missing on this machine) fall back to DejaVu Sans. In headless mode every
/// face is DejaVu Sans, so pictures do not depend on the installed fonts.
HFont CreateFont(const std::string& face, int height, int weight = FW_NORMAL, bool underline = false);
void DeleteObject(HFont font);
/// The system's default GUI font (DejaVu Sans, 13 pixels); never deleted.
HFont GetDefaultGuiFont();
/// File the font was loaded from (for tests and diagnostics).
std::string FontFilePath(HFont font);

struct TTextMetrics {
    int height = 0;   ///< ascent + descent
    int ascent = 0;
    int descent = 0;
    int aveCharWidth = 0;
};

// Text drawing flags.
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_BOTTOM = 0x0008;
constexpr unsigned DT_WORDBREAK = 0x0010;
constexpr unsigned DT_SINGLELINE = 0x0020;
constexpr unsigned DT_NOCLIP = 0x0100;
constexpr unsigned DT_CALCRECT = 0x0400;
constexpr unsigned DT_NOPREFIX = 0x0800;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Raster operations for lines and shapes.
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_COPYPEN = 13;

// Block copy operations.
enum class TRop { SrcCopy, SrcInvert, DstInvert, PatCopy };

// Edge and frame-control drawing.
constexpr unsigned EDGE_RAISED = 0x0005;
constexpr unsigned EDGE_SUNKEN = 0x000A;
constexpr unsigned EDGE_ETCHED = 0x0006;
constexpr unsigned BDR_SUNKENOUTER = 0x0002;
constexpr unsigned BDR_RAISEDINNER = 0x0004;
constexpr unsigned BF_RECT = 0x000F;
constexpr unsigned BF_ADJUST = 0x2000;
constexpr unsigned DFCS_BUTTONPUSH = 0x0010;
constexpr unsigned DFCS_INACTIVE = 0x0100;
constexpr unsigned DFCS_PUSHED = 0x0200;
constexpr unsigned DFCS_CHECKED = 0x0400;
constexpr unsigned DFCS_FLAT = 0x4000;

/// Device-independent bitmap header (the 40-byte information header of a bitmap file).
#pragma pack(push, 1)
struct TBitmapInfoHeader {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; ///< > 0: rows bottom-up; < 0: top-down
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 32;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(TBitmapInfoHeader) == 40);
static_assert(offsetof(TBitmapInfoHeader, biWidth) == 4);
static_assert(offsetof(TBitmapInfoHeader, biHeight) == 8);
static_assert(offsetof(TBitmapInfoHeader, biPlanes) == 12);
static_assert(offsetof(TBitmapInfoHeader, biBitCount) == 14);
static_assert(offsetof(TBitmapInfoHeader, biCompression) == 16);
static_assert(offsetof(TBitmapInfoHeader, biSizeImage) == 20);
static_assert(offsetof(TBitmapInfoHeader, biXPelsPerMeter) == 24);
static_assert(offsetof(TBitmapInfoHeader, biYPelsPerMeter) == 28);
static_assert(offsetof(TBitmapInfoHeader, biClrUsed) == 32);
static_assert(offsetof(TBitmapInfoHeader, biClrImportant) == 36);

/// A drawing surface over a bitmap, with a selected pen, brush and font, text
/// colours, an origin and one clip rectangle. Coordinates are relative to the origin.
class TCanvas {
public:
    explicit TCanvas(TBitmap* target);
    TCanvas(TBitmap* target, TPoint origin, TGuiRect clip);
    virtual ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBitmap* Target() const { return target_; }
    int Width() const { return target_ ? target_->width : 0; }
    int Height() const { return target_ ? target_->height : 0; }

    HPen SelectPen(HPen pen);
    HBrush SelectBrush(HBrush brush);
    HFont SelectFont(HFont font);
    HPen CurrentPen() const { return pen_; }
    HBrush CurrentBrush() const { return brush_; }
    HFont CurrentFont() const { return font_; }
    TColor SetTextColor(TColor c);
    TColor SetBkColor(TColor c);
    int SetBkMode(int mode);
    int SetRop2(int rop);
    /// Narrows the clip rectangle (canvas coordinates); returns the previous one.
    TGuiRect IntersectClip(const TGuiRect& r);
    TGuiRect SetClip(const TGuiRect& r);
    TGuiRect Clip() const;

    // Pixels and lines.
    void SetPixel(int x, int y, TColor c);
    TColor GetPixel(int x, int y) const;
    void MoveTo(int x, int y);
    /// Draws from the current position up to, not including, (x, y) with the pen and raster operation.
    void LineTo(int x, int y);
    void Polyline(const TPoint* pts, int count);

    // Shapes.
    void FillRect(const TGuiRect& r, HBrush brush);
    void FrameRect(const TGuiRect& r, HBrush brush);
    void InvertRect(const TGuiRect& r);
    void Rectangle(int l, int t, int r, int b);
    void RoundRect(int l, int t, int r, int b, int ellipseW, int ellipseH);
    void Ellipse(int l, int t, int r, int b);
    void Polygon(const TPoint* pts, int count);
    /// Dotted rectangle drawn by inverting every other pixel; drawing it twice removes it.
    void DrawFocusRect(const TGuiRect& r);
    void DrawEdge(TGuiRect r, unsigned edge, unsigned flags);
    void DrawFrameControl(const TGuiRect& r, unsigned state);

    // Text.
    void TextOut(int x, int y, const std::string& text);
    /// Draws text inside a rectangle (DT_* flags); returns the text height.
    int DrawText(const std::string& text, TGuiRect rect, unsigned flags);
    TSize GetTextExtent(const std::string& text) const;
    TTextMetrics GetTextMetrics() const;

    // Bitmaps.
    void BitBlt(int x, int y, int w, int h, const TCanvas& src, int sx, int sy, TRop rop = TRop::SrcCopy);
    void DrawBitmap(int x, int y, const TBitmap& src, int sx = 0, int sy = 0, int w = -1, int h = -1);
    /// Draws a 24- or 32-bit device-independent bitmap (rows padded to 4 bytes,
    /// blue-green-red order) 1:1; returns the number of rows drawn.
    int SetDIBitsToDevice(int x, int y, const TBitmapInfoHeader& info, const void* bits);
    /// Same with scaling (nearest pixel) from the source rectangle into the destination one.
    int StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const TBitmapInfoHeader& info,
                      const void* bits);

private:
    void Blend(int x, int y, std::uint32_t pixel);
    void PlotPen(int x, int y);
    void HLineBrush(int x0, int x1, int y, HBrush brush);
    TBitmap* target_;
    TPoint origin_;
    TGuiRect clip_; // in target coordinates
    HPen pen_;
    HBrush brush_;
    HFont font_;
    TColor textColor_ = 0;
    TColor bkColor_ = RGBColor(255, 255, 255);
    int bkMode_ = OPAQUE;
    int rop_ = R2_COPYPEN;
    TPoint pos_;
};
using HCanvas = TCanvas*;
