/*
 * Compares frames with stored reference pictures and decides where test pictures are written.
 * ExpectGolden either rewrites the reference or counts differing pixels against it, depending on
 * the environment, and saves the actual frame when too many differ. The other functions measure
 * how far two frames lie apart or write pairs of them for viewing.
 */
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/os/png_writer.h"
#include "tests/support/harness.h"

namespace testing_support {

namespace fs = std::filesystem;

std::string TestOutputDir() {
    const std::string dir = BuildDir() + "/test-output";
    fs::create_directories(dir);
    return dir;
}

std::string TestPictureDir() {
    const char* dir = std::getenv("ZARVOR_TEST_PNG_DIR");
    // A std::string must not be built from null, so an unset variable becomes the empty string.
    return dir ? dir : "";
}

double MeanChannelError(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 1.0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16}) sum += std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255));
    // Divides by the largest possible sum: for one pixel, black against pure blue gives 255 / 765,
    // about 0.33.
    return sum / (3.0 * 255.0 * double(a.size()));
}

void WriteDepthPair(const std::string& name, const std::vector<uint32_t>& sixteen,
                    const std::vector<uint32_t>& eight, int w, int h) {
    const std::string dir = TestPictureDir();
    if (dir.empty()) return;
    plat::WritePng(dir + "/" + name + "_16.png", sixteen.data(), w, h);
    plat::WritePng(dir + "/" + name + "_8.png", eight.data(), w, h);
}

void ExpectGolden(const std::string& name, const std::vector<uint32_t>& xrgb, int w, int h,
                  size_t tolerance) {
    const std::string golden = SourceDir() + "/tests/golden/" + name + ".png";
    const char* update = std::getenv("ZARVOR_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        // Rewriting would make every comparison pass by construction: CI compares, it never rewrites.
        const char* ci = std::getenv("CI");
        if (ci && *ci) {
            ADD_FAILURE() << name << ": ZARVOR_UPDATE_GOLDEN=1 is refused when CI is set; nothing written";
            return;
        }
        fs::create_directories(fs::path(golden).parent_path());
        ASSERT_TRUE(plat::WritePng(golden, xrgb.data(), w, h));
        return;
    }
    std::vector<uint32_t> expected;
    int ew = 0, eh = 0;
    // The ASSERT macros leave only this function; the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(plat::ReadPng(golden, expected, ew, eh)) << "missing reference image " << golden;
    ASSERT_EQ(ew, w);
    ASSERT_EQ(eh, h);
    size_t differ = 0;
    // The top byte is masked off, so it never counts as a difference. The frame must hold w * h
    // pixels, since the loop runs over the reference's size.
    for (size_t i = 0; i < expected.size(); ++i) differ += (expected[i] & 0xFFFFFF) != (xrgb[i] & 0xFFFFFF);
    if (differ > tolerance) {
        const std::string actual = TestOutputDir() + "/golden-actual/" + name + ".png";
        fs::create_directories(fs::path(actual).parent_path());
        plat::WritePng(actual, xrgb.data(), w, h);
        ADD_FAILURE() << name << ": " << differ << " pixels differ from " << golden << " (see " << actual
                      << ")";
    }
}

} // namespace testing_support
