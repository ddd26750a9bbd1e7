// The ambient particles: flyers and drifters on the island, vent puffs in the factory, sparkles
// behind the racers on emerald and the title's twinkles, one pool of billboards for them all.
#pragma once

#include "scene/scene_state.h"

// The title screen's pool: every slot a twinkle, two new ones a frame.
void InitTitleParticles();
void UpdateTitleParticles();
// The per-course set-ups and steps InitParticles and UpdateParticles choose from.
void InitIslandParticles();
void UpdateIslandParticles();
void InitFactoryParticles();
void UpdateFactoryParticles();
void InitEmeraldParticles();
void UpdateEmeraldParticles();
// One island flyer in slot, of animation phase 0..3, swinging about the home point (1/256 unit).
void InitIslandFlyer(int slot, int phase, int32_t homeX, int32_t homeY, int32_t homeZ);
