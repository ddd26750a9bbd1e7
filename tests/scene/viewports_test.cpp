// Screen values, view sizes, the one- to four-player layouts, the current view and camera, the draw
// distance and the menu view.
#include <gtest/gtest.h>

#include <vector>

#include "core/app_state.h"
#include "core/pause_state.h"
#include "core/settings_state.h"
#include "net/net_state.h"
#include "race/camera_state.h"
#include "race/race_state.h"
#include "scene/scene.h"
#include "shell/shell_state.h"
#include "tests/scene/scene_fixture.h"

namespace {

using scene_testing::SceneTest;

// The tests here drive the layout code through the fixture's LayOut and read back the global view
// variables and Viewport records, so state set by one step carries into the next unless the test
// clears it.
class ViewLayout : public SceneTest {};

// One expected view in screen pixels. The right and bottom edges are inclusive, so a view from 320
// to 639 is 320 pixels wide.
struct ViewExpect {
    int32_t left, top, right, bottom, centreX, centreY, scaleX, scaleY;
};

struct LayoutCase {
    int width, height, views, splitMode;
    // The expected SplitSideBySide. It is 0 only for two players with split mode 0; four players
    // with split mode 0 still expect 1.
    int32_t sideBySide;
    std::vector<ViewExpect> expect;
};

} // namespace

TEST_F(ViewLayout, PlayerViewsForEveryCountAndSplitMode) {
    // Halving the screen for two players keeps the full-screen scale, while quarters halve it: at
    // 640 x 480 one or two views have scale 512 and three or four have 256. Three players use the
    // first three quarters, whatever the fourth holds.
    const LayoutCase cases[] = {
        {640, 480, 1, 1, 1, {{0, 0, 639, 479, 320, 240, 512, 512}}},
        {640, 480, 2, 1, 1, {{0, 0, 319, 479, 160, 240, 512, 512}, {320, 0, 639, 479, 480, 240, 512, 512}}},
        {640, 480, 2, 0, 0, {{0, 0, 639, 239, 320, 120, 512, 512}, {0, 240, 639, 479, 320, 360, 512, 512}}},
        {640,
         480,
         3,
         1,
         1,
         {{0, 0, 319, 239, 160, 120, 256, 256},
          {320, 0, 639, 239, 480, 120, 256, 256},
          {0, 240, 319, 479, 160, 360, 256, 256}}},
        {640,
         480,
         4,
         0,
         1,
         {{0, 0, 319, 239, 160, 120, 256, 256},
          {320, 0, 639, 239, 480, 120, 256, 256},
          {0, 240, 319, 479, 160, 360, 256, 256},
          {320, 240, 639, 479, 480, 360, 256, 256}}},
        {320, 240, 1, 1, 1, {{0, 0, 319, 239, 160, 120, 256, 256}}},
        {320, 240, 2, 1, 1, {{0, 0, 159, 239, 80, 120, 256, 256}, {160, 0, 319, 239, 240, 120, 256, 256}}},
        {320, 240, 2, 0, 0, {{0, 0, 319, 119, 160, 60, 256, 256}, {0, 120, 319, 239, 160, 180, 256, 256}}},
        {320,
         240,
         4,
         1,
         1,
         {{0, 0, 159, 119, 80, 60, 128, 128},
          {160, 0, 319, 119, 240, 60, 128, 128},
          {0, 120, 159, 239, 80, 180, 128, 128},
          {160, 120, 319, 239, 240, 180, 128, 128}}},
    };
    for (const LayoutCase& c : cases) {
        // Cleared before each layout, so a field left over from the previous case can't satisfy
        // the checks.
        for (ViewportRecord& r : Viewport) r = ViewportRecord{};
        LayOut(c.width, c.height, c.views, c.splitMode);
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " views " << c.views << " split " << c.splitMode);
        EXPECT_EQ(SplitSideBySide, c.sideBySide);
        // Only the views listed for the case are compared; the records beyond them follow other
        // rules, tested separately below.
        for (size_t i = 0; i < c.expect.size(); ++i) {
            const ViewExpect& e = c.expect[i];
            const ViewportRecord& r = Viewport[i];
            // The focal length must equal the horizontal scale, and each split-screen view owns a
            // block of 1024 order table entries, so view 2 starts at 2048.
            EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom, r.centreX, r.centreY, r.scaleX,
                                            r.scaleY, r.focal, r.width, r.height, r.orderTableOffset}),
                      (std::vector<int32_t>{e.left, e.top, e.right, e.bottom, e.centreX, e.centreY, e.scaleX,
                                            e.scaleY, e.scaleX, e.right - e.left + 1, e.bottom - e.top + 1,
                                            int32_t(1024 * i)}))
                << "view " << i;
            // The clip edges are repeated in fixed point with 10 and 16 fraction bits. The right
            // edge is the last fraction still inside the inclusive pixel: for right = 319 it is
            // 320 * 1024 - 1 = 327679.
            EXPECT_EQ(r.clipLeft10, e.left * 1024);
            EXPECT_EQ(r.clipRight10, (e.right + 1) * 1024 - 1);
            EXPECT_EQ(r.clipLeft16, e.left * 65536);
            EXPECT_EQ(r.clipRight16, (e.right + 1) * 65536 - 1);
            // The pixels to skip from the end of one view row to the start of the next: 320 for a
            // half-width view on a 640 screen, 0 for a full-width one.
            EXPECT_EQ(r.rowGap, c.width - (e.right - e.left + 1));
            EXPECT_EQ(r.rowGap2, 2 * r.rowGap);
        }
    }
}

