#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/png_writer.h"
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
    return dir ? dir : "";
}

void ExpectGolden(const std::string& name, const std::vector<uint32_t>& xrgb, int w, int h,
                  size_t tolerance) {
    const std::string golden = SourceDir() + "/tests/golden/" + name + ".png";
    const char* update = std::getenv("ZARVOR_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        fs::create_directories(fs::path(golden).parent_path());
        ASSERT_TRUE(plat::WritePng(golden, xrgb.data(), w, h));
        return;
    }
    std::vector<uint32_t> expected;
    int ew = 0, eh = 0;
    ASSERT_TRUE(plat::ReadPng(golden, expected, ew, eh)) << "missing reference image " << golden;
    ASSERT_EQ(ew, w);
    ASSERT_EQ(eh, h);
    size_t differ = 0;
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
