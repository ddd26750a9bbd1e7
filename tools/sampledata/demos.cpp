#include "tools/sampledata/demos.h"

#include "platform/bytes.h"
#include "tools/sampledata/checks.h"

namespace sampledata {

const DemoName kDemos[9] = {
    {"bin\\demos\\island.dem", 1},  {"bin\\demos\\city.dem", 2},     {"bin\\demos\\ruin.dem", 4},
    {"bin\\demos\\factory.dem", 3}, {"bin\\demos\\island2.dem", 1},  {"bin\\demos\\city2.dem", 2},
    {"bin\\demos\\ruin2.dem", 4},   {"bin\\demos\\factory2.dem", 3}, {"bin\\demos\\emerald2.dem", 5},
};

std::vector<uint8_t> MakeDemo(int index) {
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
    for (int racer = 0; racer < 5; ++racer) out.I16(static_cast<int16_t>((racer + index) % 5));
    out.U16(kDemoWords);
    for (int k = 0; k < kDemoWords; ++k) out.U16(k < kDemoCountdownWords ? 0 : kPadAccelerate);
    return out.Bytes();
}

void WriteDemos(SampleTree& tree) {
    for (int i = 0; i < 9; ++i)
        WriteChecked(
            tree, kDemos[i].path, [i] { return MakeDemo(i); }, CheckDemo);
}

} // namespace sampledata