TEST_F(ViewLayout, OnlyTheDrawnRecordsGetTheirDerivedFields) {
    // One player: records 1..3 carry the main rectangle but keep their old fields.
    for (ViewportRecord& r : Viewport) r = ViewportRecord{};
    LayOut(640, 480, 1);
    // The rectangle was written, yet the width below is still the 0 from the clearing loop.
    EXPECT_EQ(Viewport[3].right, 639);
    EXPECT_EQ(Viewport[3].width, 0);
    // Three players: the fourth quarter's rectangle, still no fields.
    LayOut(640, 480, 3);
    EXPECT_EQ(Viewport[3].left, 320);
    EXPECT_EQ(Viewport[3].top, 240);
    // The records aren't cleared between the two layouts, so this 0 shows that neither of them
    // filled the width.
    EXPECT_EQ(Viewport[3].width, 0);
    // Network play: all four, each drawing into the first block of the order table.
    NetworkGame = 1;
    LayOut(640, 480, 1);
    for (const ViewportRecord& r : {Viewport[0], Viewport[1], Viewport[2], Viewport[3]}) {
        EXPECT_EQ(r.width, 640);
        EXPECT_EQ(r.scaleX, 512);
        // Unlike split screen, where record i starts at 1024 * i, the four network records share
        // offset 0.
        EXPECT_EQ(r.orderTableOffset, 0);
    }
}

