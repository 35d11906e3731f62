/*
 * Keeps one shared set of fonts, pens, brushes, images and cursors for the dialog's windows and
 * controls their lifetime. Everything lives in the single object returned by DrawResources, which
 * starts with null handles and returns to them after DeleteDrawResources. CreateDrawResources
 * fills the set, and RecreatePensAndBrushes later recolours its pens and brushes in place, because
 * windows hold on to the handles. Creation and recolouring both go through CreatePensAndBrushes,
 * so a colour is chosen in one place only.
 */
#include "ui/dialog/draw_resources.h"

#include "platform/gui/syscolors.h"
#include "ui/dialog/button_images.h"

#include <utility>

namespace {

constexpr const char* kFace = "Tahoma";

// Takes the handle by reference so that it is null afterwards: releasing the same member twice
// does nothing the second time.
template <typename T>
void Release(T*& object) {
    if (object) DeleteObject(object);
    object = nullptr;
}

void ReleaseCursor(HCursor& cursor) {
    if (cursor) DestroyCursor(cursor);
    cursor = nullptr;
}

// Overwrites the handles without releasing what they held, so the set passed in must have no pens
// or brushes of its own yet.
void CreatePensAndBrushes(TDrawResources& r) {
    r.FaceColor = GetSysColor(COLOR_BTNFACE);
    // Each channel moves half way to 255, rounded down: a face channel of 192 gives (192 + 255) /
    // 2 = 223.
    r.LightFaceColor = RGBColor((RedOf(r.FaceColor) + 255) / 2, (GreenOf(r.FaceColor) + 255) / 2,
                                (BlueOf(r.FaceColor) + 255) / 2);
    r.WhitePen = CreatePen(PS_SOLID, 1, RGBColor(255, 255, 255));
    r.DarkBluePen = CreatePen(PS_SOLID, 1, RGBColor(0, 0, 128));
    r.ButtonTextPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT));
    r.GrayTextPen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT));
    r.LightFacePen = CreatePen(PS_SOLID, 1, r.LightFaceColor);
    r.FaceBrush = GetSysColorBrush(COLOR_BTNFACE);
    r.LightFaceBrush = CreateSolidBrush(r.LightFaceColor);
    r.WhiteBrush = CreateSolidBrush(RGBColor(255, 255, 255));
    r.PaleLavenderBrush = CreateSolidBrush(RGBColor(221, 220, 255));
    r.LightBlueBrush = CreateSolidBrush(RGBColor(128, 128, 255));
    r.VeryLightBlueBrush = CreateSolidBrush(RGBColor(240, 240, 255));
}

void DeletePensAndBrushes(TDrawResources& r) {
    Release(r.WhitePen);
    Release(r.DarkBluePen);
    Release(r.ButtonTextPen);
    Release(r.GrayTextPen);
    Release(r.LightFacePen);
    r.FaceBrush = nullptr; // the system's own
    Release(r.LightFaceBrush);
    Release(r.WhiteBrush);
    Release(r.PaleLavenderBrush);
    Release(r.LightBlueBrush);
    Release(r.VeryLightBlueBrush);
}

} // namespace

TDrawResources& DrawResources() {
    static TDrawResources resources;
    return resources;
}

