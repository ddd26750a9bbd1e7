/*
 * Holds the demo table and builds the race set-up that precedes a demo's pad words. A demo's place
 * in the table also selects its weather, light and characters, so reordering entries changes their
 * headers.
 */
#include "tools/sampledata/demos.h"

#include "platform/bytes.h"

namespace sampledata {

const DemoName kDemos[kDemoCount] = {
    {"bin\\demos\\island.dem", 1},  {"bin\\demos\\city.dem", 2},     {"bin\\demos\\ruin.dem", 4},
    {"bin\\demos\\factory.dem", 3}, {"bin\\demos\\island2.dem", 1},  {"bin\\demos\\city2.dem", 2},
    {"bin\\demos\\ruin2.dem", 4},   {"bin\\demos\\factory2.dem", 3}, {"bin\\demos\\emerald2.dem", 5},
};

// Indexed by course - 1, so factory (3) precedes ruin (4), unlike in kDemos. These are the second
// demos' names, so a course's first recording must be moved away before the next overwrites it.
const char* const kSavedDemos[5] = {"bin\\demos\\island2.dem", "bin\\demos\\city2.dem",
                                    "bin\\demos\\factory2.dem", "bin\\demos\\ruin2.dem",
                                    "bin\\demos\\emerald2.dem"};

std::vector<uint8_t> DemoHeader(int index) {
    const DemoName& demo = kDemos[index];
    plat::ByteWriter out;
    out.U16(1);                                                       // human players
    out.U16(5);                                                       // racers
    out.U16(1);                                                       // views
    out.U16(static_cast<uint16_t>(demo.course));                      // course
    out.U16(0);                                                       // grand prix
    out.U16(0);                                                       // sub-mode
    out.U16(1);                                                       // difficulty
    out.U16(static_cast<uint16_t>(demo.course == 5 ? 0 : index % 3)); // weather: each kind shows
    out.U16(static_cast<uint16_t>(index % 4));                        // light variant
    // Rotating by index gives five different characters: index 7 yields 2, 3, 4, 0, 1.
    for (int racer = 0; racer < 5; ++racer) out.I16(static_cast<int16_t>((racer + index) % 5));
    out.U16(0); // pad words per stream
    return out.Bytes();
}

} // namespace sampledata
