#pragma once
// Value types shared by the window system, the canvas and the controls:
// points, rectangles, colours and the message argument words.
#include <algorithm>
#include <cstdint>

struct TWindow;
/// A window handle; null means "no window". Handles stay valid until WM_NCDESTROY.
using HWindow = TWindow*;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

struct TPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

/// Half-open rectangle: [left, right) x [top, bottom).
struct TGuiRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(TPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    TGuiRect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    TGuiRect Inflate(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
    TGuiRect Intersect(const TGuiRect& o) const {
        TGuiRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
        return r.IsEmpty() ? TGuiRect{} : r;
    }
    TGuiRect Union(const TGuiRect& o) const {
        if (IsEmpty()) return o;
        if (o.IsEmpty()) return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }
    friend bool operator==(const TGuiRect&, const TGuiRect&) = default;
};

/// Packed RGB colour value: red in bits 0-7, green 8-15, blue 16-23.
using TColor = std::uint32_t;

constexpr TColor RGBColor(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr std::uint16_t LoWord(std::uintptr_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
constexpr std::uint16_t HiWord(std::uintptr_t v) { return static_cast<std::uint16_t>((v >> 16) & 0xFFFF); }
constexpr WParam MakeWParam(unsigned lo, unsigned hi) { return static_cast<WParam>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)); }
constexpr LParam MakeLParam(int lo, int hi) {
    return static_cast<LParam>(static_cast<std::uint32_t>((lo & 0xFFFF) | ((hi & 0xFFFF) << 16)));
}
/// Signed coordinates packed in a mouse message's lParam.
constexpr int XOfLParam(LParam lp) { return static_cast<std::int16_t>(lp & 0xFFFF); }
constexpr int YOfLParam(LParam lp) { return static_cast<std::int16_t>((lp >> 16) & 0xFFFF); }
inline LParam PointToLParam(TPoint p) { return MakeLParam(p.x, p.y); }
inline TPoint LParamToPoint(LParam lp) { return {XOfLParam(lp), YOfLParam(lp)}; }