void CreateDrawResources() {
    // Releasing first makes a repeated call replace the set instead of leaking the earlier one.
    DeleteDrawResources();
    TDrawResources& r = DrawResources();
    r.ControlFont = CreateFont(kFace, 12);
    r.RowFont = CreateFont(kFace, 13);
    r.GroupFont = CreateFont(kFace, 13, FW_BOLD);
    r.UnderlineFont = CreateFont(kFace, 13, FW_NORMAL, true);
    r.StatusFont = CreateFont(kFace, 11);

    CreatePensAndBrushes(r);

    r.SaveImage = DrawButtonImage(TButtonImage::Save);
    r.LoadImage = DrawButtonImage(TButtonImage::Load);
    r.UndoImage = DrawButtonImage(TButtonImage::Undo);
    // The disabled image is made from the finished normal one, so it has to come after it; the
    // same holds for redo and the colour drop.
    r.UndoDisabledImage = MonochromeImage(*r.UndoImage);
    r.RedoImage = DrawButtonImage(TButtonImage::Redo);
    r.RedoDisabledImage = MonochromeImage(*r.RedoImage);
    r.ColorDropImage = DrawButtonImage(TButtonImage::ColorDrop);
    r.ColorDropDisabledImage = MonochromeImage(*r.ColorDropImage);
    // The position in this list is the index into PlayerImages, so the order must match the one
    // documented there.
    const TButtonImage player[7] = {TButtonImage::FirstFrame, TButtonImage::PrevFrame, TButtonImage::Play,
                                    TButtonImage::Stop,       TButtonImage::NextFrame, TButtonImage::LastFrame,
                                    TButtonImage::ShowSource};
    for (int i = 0; i < 7; ++i) r.PlayerImages[i] = DrawButtonImage(player[i]);

    r.ColorCursor = CreateEyedropperCursor();
    r.EditCursor = CreateHorzDragCursor();
    r.RowResizeCursor = CreateRowResizeCursor();
}

void DeleteDrawResources() {
    TDrawResources& r = DrawResources();
    Release(r.ControlFont);
    Release(r.RowFont);
    Release(r.GroupFont);
    Release(r.UnderlineFont);
    Release(r.StatusFont);

    DeletePensAndBrushes(r);
    r.FaceColor = r.LightFaceColor = 0;

    Release(r.SaveImage);
    Release(r.LoadImage);
    Release(r.UndoImage);
    Release(r.UndoDisabledImage);
    Release(r.RedoImage);
    Release(r.RedoDisabledImage);
    Release(r.ColorDropImage);
    Release(r.ColorDropDisabledImage);
    for (HBitmap& image : r.PlayerImages) Release(image);
    ReleaseCursor(r.ColorCursor);
    ReleaseCursor(r.EditCursor);
    ReleaseCursor(r.RowResizeCursor);
}

void RecreatePensAndBrushes() {
    TDrawResources& r = DrawResources();
    // ButtonTextPen stands for the whole group: while it is null no pens or brushes exist, no
    // window can hold one, and plain creation is enough.
    if (!r.ButtonTextPen) {
        CreatePensAndBrushes(r);
        return;
    }
    // Controls and rows keep these handles in their states, so the objects stay
    // and take the new colours; deleting them would leave those states dangling.
    TDrawResources fresh;
    // A temporary set picks up the current system colours; it lends its contents to the shared
    // objects and is deleted at the end.
    CreatePensAndBrushes(fresh);
    r.FaceColor = fresh.FaceColor;
    r.LightFaceColor = fresh.LightFaceColor;
    // Assigns the objects behind the handles, not the handles themselves. A pen or brush added to
    // CreatePensAndBrushes also needs a pair here, or it keeps its old colour after a change.
    for (auto [pen, from] : {std::pair{r.WhitePen, fresh.WhitePen}, std::pair{r.DarkBluePen, fresh.DarkBluePen},
                             std::pair{r.ButtonTextPen, fresh.ButtonTextPen}, std::pair{r.GrayTextPen, fresh.GrayTextPen},
                             std::pair{r.LightFacePen, fresh.LightFacePen}})
        *pen = *from;
    for (auto [brush, from] :
         {std::pair{r.LightFaceBrush, fresh.LightFaceBrush}, std::pair{r.WhiteBrush, fresh.WhiteBrush},
          std::pair{r.PaleLavenderBrush, fresh.PaleLavenderBrush}, std::pair{r.LightBlueBrush, fresh.LightBlueBrush},
          std::pair{r.VeryLightBlueBrush, fresh.VeryLightBlueBrush}})
        *brush = *from;
    r.FaceBrush = fresh.FaceBrush; // the system's own, already in its new colour
    // Frees only the temporary objects; the shared ones hold copies of their contents.
    DeletePensAndBrushes(fresh);
}
