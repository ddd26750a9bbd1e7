// The Direct3D batches waiting to be drawn and the clip status handed to the device each frame.
#pragma once
#include <cstdint>

#include "core/tpage_state.h"
#include "platform/devices/device3d.h"

// The Direct3D batches: per texture page the transformed and lit vertices and the triangle-list
// indices waiting to be drawn. Drawers append between D3D_BeginFrame and D3D_EndFrame.
constexpr int BATCH_VERTICES = 500;
constexpr int BATCH_INDICES = 1000;
// A drawer flushes its page first when the batch holds this many vertices or more.
constexpr int BATCH_QUAD_FLUSH = 494;
constexpr int BATCH_TRIANGLE_FLUSH = 497;

// The clip status a frame starts from: extents tracked, none yet (minimum above maximum).
constexpr plat::ClipStatus StartClipStatus() noexcept {
    plat::ClipStatus s;
    s.flags = plat::D3DCLIPSTATUS_EXTENTS2;
    s.status = 0;
    s.minx = s.miny = 2048.0f; // empty extents
    s.maxx = s.maxy = 0.0f;
    s.minz = s.maxz = 0.0f;
    return s;
}

// From process start, put back by a reset.
struct BatchState {
    plat::TLVertex Vertice[TPAGE_COUNT][BATCH_VERTICES] = {};
    int32_t VerticeCount[TPAGE_COUNT] = {};
    uint16_t Index[TPAGE_COUNT][BATCH_INDICES] = {};
    int32_t IndexCount[TPAGE_COUNT] = {};
    // Handed to the device at the start of every frame and read back at its end.
    plat::ClipStatus FrameClipStatus = StartClipStatus();
};
extern BatchState batchState;

inline constexpr auto& Vertice = batchState.Vertice;
inline constexpr auto& VerticeCount = batchState.VerticeCount;
inline constexpr auto& Index = batchState.Index;
inline constexpr auto& IndexCount = batchState.IndexCount;
inline constexpr auto& FrameClipStatus = batchState.FrameClipStatus;
