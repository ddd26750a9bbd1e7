// The Direct3D batches waiting to be drawn and the clip status handed to the device each frame.
#pragma once
#include <cstdint>

#include "core/tpage_state.h"
#include "platform/device3d.h"

// The Direct3D batches: per texture page the transformed and lit vertices and the triangle-list
// indices waiting to be drawn. Drawers append between D3D_BeginFrame and D3D_EndFrame.
constexpr int BATCH_VERTICES = 500;
constexpr int BATCH_INDICES = 1000;
// A drawer flushes its page first when the batch holds this many vertices or more.
constexpr int BATCH_QUAD_FLUSH = 494;
constexpr int BATCH_TRIANGLE_FLUSH = 497;
extern plat::TLVertex Vertice[TPAGE_COUNT][BATCH_VERTICES];
extern int32_t VerticeCount[TPAGE_COUNT];
extern uint16_t Index[TPAGE_COUNT][BATCH_INDICES];
extern int32_t IndexCount[TPAGE_COUNT];
// Handed to the device at the start of every frame and read back at its end.
extern plat::ClipStatus FrameClipStatus;
plat::ClipStatus StartClipStatus();
