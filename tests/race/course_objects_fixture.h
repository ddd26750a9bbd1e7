// A small course for the course-object tests: the track tables with the objects a test places at
// the fixed numbers the game code uses, flat ground without floors, and a live race set-up.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

#include "data/data_state.h"
#include "race/racer_state.h"

class CourseObjectsTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Course object `index` at pivot (x, height, z), shown, movable; the course grows to hold it.
    VisObjRecord& Object(int32_t index, int32_t x, int32_t height, int32_t z);
    // Gives object `index` `count` new polygons on `page`, each the texel rectangle (u, v, w, h).
    ScenePolygon* Polygons(int32_t index, int32_t count, int32_t page, int32_t u, int32_t v, int32_t w,
                           int32_t h);
    // Racer i standing at (x, height, z) world units with the height of its middle at `height`.
    Player& Racer(int i, int32_t x, int32_t height, int32_t z, int character = 0);
    // Sets every texel coordinate of p to the rectangle (u, v, w, h), corners in the course file's order.
    static void SetRect(ScenePolygon& p, int32_t u, int32_t v, int32_t w, int32_t h);
};
