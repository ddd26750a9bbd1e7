// The attract loop of the whole program, in process on the headless platform with the sample
// data: the nine demos play in their order, each to the end of its pad streams, and the first demo
// played again after the other eight gives the same race state frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "data/data_state.h"
#include "platform/calllog.h"
#include "platform/os/backend.h"
#include "platform/os/headless/headless.h"
#include "race/particle_state.h"
#include "race/race_state.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"
#include "tests/support/program_fixture.h"
#include "tests/support/race_harness.h"
#include "tests/support/state_hash.h"

namespace {

using testing_support::HashCombine;

// One play of an attract demo as the frames presented saw it.
struct DemoPlay {
    int32_t demo = -1;
    int32_t course = 0;
    testing_support::FrameHashes hashes; // race state after each presented frame, by frame of the play
    int32_t lastPadPos = 0, streamLength = 0;
    int32_t laps = 0, position = 0;
    int32_t particles = 0, footprints = 0; // most live at once
    int32_t distance = 0;                  // racer 0's straight distance from its start, units
    int32_t startX = 0, startZ = 0;
    int32_t setUpFrames = 0; // presented before the countdown restarted the random cursors
};

// The headless backend, recording the race state of every frame an attract demo presents, and
// ending the program once `plays` demos have been played through.
class RecordingBackend : public plat::headless::HeadlessBackend {
  public:
    explicit RecordingBackend(size_t wanted) : wanted_(wanted) {}
    void FramePresented(uint64_t count) override {
        HeadlessBackend::FramePresented(count);
        ++frames_;
        if (closing_) return;
        // Between two demos the logos and the title run on a fast clock: a second a frame, so
        // that their time limits pass in a few frames each.
        if (PlaybackKind != PLAYBACK_DEMO) AdvanceClock(kFrontEndMsPerFrame);
        if (PlaybackKind == PLAYBACK_DEMO && LevelLoaded) {
            if (plays.empty() || plays.back().demo != DemoIndex || PadPlayPos < plays.back().lastPadPos) {
                if (plays.size() == wanted_) return Close();
                plays.push_back({});
                plays.back().demo = DemoIndex;
                plays.back().course = Course;
                plays.back().startX = Players[0].x >> 12, plays.back().startZ = Players[0].z >> 12;
            }
            DemoPlay& p = plays.back();
            // Until the countdown restarts the random cursors, the word cursor shows how many island
            // drifters the course set-up drew, which the shared generator decides; from then on the
            // race depends on the pads alone.
            if (Countdown >= kCursorRestart)
                p.setUpFrames += 1;
            else
                p.hashes[static_cast<int32_t>(p.hashes.size())] =
                    HashCombine(testing_support::RaceStateHash(), static_cast<uint32_t>(PadPlayPos));
            p.lastPadPos = PadPlayPos;
            p.streamLength = PadStreamLength;
            p.laps = Players[0].laps;
            p.position = Players[0].position;
            int32_t live = 0, prints = 0;
            for (const RacerParticle& q : RacerParticles) live += q.life > 0;
            for (const Footprint& f : Footprints) prints += f.life > 0;
            p.particles = std::max(p.particles, live);
            p.footprints = std::max(p.footprints, prints);
            const int64_t dx = (Players[0].x >> 12) - p.startX, dz = (Players[0].z >> 12) - p.startZ;
            p.distance = static_cast<int32_t>(
                std::max<int64_t>(p.distance, std::llround(std::sqrt(double(dx * dx + dz * dz)))));
        }
        if (frames_ > kFrameLimit) Close();
    }
    std::vector<DemoPlay> plays;

  private:
    // The player closes the window: the program ends the way it always does.
    void Close() {
        closing_ = true;
        RequestClose();
    }
    static constexpr uint64_t kFrameLimit = 40000;
    static constexpr uint32_t kFrontEndMsPerFrame = 1000;
    static constexpr int32_t kCursorRestart = 60; // the frame of this countdown value restarts them
    bool closing_ = false;
    size_t wanted_;
    uint64_t frames_ = 0;
};

class AttractDemos : public testing_support::ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        auto backend = std::make_unique<RecordingBackend>(10);
        recorder_ = backend.get();
        plat::InstallBackend(std::move(backend));
        testing_support::LinkProgramInto(folder_.Path());
    }
    RecordingBackend* recorder_ = nullptr;
};

} // namespace

TEST_F(AttractDemos, NineDemosPlayToTheirEndsInOrderAndReplayAlike) {
    const testing_support::ProgramOutcome outcome = RunWinMain();
    ASSERT_TRUE(outcome.exitCode.has_value());
    const std::vector<DemoPlay>& plays = recorder_->plays;
    ASSERT_EQ(plays.size(), 10u);
    const int courses[9] = {1, 2, 4, 3, 1, 2, 4, 3, 5};
    for (size_t i = 0; i < plays.size(); ++i) {
        const DemoPlay& p = plays[i];
        SCOPED_TRACE(testing::Message() << "play " << i << ": demo " << p.demo);
        EXPECT_EQ(p.demo, static_cast<int32_t>(i % 9));
        EXPECT_EQ(p.course, courses[i % 9]);
        // The whole stream was played: the demo ended by running out of pad words, with racer 0
        // driven once round the course.
        EXPECT_GT(p.streamLength, 60);
        EXPECT_EQ(p.lastPadPos, p.streamLength);
        EXPECT_GE(p.laps, 1);
        EXPECT_GT(p.distance, 2000); // racer 0 went far from the grid on the way
        std::printf("demo %d course %d: %zu frames, laps %d, position %d, %d units from the grid, "
                    "up to %d particles and %d footprints\n",
                    p.demo, p.course, p.hashes.size(), p.laps, p.position, p.distance, p.particles,
                    p.footprints);
    }
    // Between two plays the flow went back to the logos and the title.
    const std::vector<std::string> log = plat::CallLog();
    EXPECT_GE(std::count(log.begin(), log.end(), "KobuLogoScreen"), 10);
    EXPECT_GE(std::count(log.begin(), log.end(), "LoadNextDemo"), 10);

    // The first demo again, after eight other races: the same state every frame.
    const DemoPlay &first = plays[0], &again = plays[9];
    EXPECT_EQ(first.setUpFrames, again.setUpFrames);
    EXPECT_TRUE(testing_support::SameFrameHashes(first.hashes, again.hashes));
}
