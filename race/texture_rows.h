// Texture animation rows: polygons that show a strip of frames get the origin of the row's current
// frame each time the row steps; the ring gates' number panels and doors use the same records.
#pragma once
#include <cstdint>

// Records every track polygon on `page` whose four corners lie in the texel rectangle
// [u, u + w) x [v, v + h) for animation row `row`, and moves it to the row's page.
void CollectAnimPolys(int32_t page, int32_t u, int32_t v, int32_t w, int32_t h, int32_t row);
// Records the number-panel polygons of up to four course objects (-1 none) for ring gate `gate`.
void CollectGatePanels(int32_t cost, int32_t gate, const int32_t objects[4]);
// Records the door polygons of up to four course objects (-1 none) for ring gate `gate`.
void CollectGateDoors(int32_t gate, const int32_t objects[4]);
void StepAnimRow(int32_t row);
void ApplyAnimRows();
// The per-frame step of a ring gate's panel and door; `state` is the course's counter for the door.
void AnimateGateDoor(int32_t gate, int32_t& state);
// True when the terrain has ring gate `gate` and it has opened.
bool RingGateOpen(int32_t gate);
