// The cameras: the chase camera and the view camera of each view, and the replay's TV camera.
#pragma once
#include <cstdint>

#include "raster/raster_state.h"

constexpr int CAMERAVIEWS = 4;

// One view's chase camera, in camera axes (-x, height, -z) and 1/16 world units.
struct ChaseCameraRecord {
    int32_t x, height, z;
    int16_t pitch, yaw;
    int16_t pitchTarget, yawTarget;
    int16_t lag;
    int32_t distance;
    int32_t raise;
    int32_t preset; // 0..2
    int32_t latch;  // 1 while the camera button is held
};

extern const int32_t ChasePresets[3][2]; // distance, raise
constexpr int TVSCRIPT_ENTRIES = 28;
extern const int16_t TVScript[TVSCRIPT_ENTRIES]; // (mode, parameter) pairs ended by mode -1

// From process start, put back by a reset.
struct CameraState {
    ChaseCameraRecord ChaseCamera[CAMERAVIEWS] = {};
    ViewCameraRecord ViewCamera[CAMERAVIEWS] = {};
};
extern CameraState cameraState;

// What a race sets up: put back by every new race (ResetRaceState) and by a reset.
struct CameraRunState {
    // The replay's TV camera, per view.
    int32_t TVShotTimer[CAMERAVIEWS] = {};
    int32_t TVScriptIndex[CAMERAVIEWS] = {}; // in 16-bit entries
    int32_t TVShotMode[CAMERAVIEWS] = {};
    int32_t TVShotParam[CAMERAVIEWS] = {};
    int32_t TVCameraPoint[CAMERAVIEWS] = {-1, -1, -1, -1}; // -1 none
};
extern CameraRunState cameraRunState;

inline constexpr auto& ChaseCamera = cameraState.ChaseCamera;
inline constexpr auto& ViewCamera = cameraState.ViewCamera;
inline constexpr auto& TVShotTimer = cameraRunState.TVShotTimer;
inline constexpr auto& TVScriptIndex = cameraRunState.TVScriptIndex;
inline constexpr auto& TVShotMode = cameraRunState.TVShotMode;
inline constexpr auto& TVShotParam = cameraRunState.TVShotParam;
inline constexpr auto& TVCameraPoint = cameraRunState.TVCameraPoint;
