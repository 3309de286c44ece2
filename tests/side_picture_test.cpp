// Which drawing of the side picture the frame takes for a picture size (the drawings are linked
// into this program as into the setup), and what it makes of it.
#include "wizard/side_picture.h"
#include "res/resource.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using glt::test::OwnModule;

TEST(SidePicture, ADrawingWithinTwoPixelsIsShownAsDrawnElseTheNearestLargerIsScaled) {
    struct Case {
        SIZE size;
        int id;
        bool scaled;
    };
    const Case cases[] = {
        {{120, 260}, IDB_SIDE_PICTURE, false},      // 96 DPI
        {{122, 258}, IDB_SIDE_PICTURE, false},      // two pixels off: the font rounds
        {{123, 260}, IDB_SIDE_PICTURE_125, true},   // just beyond the tolerance: never enlarged
        {{137, 300}, IDB_SIDE_PICTURE_125, true},   // 120 DPI under Wine
        {{150, 325}, IDB_SIDE_PICTURE_125, false},  // 120 DPI when the font scales exactly
        {{171, 380}, IDB_SIDE_PICTURE_150, true},   // 144 DPI under Wine
        {{150, 392}, IDB_SIDE_PICTURE_200, true},   // only the 200 % drawing is tall enough
        {{223, 480}, IDB_SIDE_PICTURE_200, true},   // 192 DPI under Wine
        {{300, 650}, IDB_SIDE_PICTURE_200, true},   // beyond 200 %: the largest there is
        {{100, 200}, IDB_SIDE_PICTURE, true},       // a smaller dialog than at 96 DPI
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.cx << "x" << c.size.cy);
        const SidePictureChoice choice = ChooseSidePicture(OwnModule(), c.size);
        EXPECT_EQ(choice.bitmapId, c.id);
        EXPECT_EQ(choice.scaled, c.scaled);
    }
}

TEST(SidePicture, AScaledPictureHasTheSizeAskedForAndNoAlphaChannel) {
    const SIZE size = {171, 380};
    const SidePictureChoice choice = ChooseSidePicture(OwnModule(), size);
    const GdiBitmap picture = MakeSidePicture(OwnModule(), choice, size);
    ASSERT_TRUE(picture);
    BITMAP bm = {};
    ASSERT_EQ(GetObjectW(picture.get(), sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, size.cx);
    EXPECT_EQ(bm.bmHeight, size.cy);
    EXPECT_EQ(bm.bmBitsPixel, 24);

    // No drawing at all: nothing is made, and the frame keeps its template's picture.
    EXPECT_FALSE(MakeSidePicture(OwnModule(), SidePictureChoice{}, size));
}

}  // namespace
