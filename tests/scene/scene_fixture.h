// Scene tests start from a 640 x 480 software screen laid out as start-up lays it out, a draw list
// of their own and the order table empty.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "scene/scene_state.h"

namespace scene_testing {

class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // SWIDTH x SHEIGHT with the pitch equal to the width, the screen and main view laid out and
    // the player views for the view count.
    void LayOut(int width, int height, int viewCount = 1, int splitMode = 1, int viewSize = 4);

    std::vector<DrawListPrim> list_;
};

} // namespace scene_testing
