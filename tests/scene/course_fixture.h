// Drawing tests of the course, sky, sea, ground and characters: a 320 x 240 view whose camera sits
// at the origin looking along +z with no turn, so that a point (x, y, 256) lands on column 160 + x
// and row 120 - y; a draw list and order table of their own; track tables built case by case.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "core/tpage_state.h"
#include "data/data_state.h"
#include "platform/devices/device3d.h"
#include "raster/raster_state.h"
#include "scene/scene_state.h"
#include "tests/support/restartable.h"

namespace course_testing {

// Pixel offsets from the view centre at the depth where one world unit is one pixel.
constexpr int32_t UNIT_DEPTH = 256;

// A test body that runs several cases starts each afresh with Restart().
class CourseTest : public testing_support::RestartableTest {
  protected:
    void SetUp() override;
    void TearDown() override;

  public:
    // A vertex at world (x, y, z) with light (r, g, b) in 8.13; returns its index.
    int AddVertex(int32_t x, int32_t y, int32_t z, int32_t light = 0x100000);
    // A vertex that projects to screen (sx, sy) at depth z.
    int AddScreenVertex(int32_t sx, int32_t sy, int32_t z = UNIT_DEPTH);
    // A polygon over the given vertices (3 or 4), flags as stored (bit 0 is set for four corners).
    int AddPolygon(std::vector<int> corners, uint16_t flags = 0, uint8_t page = 3);
    // A section of the given type holding the vertices and polygons added since the last one;
    // its sphere sits at the given centre (the pivot for a movable section).
    VisObjRecord& CloseSection(int16_t type, int32_t cx, int32_t cy, int32_t cz, int16_t radius = 1000);
    // A ring of the next section.
    void AddRing(int32_t x, int32_t y, int32_t z, int32_t state = 0);

    // The primitives linked into the current view's buckets, far to near, each bucket head first.
    std::vector<const DrawListPrim*> Linked() const;
    int BucketOf(const DrawListPrim* prim) const;

    std::vector<DrawListPrim> list_;

  private:
    int sectionVertex_ = 0, sectionPolygon_ = 0, sectionRing_ = 0;
};

// The page batches of the 3D device start empty, with every page ready.
class BatchTest : public CourseTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The triangles queued on a page, as three vertices each.
    std::vector<std::vector<const plat::TLVertex*>> Triangles(int page) const;

  private:
    // What the test found, recorded by the first set-up only, so that a repeated set-up cannot
    // take the test's own values for the ones to put back.
    bool recorded_ = false;
    int renderMode_ = 0;
    int textureMemory_ = 8;
    int32_t roles_[TPAGEROLES_END] = {};
};

} // namespace course_testing