TEST_F(ViewLayout, ScreenRecordAndViewSizes) {
    LayOut(1024, 768);
    // 1024 / 320 is 3.2, and the integer scale drops the fraction. The 8-bit scales below keep
    // more of it: 1024 * 256 / 320 gives 819.
    EXPECT_EQ(ScreenScaleInt, 3);
    const ViewportRecord& s = Viewport[VIEWPORT_SCREEN];
    EXPECT_EQ(
        (std::vector<int32_t>{s.left, s.top, s.right, s.bottom, s.scaleX, s.scaleY, s.centreX, s.centreY}),
        (std::vector<int32_t>{0, 0, 1023, 767, 819, 819, 512, 384}));

    struct SizeCase {
        int size;
        int32_t width, height, left, top, right, bottom;
    };
    // Each size adds an eighth of the screen, starting from half. Size 1 is 640 * 5 / 8 = 400
    // wide, leaving (640 - 400) / 2 = 120 on the left and ending at 120 + 400 - 1 = 519.
    const SizeCase sizes[] = {
        {0, 320, 240, 160, 120, 479, 359},
        {1, 400, 300, 120, 90, 519, 389},
        {2, 480, 360, 80, 60, 559, 419},
        {3, 560, 420, 40, 30, 599, 449},
        {4, 640, 480, 0, 0, 639, 479},
        // Sizes from a damaged settings file are taken as the nearest size.
        {-3, 320, 240, 160, 120, 479, 359},
        {9, 640, 480, 0, 0, 639, 479},
    };
    for (const SizeCase& c : sizes) {
        LayOut(640, 480, 1, 1, c.size);
        SCOPED_TRACE(c.size);
        EXPECT_EQ((std::vector<int32_t>{MainViewWidth, MainViewHeight, MainViewLeft, MainViewTop,
                                        MainViewRight, MainViewBottom, MainViewScaleX, MainViewScaleY}),
                  (std::vector<int32_t>{c.width, c.height, c.left, c.top, c.right, c.bottom,
                                        c.width * 256 / 320, c.height * 256 / 240}));
        // The stored setting itself must end up in range, not just the rectangle worked out from
        // it.
        EXPECT_GE(GameSettings.ViewSize, 0);
        EXPECT_LE(GameSettings.ViewSize, 4);
        // The main record takes the rectangle around the screen centre.
        EXPECT_EQ(Viewport[VIEWPORT_MAIN].left, c.left);
        EXPECT_EQ(Viewport[VIEWPORT_MAIN].centreX, 320);
        EXPECT_EQ(Viewport[VIEWPORT_MAIN].width, c.width);
    }

    // An odd size: 125 rows on a 200-row screen give a rectangle of 124 rows.
    LayOut(320, 200, 1, 1, 1);
    EXPECT_EQ(MainViewHeight, 125);
    // Half of 125 rounds down to 62, and 62 rows on both sides of the centre make 124.
    // MainViewHeight can therefore be one more than the rows the rectangle covers.
    EXPECT_EQ(MainViewBottom - MainViewTop + 1, 124);
}

TEST_F(ViewLayout, SetViewportMakesARecordCurrent) {
    LayOut(640, 480, 4);
    // Record 2 is the bottom left quarter, so its top, centre and order table offset all differ
    // from those of record 0.
    SetViewport(&Viewport[2]);
    EXPECT_EQ((std::vector<int32_t>{ViewClipLeft, ViewClipLeft2, ViewClipTop, ViewClipRight, ViewClipBottom,
                                    ViewWidth, ViewHeight, ViewCentreX, ViewCentreY, ViewFocal, ViewScaleX,
                                    ViewScaleY, ViewClipLeft10, ViewClipRight10, ViewRowGap, ViewRowGap2}),
              (std::vector<int32_t>{0, 0, 240, 319, 479, 320, 240, 160, 360, 256, 256, 256, 0, 320 * 1024 - 1,
                                    320, 640}));
    EXPECT_EQ(OrderTableBase, &OrderTable[2048]);
    // A damaged offset never points outside the table.
    Viewport[2].orderTableOffset = 4096;
    SetViewport(&Viewport[2]);
    // 4096 is the first offset past four blocks of 1024. It falls back to the start of the table,
    // not to the nearest block.
    EXPECT_EQ(OrderTableBase, &OrderTable[0]);
}

TEST_F(ViewLayout, SetCameraCopiesTheRecord) {
    ViewCameraRecord c{};
    c.x = 1 << 12, c.y = 2 << 12, c.z = -3 << 12, c.ix = 1, c.iy = 2, c.iz = -3, c.pitch = 100, c.yaw = 2000;
    c.viewX = 7, c.viewY = 8, c.viewZ = 9, c.fx = 1.5f, c.fz = -2.5f;
    // Every integer element gets its own value, row times ten plus column, so a wrong index shows
    // up in the checks.
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) c.rotation[r][k] = 10 * r + k, c.frotation[r][k] = 0.5f * (r + k);
    // The record is a local one, so the view number can only come from the second argument.
    SetCamera(&c, 3);
    EXPECT_EQ(
        (std::vector<int32_t>{CameraX, CameraY, CameraZ, CameraIntX, CameraIntY, CameraIntZ, CameraPitch,
                              CameraYaw, CameraViewX, CameraViewY, CameraViewZ, CurrentView}),
        (std::vector<int32_t>{1 << 12, 2 << 12, -3 << 12, 1, 2, -3, 100, 2000, 7, 8, 9, 3}));
    EXPECT_EQ(CameraFloatX, 1.5f);
    EXPECT_EQ(CameraFloatZ, -2.5f);
    // The current rotation is a flat array stored row by row: row 2, column 1 is element 9 and
    // holds 10 * 2 + 1 = 21.
    EXPECT_EQ(CameraRotation[4 * 2 + 1], 21);
    EXPECT_EQ(CameraFloatRotation[4 * 1 + 2], 1.5f);
}

