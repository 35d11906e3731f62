// The drawn button pictures and cursors: their sizes and see-through corner,
// grey disabled forms, and an enlarged picture of them all for the eye
// (screens/setup-images.png).
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/canvas.h"
#include "platform/gui/syscolors.h"
#include "ui/dialog/button_images.h"
#include "ui/dialog/draw_resources.h"

namespace {

// Image is a pointer to member, so a row names a slot in TDrawResources and the bitmap itself is
// looked up with r.*c.Image inside the loop.
struct TImageCase {
    const char* Name;
    HBitmap TDrawResources::*Image;
    int Width, Height;
};

TEST(SetupImages, SizesCornersAndGreyForms) {
    CreateDrawResources();
    TDrawResources& r = DrawResources();
    const TImageCase cases[] = {
        {"Save", &TDrawResources::SaveImage, 24, 23},
        {"Load", &TDrawResources::LoadImage, 24, 23},
        {"Undo", &TDrawResources::UndoImage, 24, 23},
        {"Undo disabled", &TDrawResources::UndoDisabledImage, 24, 23},
        {"Redo", &TDrawResources::RedoImage, 24, 23},
        {"Redo disabled", &TDrawResources::RedoDisabledImage, 24, 23},
        {"Colour drop", &TDrawResources::ColorDropImage, 19, 10},
        {"Colour drop disabled", &TDrawResources::ColorDropDisabledImage, 19, 10},
    };
    // Pixels are compared in their stored form, so the key colour is converted once here and
    // serves the corner, grey and enlargement checks alike.
    const std::uint32_t key = ColorToPixel(kImageKeyColor);
    for (const TImageCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const HBitmap image = r.*c.Image;
        // Stops the test on an empty handle, since the lines below dereference it; this also
        // covers the three grey forms reused further down.
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.Width);
        EXPECT_EQ(image->height, c.Height);
        EXPECT_EQ(image->At(0, 0), key);
        int drawn = 0;
        for (std::uint32_t p : image->pixels) drawn += p != key;
        // Integer division sets the bar: a 24 by 23 picture has 552 pixels and needs more than 69
        // drawn, a 19 by 10 one needs more than 23.
        EXPECT_GT(drawn, c.Width * c.Height / 8) << "too little of a picture";
    }
    // A disabled form may hold three pixel values only: the key, mid grey and white.
    for (HBitmap grey : {r.UndoDisabledImage, r.RedoDisabledImage, r.ColorDropDisabledImage})
        for (std::uint32_t p : grey->pixels)
            ASSERT_TRUE(p == key || p == ColorToPixel(RGBColor(128, 128, 128)) || p == 0xFFFFFF);
    // Width, then height, in the order of PlayerImages.
    const int player[7][2] = {{15, 14}, {14, 14}, {14, 14}, {14, 14}, {14, 14}, {15, 14}, {16, 11}};
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(r.PlayerImages[i]);
        EXPECT_EQ(r.PlayerImages[i]->width, player[i][0]) << "player image " << i;
        EXPECT_EQ(r.PlayerImages[i]->height, player[i][1]) << "player image " << i;
    }
    for (HCursor cursor : {r.ColorCursor, r.EditCursor, r.RowResizeCursor}) {
        ASSERT_TRUE(cursor);
        EXPECT_GT(cursor->image.width, 0);
    }

    // Every picture on the button face, four times enlarged.
    std::vector<HBitmap> all = {r.SaveImage,      r.LoadImage,          r.UndoImage,
                                r.UndoDisabledImage, r.RedoImage,       r.RedoDisabledImage,
                                r.ColorDropImage, r.ColorDropDisabledImage};
    for (HBitmap p : r.PlayerImages) all.push_back(p);
    // A cell is 104 pixels wide and high. The largest picture checked above, 24 by 23, grows to 96
    // by 92 and still fits after the margin of 4.
    const int zoom = 4, cell = 26 * zoom;
    TBitmap sheet(int(all.size()) * cell, cell, ColorToPixel(GetSysColor(COLOR_BTNFACE)));
    for (std::size_t i = 0; i < all.size(); ++i)
        for (int y = 0; y < all[i]->height * zoom; ++y)
            for (int x = 0; x < all[i]->width * zoom; ++x) {
                // Dividing by zoom repeats each source pixel as a 4 by 4 block.
                const std::uint32_t p = all[i]->At(x / zoom, y / zoom);
                // Key pixels are skipped, so the button face shows through as it would behind a
                // see-through picture.
                if (p != key) sheet.Row(y + zoom)[int(i) * cell + zoom + x] = p;
            }
    EXPECT_TRUE(SaveBitmapPng(std::string(VT_SCREENS_DIR) + "/setup-images.png", sheet));
    DeleteDrawResources();
}

} // namespace
