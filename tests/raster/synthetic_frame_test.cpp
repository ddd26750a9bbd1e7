// The synthetic race frame of the frame benchmark drawn once: sky above the horizon, ground and
// sea below it, the iris black in the corners, the borders between four views; written as PNG
// into $ZARVOR_TEST_PNG_DIR when that is set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/os/png_writer.h"
#include "tests/support/golden.h"
#include "tests/support/synthetic_frame.h"

namespace {

void SavePng(const synthetic::Frame& f, const std::string& name) {
    const std::string dir = testing_support::TestPictureDir();
    if (dir.empty()) return;
    std::vector<uint32_t> xrgb(f.pixels.size());
    for (size_t i = 0; i < xrgb.size(); ++i) {
        const uint32_t p = f.pixels[i];
        const uint32_t r = (p >> 11) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
        xrgb[i] = r << 16 | g << 8 | b;
    }
    plat::WritePng(dir + "/" + name, xrgb.data(), synthetic::W, synthetic::H);
}

TEST(SyntheticFrame, OneAndFourViewsDrawEveryPass) {
    for (int views : {1, 4}) {
        static synthetic::Frame frame;
        std::fill(frame.pixels.begin(), frame.pixels.end(), uint16_t(0x1234));
        synthetic::Build(frame, views);
        synthetic::Render(frame);
        SavePng(frame, "synthetic_frame_" + std::to_string(views) + ".png");
        auto at = [&](int x, int y) { return frame.pixels[size_t(y) * synthetic::W + x]; };
        EXPECT_EQ(at(0, 0), 0) << "the iris is black in the corners";
        EXPECT_EQ(at(639, 479), 0);
        int untouched = 0;
        for (uint16_t p : frame.pixels) untouched += p == 0x1234;
        EXPECT_EQ(untouched, 0) << views;
        if (views == 4) {
            EXPECT_EQ(at(318, 100), 0);
            EXPECT_EQ(at(200, 239), 0);
        }
        synthetic::Release();
    }
}

} // namespace
