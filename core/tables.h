// The sine tables: 4096 steps a turn, 1024 extra for the cosine.
#pragma once

void InitSineTables();
