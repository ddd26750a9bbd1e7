// The results screen's pieces: the time lines against the stored records, the ring of collected
// balloons, and the frame finish it shares with the emerald results screen.
#pragma once
#include <cstdint>

// Results kinds (the screen's argument).
constexpr int RESULTS_GRANDPRIX = 0;
constexpr int RESULTS_MULTI_RACE = 1;
constexpr int RESULTS_MULTI_BALLOONS = 2;
constexpr int RESULTS_TA_FORWARD = 3;
constexpr int RESULTS_TA_REVERSE = 4;
constexpr int RESULTS_TA_BALLOONS = 5;
constexpr int RESULTS_TA_TAG = 6;

// The entries of the row: action replay, race again, leave.
constexpr int RESULTS_REPLAY = 0;
constexpr int RESULTS_AGAIN = 1;
constexpr int RESULTS_LEAVE = 2;
constexpr int RESULTS_ENTRIES = 3;
constexpr int32_t RESULTS_NOT_OFFERED = -1;
// x of entry e in row r (320-wide units); row r offers entries r..2.
extern const int32_t ResultsMenuX[RESULTS_ENTRIES][RESULTS_ENTRIES];

// Which records a time line compares with.
constexpr int LINES_TA_FORWARD = 0;
constexpr int LINES_TA_REVERSE = 1;
constexpr int LINES_BALLOONS = 2;
constexpr int LINES_TAG = 3;
constexpr int LINES_RACE = 4;

// The poses of the results screen.
constexpr int POSE_STAND = 2;
constexpr int POSE_CHEER = 6;
constexpr int POSE_SULK = 7;

// The time lines of a kind, in both back ends.
void S3D_DrawResultTimes(int kind);
void D3D_DrawResultTimes(int kind);

// The balloons racer collected, circling its character at view point (x, y, z).
void DrawItemRing(int x, int y, int z, int racer);

// The present of the results screens: software frame and flip (SCREEN_LOST when the flip fails and
// the game window is gone), or the 3D device's backdrop, scene end and present (0).
int FinishResultsDrawing();
// The whole seconds since the screen was entered, from ScreenWork's start.
int32_t ResultsElapsedSeconds();

// The emerald results screen's gems: emerald i in its slot, and emerald i large at (2x - 80, 2y - 64).
void S3D_DrawOwnedEmerald(int i);
void D3D_DrawOwnedEmerald(int i);
void S3D_DrawNewEmerald(int x, int y, int i);
void D3D_DrawNewEmerald(int x, int y, int i);
