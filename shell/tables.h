// Sine tables (4096 steps a turn, 1024 extra for the cosine) and the game's own random generator.
#pragma once
#include <cstdint>

void InitSineTables();
void InitRandomTables();
// The linear congruential generator every random draw of the game uses: 0..32767.
int Rand();
void SRand(uint32_t seed);
