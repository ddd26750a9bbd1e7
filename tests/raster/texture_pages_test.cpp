// Software texture page storage and its switch between the 16-bit pages and the 8-bit block.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/tpage_state.h"
#include "frontend/option_pages.h"
#include "raster/texture_pages.h"
#include "tests/raster/raster_fixture.h"

using namespace raster_test;

namespace {

class TexturePagesTest : public RasterTest {
  protected:
    void TearDown() override {
        FreeSoftTPages();
        RasterTest::TearDown();
    }
};

// Every page on its own 64 KB boundary, in page order, all of them inside the block.
void ExpectPagesInBlock() {
    ASSERT_NE(TPageArea8, nullptr);
    const uintptr_t block = reinterpret_cast<uintptr_t>(TPageArea8);
    for (int i = 0; i < SOFTTPAGE_COUNT; ++i) {
        const uintptr_t page = reinterpret_cast<uintptr_t>(SoftTPages[i]);
        ASSERT_NE(SoftTPages[i], nullptr) << i;
        EXPECT_EQ(page % TPAGE8_BYTES, 0u) << i;
        EXPECT_EQ(page, reinterpret_cast<uintptr_t>(SoftTPages[0]) + uintptr_t(i) * TPAGE8_BYTES) << i;
        EXPECT_GE(page, block) << i;
        EXPECT_LE(page + TPAGE8_BYTES, block + TPAGEAREA8_BYTES) << i;
    }
}

TEST_F(TexturePagesTest, EightBitPagesLieOnBoundariesInsideTheBlock) {
    Allocate8BitTextureArea();
    ExpectPagesInBlock();
    // Every texel of the last page can be written.
    for (int i = 0; i < TPAGE8_BYTES; ++i) SoftTPages[SOFTTPAGE_COUNT - 1][i] = uint8_t(i);
    // A second allocation replaces the block; every entry points into the new one.
    Allocate8BitTextureArea();
    ExpectPagesInBlock();
}

TEST_F(TexturePagesTest, SwitchingDepthSwitchesTheStorage) {
    // 16-bit pages are made one by one, cleared, as loaders need them.
    uint8_t* page3 = AllocateSoftTPage(3);
    ASSERT_NE(page3, nullptr);
    EXPECT_EQ(AllocateSoftTPage(3), page3);
    EXPECT_EQ(page3[TPAGE16_BYTES - 1], 0);
    EXPECT_EQ(AllocateSoftTPage(SOFTTPAGE_COUNT), nullptr);
    EXPECT_EQ(AllocateSoftTPage(-1), nullptr);
    ASSERT_NE(AllocateSoftTPage(17), nullptr);

    S3D_Textures16to8();
    ExpectPagesInBlock();

    S3D_Textures8to16();
    EXPECT_EQ(TPageArea8, nullptr);
    // The front-end pages are read again into 16-bit pages of their own (made even when a file is
    // missing, as the page reader does).
    for (int i = 0; i <= 16; ++i) EXPECT_NE(SoftTPages[i], nullptr) << i;
}

TEST_F(TexturePagesTest, FreeingEmptiesEveryEntryAtEitherDepth) {
    AllocateSoftTPage(0);
    AllocateSoftTPage(31);
    FreeSoftTPages();
    for (uint8_t* page : SoftTPages) EXPECT_EQ(page, nullptr);
    Allocate8BitTextureArea();
    FreeSoftTPages();
    EXPECT_EQ(TPageArea8, nullptr);
    for (uint8_t* page : SoftTPages) EXPECT_EQ(page, nullptr);
}

} // namespace
