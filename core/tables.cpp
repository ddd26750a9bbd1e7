#include "core/tables.h"

#include <cmath>

#include "core/core_state.h"
#include "platform/calllog.h"

void InitSineTables() {
    plat::LogCall("InitSineTables");
    // The angle is accumulated from a single-precision step, in double precision, so the tables
    // match the ones the recorded demos were made with.
    const double step = static_cast<double>(static_cast<float>(2.0 * 3.14159265358979323846 / 4096.0));
    double theta = 0.0;
    for (int i = 0; i < SINTABLE_SIZE; ++i) {
        double s = std::sin(theta);
        SinTable[i] = static_cast<int32_t>(16384.0 * s); // truncates toward zero
        SinTableF[i] = static_cast<float>(s);
        theta += step;
    }
}
