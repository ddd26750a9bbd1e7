// The generated courses at 8 bits: their pages keep their colours through the course palette, and
// the road's vertex lights move every channel by the same light step, so the road stays grey.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "data/data_state.h"
#include "data/palettes.h"
#include "data/track.h"
#include "platform/os/files.h"
#include "raster/palette.h"
#include "raster/raster_state.h"
#include "tests/support/course_tables.h"
#include "tests/support/harness.h"

namespace {

struct CourseColours {
    int course;
    const CoursePaletteBytes* palette;
    const char* track;
    std::vector<const char*> pictures; // road page, day sky, ground tiles
};

const CourseColours EIGHT_BIT_COURSES[] = {
    {1,
     &IslandPalette,
     "island\\island_e.bin",
     {"island\\island04.raw", "island\\parallax\\_i.raw", "island\\island.ply"}},
    {2, &CityPalette, "city\\city_b.bin", {"city\\city06.raw", "city\\parallax\\_c.raw", "city\\city.ply"}},
    {3,
     &FactoryPalette,
     "factory\\factry_e.bin",
     {"factory\\fact00.raw", "factory\\parallax\\_f.raw", "factory\\factory.ply"}},
    {4, &RuinPalette, "ruin\\ruin_d.bin", {"ruin\\ruin00.raw", "ruin\\parallax\\_r.raw", "ruin\\ruin.ply"}},
    {5, &EmeraldPalette, "emerald\\emrald_b.bin", {"emerald\\cas00.raw", "emerald\\parallax\\_e.raw"}},
};

class EightBitColours : public testing_support::HeadlessTest {
  protected:
    void SetUp() override {
        HeadlessTest::SetUp();
        plat::SetProgramFolder(testing_support::BuildDir());
        testing_support::AllocateTrackTables();
    }
    void TearDown() override {
        FreePaletteTables();
        Course = 1;
        HeadlessTest::TearDown();
    }
};

// Mean difference per channel between each texel's 16-bit colour and the palette colour that the
// 8-bit page holds for it; key texels are left out.
double MeanTexelError(const std::vector<uint8_t>& rgb) {
    double sum = 0;
    long n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const int r = rgb[i] >> 3, g = rgb[i + 1] >> 3, b = rgb[i + 2] >> 3;
        if (r == 0 && g == 31 && b == 0) continue;
        const PaletteColour& c = PaletteRGB[InverseColourTable[r * 1024 + g * 32 + b]];
        sum += std::abs(c.red - 8 * r) + std::abs(c.green - 8 * g) + std::abs(c.blue - 8 * b);
        n += 1;
    }
    return n ? sum / (3.0 * n) : 0;
}

} // namespace

TEST_F(EightBitColours, PagesSkyAndGroundKeepTheirColoursThroughTheCoursePalette) {
    for (const CourseColours& c : EIGHT_BIT_COURSES) {
        InstallPalette(c.palette->data(), PALETTE_BUILD_ALL);
        for (const char* name : c.pictures) {
            SCOPED_TRACE(name);
            std::vector<uint8_t> rgb;
            ASSERT_TRUE(plat::ReadWholeFile(name, rgb));
            EXPECT_LT(MeanTexelError(rgb), 4.0);
        }
    }
}

TEST_F(EightBitColours, RoadLightsMoveEveryChannelByTheSameStep) {
    // At 8 bits a light moves a channel in steps of 32.0 (light >> 18, 3 leaving it unchanged):
    // road corners whose channels fell into different steps turned the grey road olive or maroon.
    for (const CourseColours& c : EIGHT_BIT_COURSES) {
        if (c.course == 5) continue; // the emerald course paints its vertices at random when loaded
        SCOPED_TRACE(c.track);
        Course = c.course;
        ASSERT_EQ(LoadTrack3(c.track), 0);
        int corners = 0;
        for (int32_t i = 0; i < TRACKOBJECTCOUNT; ++i) {
            const VisObjRecord& o = VisObj[i];
            if (o.type != 0) continue;
            for (int p = o.firstPolygon; p < o.firstPolygon + o.polygonCount; ++p) {
                const ScenePolygon& poly = TrackPolygons[p];
                if (poly.tpage != 0) continue; // the road page
                for (uint16_t k : poly.corners) {
                    const SceneVertex& v = TrackVertices[k];
                    ASSERT_EQ(v.r >> 18, v.g >> 18) << "vertex " << k;
                    ASSERT_EQ(v.r >> 18, v.b >> 18) << "vertex " << k;
                    ASSERT_EQ(v.r >> 18, 3) << "vertex " << k << " would change the road's brightness";
                    corners += 1;
                }
            }
        }
        EXPECT_GT(corners, 1000);
    }
}
