// Cameras: the chase cameras of the players and the TV cameras of demos and replays. Each view v
// has its chase camera ChaseCamera[v] and its view camera ViewCamera[v].
#pragma once
#include <cstdint>

#include "race/race_state.h"

void ToggleCameraView(int camera, uint16_t pad);
void UpdateChaseCamera(Player* r, int camera, int view);
void UpdateTVCamera(Player* r, int camera, int view);
