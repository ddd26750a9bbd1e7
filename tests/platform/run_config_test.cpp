// The run settings are read from the environment in one place, with the same meaning for every
// reader: ZARVOR_3D is unset, on or off, and each backend gives "unset" its own default.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/run_config.h"
#include "tests/support/harness.h"

namespace {

// Sets (or with null unsets) one variable for the scope, and puts back what was there.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* was = std::getenv(name);
        had_ = was != nullptr;
        if (had_) old_ = was;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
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

TEST(RunConfig, ReadsEachSettingFromTheEnvironment) {
    const struct {
        const char* value;
        int device3D;
    } cases[] = {{nullptr, -1}, {"1", 1}, {"0", 0}, {"yes", -1}, {"", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        ScopedEnv env("ZARVOR_3D", c.value);
        EXPECT_EQ(plat::ReadRunConfig().device3D, c.device3D);
    }
    ScopedEnv platform("ZARVOR_PLATFORM", "headless"), frames("ZARVOR_FRAMES", "/tmp/f"),
        max("ZARVOR_MAX_FRAMES", "250"), input("ZARVOR_INPUT", "in.txt"), audio("ZARVOR_AUDIO", "a.wav"),
        log("ZARVOR_CALL_LOG", "calls.txt"), layout("ZARVOR_555", "1");
    const plat::RunConfig c = plat::ReadRunConfig();
    EXPECT_EQ(c.platform, "headless");
    EXPECT_EQ(c.framesDir, "/tmp/f");
    EXPECT_EQ(c.maxFrames, 250u);
    EXPECT_EQ(c.inputScript, "in.txt");
    EXPECT_EQ(c.audioFile, "a.wav");
    EXPECT_EQ(c.callLogFile, "calls.txt");
    EXPECT_TRUE(c.modes555);
}

TEST(RunConfig, TheRunKeepsTheSettingsItStartedWith) {
    const plat::RunConfig before = plat::Config();
    {
        ScopedEnv env("ZARVOR_MAX_FRAMES", "7");
        EXPECT_EQ(plat::Config().maxFrames, before.maxFrames);
        testing_support::ScopedRunConfig scoped([](plat::RunConfig& c) { c.maxFrames = 7; });
        EXPECT_EQ(plat::Config().maxFrames, 7u);
    }
    EXPECT_EQ(plat::Config().maxFrames, before.maxFrames);
}

} // namespace
