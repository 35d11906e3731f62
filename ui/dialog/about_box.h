#pragma once
// The About box (dialog 103): a picture of the product, OK and a button to
// the product's web site.
#include "platform/gui/dialog.h"

inline constexpr int kAboutWebButtonId = 1392;

const TDialogTemplate& AboutBoxTemplate();
LResult AboutBoxProc(HWindow dialog, unsigned message, WParam wParam, LParam lParam);
/// Runs the box modally, owned by `owner`.
void RunAboutBox(HWindow owner);

/// The picture of the box, `width` x `height` pixels.
TBitmap DrawAboutPicture(int width, int height);
