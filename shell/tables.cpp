#include "shell/tables.h"

#include <cmath>

#include "platform/calllog.h"
#include "shell/shell_state.h"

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

void SRand(uint32_t seed) {
    RandomState = seed;
}

int Rand() {
    RandomState = RandomState * 1103515245u + 12345u;
    return static_cast<int>((RandomState >> 16) & 0x7FFF);
}

void InitRandomTables() {
    plat::LogCall("InitRandomTables");
    SRand(19438);
    for (int i = 0; i < RANDOMTABLE_SIZE; ++i) RandomTable[i] = static_cast<uint8_t>((Rand() >> 6) & 0xFF);
    for (int i = 0; i < RANDOMBYTES_SIZE; ++i) RandomBytes[i] = static_cast<uint8_t>(Rand() / 128);
}
