// The game's reset after a whole program run: the program plays an attract demo race through to the
// end of its pad streams and closes, then ResetGameState puts every global of every subsystem back
// to its bytes at process start, so the next run (or test) starts as a fresh process would.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "data/data_state.h"
#include "frontend/frontend_state.h"
#include "platform/os/backend.h"
#include "platform/os/headless/headless.h"
#include "race/race_state.h"
#include "shell/shell_state.h"
#include "tests/support/program_fixture.h"
#include "tests/support/state_hash.h"

namespace {

// Closes the program once the first attract demo has played its pad streams to their end. The
// logos and the title run on a fast clock (a second a frame) so that their time limits pass soon.
class OneDemoBackend : public plat::headless::HeadlessBackend {
  public:
    bool demoEnded = false;
    void FramePresented(uint64_t count) override {
        HeadlessBackend::FramePresented(count);
        if (closing_) return;
        if (PlaybackKind != PLAYBACK_DEMO) AdvanceClock(1000);
        if (PlaybackKind == PLAYBACK_DEMO && LevelLoaded && PadStreamLength > 0 &&
            PadPlayPos >= PadStreamLength)
            demoEnded = true;
        // The frame limit only ends a run that went wrong; a demo race takes a few thousand.
        if (demoEnded || count > 20000) {
            closing_ = true;
            RequestClose();
        }
    }

  private:
    bool closing_ = false;
};

class GameResetStateHash : public testing_support::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        auto backend = std::make_unique<OneDemoBackend>();
        backend_ = backend.get();
        plat::InstallBackend(std::move(backend));
        testing_support::LinkProgramInto(folder_.Path());
    }
    OneDemoBackend* backend_ = nullptr;
};

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += " " + n;
    return out;
}

} // namespace

TEST_F(GameResetStateHash, AResetAfterARaceLeavesEverySubsystemAsAtProcessStart) {
    const testing_support::ProgramOutcome outcome = RunWinMain();
    ASSERT_TRUE(outcome.exitCode.has_value());
    ASSERT_TRUE(backend_->demoEnded) << "the attract demo played to its end";
    // The run changed the globals of every subsystem it went through, so the hashes see them.
    const std::map<std::string, uint64_t>& start = testing_support::SubsystemStateHashesAtStart();
    const std::map<std::string, uint64_t> run = testing_support::SubsystemStateHashes();
    for (const char* subsystem : {"core", "shell", "data", "race", "raster", "scene", "frontend"})
        EXPECT_NE(run.at(subsystem), start.at(subsystem)) << subsystem;

    ResetGameState();
    EXPECT_EQ(testing_support::SubsystemStateHashes(), start);
    EXPECT_TRUE(testing_support::GlobalsChangedSinceStart().empty())
        << "not reset:" << Joined(testing_support::GlobalsChangedSinceStart());
}

// What a won grand prix leaves behind once everything is unlocked (the ending then runs) is put back
// by the reset as well, so a later run starts with it as a fresh process does. (Only these: tables
// that other tests of the process set up stay until a program's shutdown frees them.)
TEST(GameReset, TheMarksOfAGrandPrixWithEverythingUnlockedAreReset) {
    AllUnlocked = 1;
    PodiumFinish = 1;
    ResetGameState();
    const std::vector<std::string> changed = testing_support::GlobalsChangedSinceStart();
    for (const char* name : {"frontend/AllUnlocked", "frontend/PodiumFinish"})
        EXPECT_EQ(std::count(changed.begin(), changed.end(), name), 0) << name;
}