TEST_F(ViewLayout, DrawDistanceAndItsFadeSteps) {
    SetDrawDistance(255);
    EXPECT_EQ(FarBucket, 255);
    // A bucket covers 8 depth units, so 255 buckets reach 2040.
    EXPECT_EQ(FarZ, 2040);
    EXPECT_EQ(FarZFloat, 2040.0f);
    // The steps start at the far bucket plus one and fall evenly, here by 7 a step: 256 - 7 * 15 =
    // 151. At 1023 they fall by 31: 1024 - 31 * 15 = 559.
    EXPECT_EQ((std::vector<int32_t>{DistanceFadeSteps[0], DistanceFadeSteps[1], DistanceFadeSteps[2],
                                    DistanceFadeSteps[4], DistanceFadeSteps[6], DistanceFadeSteps[15]}),
              (std::vector<int32_t>{256, 249, 242, 228, 214, 151}));
    // The reciprocal of the same step's distance in depth units, 242 buckets of 8.
    EXPECT_FLOAT_EQ(DistanceFadeScale[2], 1.0f / (8.0f * 242));
    SetDrawDistance(1023);
    EXPECT_EQ((std::vector<int32_t>{DistanceFadeSteps[0], DistanceFadeSteps[1], DistanceFadeSteps[2],
                                    DistanceFadeSteps[15]}),
              (std::vector<int32_t>{1024, 993, 962, 559}));
    // The race's distance comes from the settings: the far bucket stays inside the order table.
    SetDrawDistance(255 + 192 * 7);
    // 255 + 192 * 7 is 1599, which is cut to 1023, the last entry of a 1024-entry block.
    EXPECT_EQ(FarBucket, 1023);
    SetDrawDistance(-40);
    // The lower limit is 255, so a negative distance doesn't give an empty range.
    EXPECT_EQ(FarBucket, 255);
}

TEST_F(ViewLayout, FrontEndViewResetsViewCameraAndRaceFlags) {
    LayOut(640, 480, 4);
    // The view, distance, camera and flags are first set away from their front-end values, so each
    // check below needs a real reset.
    SetViewport(&Viewport[3]);
    SetDrawDistance(255);
    ViewCamera[0].x = 99 << 12, ViewCamera[0].ix = 99, ViewCamera[0].pitch = 300, ViewCamera[0].yaw = 700;
    MirrorMode = 1, Countdown = 40, PlaybackKind = PLAYBACK_REPLAY, FlashFrames = 3, FunctionKeyLatch = 0,
    PodiumCounter = 0;
    ResetFrontEndView();
    EXPECT_EQ(ViewClipLeft, 0);
    EXPECT_EQ(ViewWidth, 640);
    EXPECT_EQ(FarBucket, 1023);
    // The camera record held 99 << 12, so it has to be zeroed before it is made current.
    EXPECT_EQ(CameraX, 0);
    EXPECT_EQ(CameraIntX, 0);
    EXPECT_EQ(CameraYaw, 0);
    EXPECT_EQ(CurrentView, 0);
    // 4096 stands for 1.0 in the integer matrix; the tolerance of 1 allows for rounding in the
    // sine tables.
    EXPECT_NEAR(CameraRotation[0], 4096, 1); // the identity rebuilt from the zeroed angles
    EXPECT_NEAR(CameraRotation[5], 4096, 1);
    EXPECT_EQ(CameraRotation[1], 0);
    // Not all of these reset to zero: Countdown goes to -1, and FunctionKeyLatch and PodiumCounter
    // go to 1, which is why the test set those two to 0.
    EXPECT_EQ((std::vector<int32_t>{MirrorMode, Countdown, PlaybackKind, FlashFrames, FunctionKeyLatch,
                                    PodiumCounter}),
              (std::vector<int32_t>{0, -1, 0, 0, 1, 1}));
}
