// The reference-image compare: a rewrite of the references is refused on CI, where it would make every
// comparison pass by construction.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/harness.h"

namespace {

// Sets one variable for the scope, and puts back what was there.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* was = std::getenv(name);
        had_ = was != nullptr;
        if (had_) old_ = was;
        setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

TEST(GoldenCompare, RewriteIsRefusedWhenCiIsSet) {
    const std::string name = "refused-rewrite-never-written";
    const std::string reference = testing_support::SourceDir() + "/tests/golden/" + name + ".png";
    const std::vector<uint32_t> frame(4 * 4, 0x00FF00FFu);
    ScopedEnv update("ZARVOR_UPDATE_GOLDEN", "1");
    ScopedEnv ci("CI", "true");
    EXPECT_NONFATAL_FAILURE(testing_support::ExpectGolden(name, frame, 4, 4), "refused when CI is set");
    EXPECT_FALSE(std::filesystem::exists(reference));
}

} // namespace
