// Race cameras: the chase camera with its presets and lag, the countdown fly-in, the podium orbit,
// the TV camera of playback, and the view records the scene build reads.
#pragma once
#include <cstdint>

#include "data/data_state.h"
#include "race/camera_state.h"
#include "race/racer_state.h"

// Puts a view's chase camera in its start place at once.
void ResetChaseCamera(Player* racer, ChaseCameraRecord* chase);
// Once a frame per view of a live race.
void UpdateChaseCamera(Player* racer, ChaseCameraRecord* chase, ViewCameraRecord* view);
// Once a frame per view in playback; v is the view number.
void UpdateTVCamera(Player* racer, ChaseCameraRecord* chase, ViewCameraRecord* view, const TrackPoint* points,
                    int32_t v);
// The camera button: cycles the chase presets once per press.
void ToggleCameraView(ChaseCameraRecord* chase, uint16_t pad);
// Places the chase record at point (camera axes, whole units) looking at the racer at once.
// The same for chase record `camera` and view record `view`, as the race frame loop calls them.
void ToggleCameraView(int camera, uint16_t pad);
void UpdateChaseCamera(Player* racer, int camera, int view);
void UpdateTVCamera(Player* racer, int camera, int view);
void CameraLookAt(const Player* racer, const int32_t point[3], ChaseCameraRecord* chase);
void SmoothCameraLag(const Player* racer, ChaseCameraRecord* chase);
void CameraMatrixFixed(ViewCameraRecord* view);
void CameraViewVector(ViewCameraRecord* view);
void CameraMatrixFloat(ViewCameraRecord* view);
