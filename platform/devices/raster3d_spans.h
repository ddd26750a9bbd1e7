// The span a triangle is drawn with and its set-up (raster3d_spans.cpp), for the queue of
// raster3d_rows.cpp.
#pragma once
#include "platform/devices/raster3d_pixels.h"

namespace plat::raster {

// The span function for a triangle's state; game: the state is the game's own
// (GameState), where a span without the blend is one of a triangle whose every pixel has alpha
// 255 (opaque texels, vertex alpha 255).
SpanFunction PickSpan(bool textured, bool blend, int bits, bool bilinear, bool key, bool game);
// The state's texture, when it has pixels to sample.
const Texture* UsableTexture(const State& state);
// The attribute planes of a triangle; false when it is not drawn at all.
// area: twice the signed area, when wanted.
bool SetUp(const State& state, const Texture* tex, const TLVertex* const v[3], Plane& plane,
           double* areaOut = nullptr);

} // namespace plat::raster
