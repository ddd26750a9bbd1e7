// Small sprite pictures drawn into cells of pages: items, particles, faces and the like. Each is
// drawn inside its rectangle, on whatever is there (callers clear to the key for cut-outs).
#pragma once
#include "tools/sampledata/image.h"

namespace sampledata {

enum class Item {
    Token,
    Capsule,
    Ring,
    Balloon,
    Crate,
    Emerald,
    Arrow,
    Flag,
    Spring,
    Bumper,
    Star,
    Lamp,
    Count
};
void DrawItem(Image& image, int x, int y, int size, Item item);

// A round glowing particle in a colour, fading toward its edge.
void DrawGlow(Image& image, int x, int y, int size, Rgb colour, int strength);
// A puff of smoke or steam, frame 0..3 growing and thinning.
void DrawPuff(Image& image, int x, int y, int size, Rgb colour, int frame);
// A four-pointed glitter, frame 0..3 turning.
void DrawSparkle(Image& image, int x, int y, int size, Rgb colour, int frame);
// The course ring seen from the side, frame 0..15 of one turn.
void DrawRingFrame(Image& image, int x, int y, int size, int frame);
// A face in a character's colour; eyes open or closed.
void DrawFace(Image& image, int x, int y, int w, int h, Rgb skin, bool eyesOpen);
// Just a pair of eyes (or closed lids) on skin, for the face cells the blink swaps.
void DrawEyes(Image& image, int x, int y, int w, int h, Rgb skin, bool open);
// A snowflake, a rain splash ring or a rain drop, frame 0..6.
void DrawFlake(Image& image, int x, int y, int size, int frame);
void DrawSplash(Image& image, int x, int y, int size, int frame);

} // namespace sampledata
