// The ten generated characters: model files read back limb by limb, animation files cover every
// frame the animation lists use, shade tables match the vertex counts.
#include <gtest/gtest.h>

#include "platform/bytes.h"
#include "tools/sampledata/character.h"

namespace {

using namespace sampledata;

struct ModelCounts {
    int limbs = 0, vertices = 0, polygons = 0;
    bool ended = false, indicesInLimb = true;
};

ModelCounts ReadModel(const std::vector<uint8_t>& bytes) {
    ModelCounts m;
    plat::ByteReader r(bytes);
    while (!r.Short()) {
        int32_t v = r.I32();
        if (v == -1) {
            m.ended = r.AtEnd();
            break;
        }
        r.Skip(size_t(v) * 16);
        int32_t tris = r.I32();
        r.Skip(size_t(tris) * 16);
        int32_t quads = r.I32();
        for (int q = 0; q < quads; ++q) {
            for (int k = 0; k < 4; ++k) {
                int16_t n = r.I16();
                m.indicesInLimb = m.indicesInLimb && n >= 0 && n < v;
            }
            r.Skip(12);
        }
        ++m.limbs, m.vertices += v, m.polygons += tris + quads;
    }
    return m;
}

class CharacterFilesTest : public ::testing::TestWithParam<int> {};

TEST_P(CharacterFilesTest, ModelAnimationsAndShadesFitTogether) {
    CharacterFiles f = BuildCharacter(GetParam());
    EXPECT_EQ(CheckCharacter(GetParam(), f), std::vector<std::string>{});
    ModelCounts m = ReadModel(f.model);
    EXPECT_TRUE(m.ended);
    EXPECT_TRUE(m.indicesInLimb);
    EXPECT_EQ(m.limbs, f.limbs);
    EXPECT_LE(m.limbs, 18);
    EXPECT_GE(m.polygons, 123); // face lists name polygons up to 122
    if (GetParam() == 1) {
        EXPECT_GE(m.vertices, 340); // its tubes number vertices up to 339
    }
    EXPECT_EQ(f.shade.size(), size_t(m.vertices) * 32 * 3);
    size_t records = 0;
    for (const auto& a : f.animations) records += (a.second.size() - 4) / 24;
    EXPECT_EQ(records, size_t(kCharacterFrames) * m.limbs);
}

INSTANTIATE_TEST_SUITE_P(AllCharacters, CharacterFilesTest, ::testing::Range(0, 10));

TEST(CharacterAnimation, RunningLegsSwingBothWays) {
    CharacterFiles f = BuildCharacter(0);
    // Frame f, limb k: record f * limbs + k across the files in order; limb 6 is the left thigh.
    std::vector<int32_t> roll;
    for (const auto& a : f.animations) {
        plat::ByteReader r(a.second);
        r.I32();
        while (r.Remaining() >= 24) {
            for (int k = 0; k < 3; ++k) r.I32();
            roll.push_back(r.I32());
            r.I32(), r.I32();
        }
    }
    int lo = 4096, hi = -4096;
    for (int frame = 0; frame < 12; ++frame) {
        int a = roll[frame * f.limbs + 6];
        a = a > 2048 ? a - 4096 : a;
        lo = std::min(lo, a), hi = std::max(hi, a);
    }
    EXPECT_LT(lo, -200);
    EXPECT_GT(hi, 200);
}

} // namespace
