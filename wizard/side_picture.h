// The wizard's side picture at the display's scale. The dialog grows with the scale, so the
// picture is drawn at 100, 125, 150 and 200 %; the frame shows the drawing that has the
// picture's size at the frame's scale, or the nearest larger one scaled down to it: a small
// drawing enlarged would look blurred or blocky.
#pragma once

#include "core/handles.h"

#include <windows.h>

// The size of the picture in a dialog made from the frame's template: the 100 % drawing's size,
// grown as the dialog's units have grown from 96 DPI, so that the picture keeps its share of the
// frame whatever the font does at the scale. Nothing when the dialog's font cannot be measured.
SIZE SidePictureSize(HINSTANCE module, HWND dialog);

struct SidePictureChoice {
    int bitmapId = 0;     // 0: no drawing could be read
    SIZE drawn = {};      // the drawing's own size
    bool scaled = false;  // to be scaled to the size; otherwise shown as drawn
};

// The drawing for a picture of this size in pixels (inside its border): one
// that differs from it by at most two pixels each way is shown as drawn; otherwise the smallest
// one that covers the size (the largest when none does) is scaled to it.
SidePictureChoice ChooseSidePicture(HINSTANCE module, SIZE size);

// The chosen drawing as a bitmap of its own size, or scaled to the size with a smoothing filter;
// null when it cannot be made.
GdiBitmap MakeSidePicture(HINSTANCE module, const SidePictureChoice& choice, SIZE size);
