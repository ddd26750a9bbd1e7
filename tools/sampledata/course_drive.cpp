#include "tools/sampledata/course_drive.h"

#include <cstdio>
#include <cstdlib>

#include "core/random.h"
#include "core/tables.h"
#include "data/data_state.h"
#include "data/terrain.h"
#include "data/track.h"
#include "race/fixed.h"
#include "race/laps.h"
#include "race/movement.h"
#include "race/nearest.h"
#include "race/physics.h"
#include "race/race_setup.h"
#include "race/race_state.h"
#include "race/racer.h"
#include "tools/sampledata/course_check.h"

namespace sampledata {
namespace {

constexpr int32_t kSteerDeadZone = 24; // 4096 a turn

// The racers the pockets are searched with: the quickest of the first three characters and the
// slowest one.
constexpr int32_t kCharacters[] = {0, 3};
// Headings off the road's toward the wall: from a glancing blow to almost straight back.
constexpr int32_t kWallAngles[] = {256, 512, 768, 1024, 1280, 1536, 1792};
constexpr int kReachFrames = 90; // to get to the wall from the racing line
constexpr int kPressFrames = 10; // pressing on after the first touch
// Held: whatever the player does for five seconds at 30 frames a second, the racer stays within
// this many units of where it came off the wall. Free on the road it gets that far in well under a
// second, even when it has to turn round first.
constexpr int kFramesToGetFree = 150;
constexpr int64_t kHeldWithin = 400;
// What the player tries: steering along the course (whose aim may lie across the wall of a tight
// bend), then turning hard either way, then jumping, each while accelerating.
enum Escape { ESCAPE_ALONG, ESCAPE_LEFT, ESCAPE_RIGHT, ESCAPE_JUMP, ESCAPES };

uint16_t EscapePad(int escape, const Player& r, int frame) {
    switch (escape) {
    case ESCAPE_LEFT:
        return PAD_UP | PAD_LEFT;
    case ESCAPE_RIGHT:
        return PAD_UP | PAD_RIGHT;
    case ESCAPE_JUMP:
        return static_cast<uint16_t>(PAD_UP | (frame % 20 < 10 ? PAD_JUMP : 0));
    default:
        return SteerAlongCourse(r, kSteady);
    }
}

// Tries every escape from the racer's state as it is; false when none takes it far enough away.
bool GetsFree() {
    const Player start = Players[0];
    const uint8_t* const words = RandomWordCursor;
    const int32_t bytes = RandomByteCursor;
    const int64_t hitX = start.x >> 12, hitZ = start.z >> 12;
    for (int escape = 0; escape < ESCAPES; ++escape) {
        Players[0] = start;
        RandomWordCursor = words, RandomByteCursor = bytes;
        const Player& r = Players[0];
        for (int f = 0; f < kFramesToGetFree; ++f) {
            StepDrivenRacer(EscapePad(escape, r, f));
            const int64_t dx = (r.x >> 12) - hitX, dz = (r.z >> 12) - hitZ;
            if (dx * dx + dz * dz > kHeldWithin * kHeldWithin) return true;
        }
    }
    return false;
}

int32_t NearestPoint(const Player& r) {
    return FindNearest3D(PositionPoints, r.x >> 12, -r.y >> 12, r.z >> 12, positionnum);
}

// The centre-line drives: flat out, briskly (slowing in the bends), and at the steady pace of
// the network races' own driver; two laps each, no stop longer than two seconds.
constexpr DrivingStyle kCentreLineStyles[] = {
    {4, kFlatOut, kNoBend, kFlatOut}, kBrisk, {4, 0x20000, kNoBend, 0x20000}};
constexpr int32_t kCentreLineLaps = 2;
constexpr int32_t kLongestStop = 60;
constexpr int32_t kGiveUp = 600; // a stop this long ends the drive

} // namespace

uint16_t SteerAlongCourse(const Player& r, const DrivingStyle& style) {
    if (positionnum <= 0 || PositionPoints == nullptr) return 0;
    const TrackPoint& t = PositionPoints[(NearestPoint(r) + style.lookAhead) % positionnum];
    const int32_t d = AngleDelta(AngleOf(int64_t{t.x} - (r.x >> 12), int64_t{t.z} - (r.z >> 12)), r.heading);
    uint16_t pad = 0;
    if (r.forwardSpeed < (std::abs(d) > style.bendAngle ? style.bendSpeed : style.speed)) pad |= PAD_UP;
    if (d < -kSteerDeadZone) pad |= PAD_LEFT;
    if (d > kSteerDeadZone) pad |= PAD_RIGHT;
    return pad;
}

bool LoadCourseForDriving(const CourseSpec& spec, const CourseFiles& files) {
    if (!AllocateCourseTables()) return false;
    InitSineTables();
    InitRandomTables();
    GameMode = MODE_GRANDPRIX;
    SubMode = SUB_RACE;
    PlaybackKind = PLAYBACK_LIVE;
    Course = spec.course;
    RACERCOUNT = PLAYERCOUNT = VIEWCOUNT = 1;
    MultiplayerRace = 0;
    Weather = 0;
    ResetRaceState();
    for (Player& p : Players) p = Player{};
    if (LoadTrack3FromBytes(files.track.data(), files.track.size()) != 0 ||
        LoadAIFromBytes(files.route.data(), files.route.size()) != 0 ||
        LoadTerrainFromBytes(files.terrain.data(), files.terrain.size()) != 0)
        return false;
    InitCollisionPointers();
    return positionnum > 0;
}

void StepDrivenRacer(uint16_t pad) {
    MovePlayerRacer(&Players[0], pad);
    StepRacerPhysics(&Players[0]);
    TickRaceCounters(TICK_RACING);
    Players[0].sound = -1;
}

std::vector<std::string> FindWallPockets(const CourseSpec& spec, const CourseFiles& files) {
    if (!LoadCourseForDriving(spec, files)) return {spec.name + ": the game does not take the course files"};
    const ParsedTerrain terrain = ParseTerrain(files.terrain);
    const int32_t n = positionnum;
    std::vector<std::string> bad;
    for (int32_t i = 0; i < n; ++i) {
        const TrackPoint& p = PositionPoints[i];
        const TrackPoint& next = PositionPoints[(i + 1) % n];
        const int32_t road = AngleOf(int64_t{next.x} - p.x, int64_t{next.z} - p.z);
        // The layer of the road at the point (under a bridge, the lower one).
        const int floor = terrain.ok ? terrain.FloorNear(p.x, p.z, p.y, 3) : -1;
        const int32_t layer = floor >= 0 ? terrain.floors[floor].layer : spec.layer;
        for (int32_t side : {-1, 1}) { // a heading grows to the right
            std::string problem;
            for (int32_t character : kCharacters)
                for (int32_t angle : kWallAngles)
                    for (bool flying : {false, true}) {
                        if (!problem.empty()) break;
                        Player& r = Players[0];
                        r = Player{};
                        r.x = p.x * 4096, r.y = -p.y * 4096, r.z = p.z * 4096;
                        r.heading = WrapAngle(road + side * angle);
                        r.layer = layer;
                        ResetRacer(&r, character);
                        if (flying) r.forwardSpeed = CharacterStats[character][STAT_TOPSPEED];
                        for (int f = 0; f < kReachFrames && !r.wallHit; ++f) StepDrivenRacer(PAD_UP);
                        if (!r.wallHit) continue;
                        for (int f = 0; f < kPressFrames; ++f) StepDrivenRacer(PAD_UP);
                        const int32_t heldX = r.x >> 12, heldZ = r.z >> 12;
                        if (GetsFree()) continue;
                        char text[300];
                        std::snprintf(
                            text, sizeof text,
                            "%s: character %d driven into the %s wall from position point %d (%d, %d) "
                            "at %d of 4096 from a %s start is held at (%d, %d): no turn, jump or steering "
                            "frees it in %d frames",
                            spec.name.c_str(), character, side < 0 ? "left" : "right", i, p.x, p.z, angle,
                            flying ? "flying" : "standing", heldX, heldZ, kFramesToGetFree);
                        problem = text;
                    }
            if (!problem.empty()) bad.push_back(problem);
        }
    }
    return bad;
}

CentreLineDrive DriveCentreLine(const CourseSpec& spec, int32_t character, const DrivingStyle& style,
                                int32_t laps, int32_t giveUp) {
    CentreLineDrive drive;
    const int32_t n = positionnum;
    if (n < 2 || PositionPoints == nullptr) return drive;
    Player& r = Players[0];
    r = Player{};
    const TrackPoint& p0 = PositionPoints[0];
    const TrackPoint& p1 = PositionPoints[1];
    r.x = p0.x * 4096, r.y = -p0.y * 4096, r.z = p0.z * 4096;
    r.heading = AngleOf(int64_t{p1.x} - p0.x, int64_t{p1.z} - p0.z);
    r.layer = spec.layer;
    ResetRacer(&r, character);
    // Headway: position points passed, counted on from the finish line (back across it counts
    // back). A stop lasts from the last time the racer got further than ever before.
    int32_t last = 0, along = 0, furthest = 0, since = 0;
    while (along < laps * n && since < giveUp) {
        StepDrivenRacer(SteerAlongCourse(r, style));
        const int32_t now = NearestPoint(r);
        along += ((now - last) % n + n + n / 2) % n - n / 2;
        last = now;
        if (along > furthest) {
            furthest = along;
            since = 0;
        } else if (++since > drive.longestStop) {
            drive.longestStop = since;
            drive.stopX = r.x >> 12, drive.stopZ = r.z >> 12;
        }
    }
    drive.laps = furthest / n;
    return drive;
}

std::vector<std::string> FindCentreLineStops(const CourseSpec& spec, const CourseFiles& files) {
    if (!LoadCourseForDriving(spec, files)) return {spec.name + ": the game does not take the course files"};
    std::vector<std::string> bad;
    for (const DrivingStyle& style : kCentreLineStyles)
        for (int32_t character = 0; character < CHARACTERS; ++character) {
            const CentreLineDrive d = DriveCentreLine(spec, character, style, kCentreLineLaps, kGiveUp);
            if (d.longestStop <= kLongestStop && d.laps >= kCentreLineLaps) continue;
            char speed[32];
            if (style.speed == kFlatOut)
                std::snprintf(speed, sizeof speed, "flat out");
            else
                std::snprintf(speed, sizeof speed, "up to %d", style.speed);
            char text[300];
            std::snprintf(
                text, sizeof text,
                "%s: character %d driven along the centre line (aiming %d points ahead, %s%s) stands "
                "at (%d, %d) for %d frames%s",
                spec.name.c_str(), character, style.lookAhead, speed,
                style.bendAngle < kNoBend ? ", slowing in the bends" : "", d.stopX, d.stopZ, d.longestStop,
                d.laps < kCentreLineLaps ? " and does not finish its laps" : "");
            bad.push_back(text);
        }
    return bad;
}

} // namespace sampledata
