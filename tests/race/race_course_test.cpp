// A pad-driven racer runs whole races on the generated courses: three laps, the race end and its
// times, and the same lap times when the recorded pads are played again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "data/data_state.h"
#include "net/net_state.h"
#include "platform/bytes.h"
#include "race/fixed.h"
#include "race/laps.h"
#include "race/movement.h"
#include "race/nearest.h"
#include "race/physics.h"
#include "race/race_end.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/racer.h"
#include "raster/raster_state.h"
#include "shell/shell_state.h"
#include "tests/support/harness.h"
#include "tests/support/race_harness.h"

namespace {

// The point lists at the end of a course file, read the way the course loader reads them: every
// z negated, the start box from 20.12 to whole units. False when the file is missing or short.
struct CoursePoints {
    std::vector<TrackPoint> pool;
    size_t lists[7][2]; // first, count
    bool Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        plat::ByteReader r(bytes);
        r.Skip(size_t{r.U32()} * 128);
        for (uint32_t s = r.U32(); s > 0 && !r.Short(); --s) {
            r.Skip(16);
            r.Skip(size_t{r.U32()} * 12);
            r.Skip(size_t{r.U32()} * 12);
            while (!r.Short() && r.I32() != -1) r.Skip(12);
        }
        for (uint32_t o = r.U32(); o > 0 && !r.Short(); --o) {
            r.Skip(34);
            r.Skip(size_t{r.U32()} * 16);
            r.Skip(size_t{r.U32()} * 20);
            r.Skip(size_t{r.U32()} * 10);
        }
        for (int l = 0; l < 6; ++l) {
            uint32_t n = r.U32();
            lists[l][0] = pool.size();
            lists[l][1] = n;
            for (uint32_t i = 0; i < n && !r.Short(); ++i) {
                TrackPoint p{r.I32(), r.I32(), -r.I32()};
                if (l == 2) p = {p.x >> 12, p.y >> 12, p.z >> 12};
                pool.push_back(p);
            }
        }
        lists[6][0] = pool.size();
        lists[6][1] = 0;
        return !r.Short() && pool.size() <= TRACKPOINT_CAPACITY;
    }
    void Install() {
        TrackPoint** ptr[6] = {&VisPoints,      &StartSplinePoints, &StartBoxPoints,
                               &PositionPoints, &PodiumPoints,      &CamPosPoints};
        int32_t* count[6] = {&trackvisnum, &STARTSPLINEPOINTCOUNT, &STARTBOXPOINTCOUNT,
                             &positionnum, &PODIUMPOINTCOUNT,      &camposnum};
        for (int l = 0; l < 6; ++l) {
            *ptr[l] = pool.data() + lists[l][0];
            *count[l] = static_cast<int32_t>(lists[l][1]);
        }
    }
};

// Steers along the centre line: aims a few points ahead of the nearest one.
uint16_t AutoPilot(const Player& r) {
    int32_t p = FindNearest3D(PositionPoints, r.x >> 12, -r.y >> 12, r.z >> 12, positionnum);
    const TrackPoint& t = PositionPoints[(p + 4) % positionnum];
    int32_t want = AngleOf(int64_t{t.x} - (r.x >> 12), int64_t{t.z} - (r.z >> 12));
    int32_t d = AngleDelta(want, r.heading);
    uint16_t pad = PAD_ACCELERATE;
    if (d < -24) pad |= PAD_LEFT;
    if (d > 24) pad |= PAD_RIGHT;
    return pad;
}

struct RaceRun {
    std::vector<uint16_t> pads; // the pad word of every frame
    int32_t lapTimes[3];
    int32_t endCode;
    int32_t frames;
};

constexpr int kFrameLimit = 30 * 60 * 8;

// One live one-racer race from the grid: the race steps in the race loop's order. With `script`
// the pads come from it, else from the autopilot (and are recorded).
RaceRun RunRace(int course, CoursePoints& points, const std::vector<uint16_t>* script) {
    testing_support::ResetRaceForTest();
    Course = course;
    GameMode = MODE_GRANDPRIX;
    RACERCOUNT = PLAYERCOUNT = VIEWCOUNT = 1;
    TickRate = 30;
    AllGo = 1;
    NetworkGame = NetworkLobbyGame = 0;
    HostSimulates = 0;
    ResetRaceState();
    points.Install();
    for (int32_t& t : BestLapTargets) t = 3600;
    PlaceStartGrid();
    ResetRacer(&Players[0], 0);
    InitRaceStart();
    Countdown = 210;
    RaceRun run{};
    int frame = 0;
    for (; frame < kFrameLimit; ++frame) {
        if (RaceEndCode != 0 && FadeLevel <= -256) break;
        CheckRaceEnd();
        if (FadeState == 2) FadeLevel -= FadeStep; // the fade-out the race loop steps
        UpdatePositions(RACERCOUNT);
        uint16_t pad = 0;
        if (script)
            pad = frame < static_cast<int>(script->size()) ? (*script)[frame] : 0;
        else if (Countdown == 0 && RaceEndCode == 0)
            pad = AutoPilot(Players[0]);
        run.pads.push_back(pad);
        MovePlayerRacer(&Players[0], pad);
        StepRacerPhysics(&Players[0]);
        CheckGates(&Players[0]);
        TickRaceCounters(TICK_RACING);
    }
    for (int i = 0; i < 3; ++i) run.lapTimes[i] = Players[0].lapTimes[i];
    run.endCode = RaceEndCode;
    run.frames = frame;
    return run;
}

TEST(RaceCourse, PadDrivenRacerFinishesThreeLapsAndReplaysTheSameTimes) {
    const char* names[] = {"island", "city", "factory", "ruin", "emerald"};
    const char* tracks[] = {"island/island_e.bin", "city/city_b.bin", "factory/factry_e.bin",
                            "ruin/ruin_d.bin", "emerald/emrald_b.bin"};
    for (int c = 1; c <= 5; ++c) {
        std::string dir = testing_support::BuildDir() + "/";
        std::string terrain = dir + "bin/extras/" + names[c - 1] + ".ter";
        CoursePoints points;
        // The build writes the courses: a missing one is a failure, not a reason to skip.
        ASSERT_TRUE(std::filesystem::exists(terrain)) << "no generated course " << terrain;
        ASSERT_TRUE(points.Read(dir + tracks[c - 1])) << "no generated track " << tracks[c - 1];
        ASSERT_TRUE(testing_support::LoadTerrainFile(terrain));
        RaceRun live = RunRace(c, points, nullptr);
        EXPECT_EQ(live.endCode, 1) << names[c - 1] << " after " << live.frames << " frames, laps "
                                   << Players[0].laps << " progress " << Players[0].progress;
        EXPECT_EQ(Players[0].laps, 3) << names[c - 1];
        EXPECT_EQ(FinishCount, 1);
        EXPECT_EQ(Players[0].progress, 0xFFFFFFFFu);
        for (int lap = 0; lap < 3; ++lap) {
            int32_t t = live.lapTimes[lap] & LAPTIME_MASK;
            EXPECT_GT(t, 30 * 2 * 5) << names[c - 1] << " lap " << lap + 1; // five seconds to two minutes
            EXPECT_LT(t, 2 * 3600) << names[c - 1] << " lap " << lap + 1;
        }
        RaceRun replay = RunRace(c, points, &live.pads);
        for (int lap = 0; lap < 3; ++lap) EXPECT_EQ(replay.lapTimes[lap], live.lapTimes[lap]) << names[c - 1];
        EXPECT_EQ(replay.frames, live.frames);
        EXPECT_EQ(replay.endCode, 1);
    }
}

} // namespace
