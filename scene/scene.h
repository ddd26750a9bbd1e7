// Scene rendering: screen and view layout, cameras, frames, course pictures and effects.
#pragma once
#include <cstdint>

#include "scene/scene_state.h"

struct ViewCameraRecord;

// Screen and view layout.
void SetScreenDimensions();
void SetViewSize();
void SetMainViewport();
void SetPlayerViewports();
void SetViewport(ViewportRecord* record);
// Puts the view, the camera and the race flags into the form the menu scenes expect.
void ResetFrontEndView();

// Cameras and distance.
void SetCamera(ViewCameraRecord* camera, int view);
void SetDrawDistance(int distance);

// Frames.
void S3D_RenderFrame();
void S3D_RenderMenuFrame();
void S3D_RenderResultsFrame();
void BuildScene();

// Course pictures, tables and effects.
void S3D_MakeSeaImage();
void SetEmblemColours(int outerRed, int outerGreen, int outerBlue, int innerRed, int innerGreen,
                      int innerBlue);
void D3D_InitUVTable();
void MakePlayfieldUVTable();
void InitParticles();
void UpdateParticles();
void InitWeather();
void UpdateWeather();
void AgeWeatherDecals();
void SpawnWeatherDecal(int view);
