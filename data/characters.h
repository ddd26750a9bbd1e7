// Character models, animations and shade tables: the readers, the per-character constants and
// mesh fixes, and the character, balloon and emerald texture pages.
#pragma once
#include <cstddef>
#include <cstdint>

#include "data/data_state.h"
#include "data/shading.h"

// Model and animation files are read whole; the tables hold far less than this.
constexpr size_t MODELFILE_MAX_BYTES = size_t{1} << 20;

// Appends one model to the tables in the next character slot. Every call fills its slot: a model
// file that is missing, malformed or too big for the tables (or for the racers' limb cache) gives
// an empty model, so later characters keep their own slots.
void LoadModelMesh(const char* name);
void LoadModelMeshFromBytes(const uint8_t* data, size_t size);
// Appends one animation file's whole records to AnimRecords (while there is room) and counts them
// in the character's animRecordCount.
void LoadModelAnimation(const char* name, int character);
void LoadModelAnimationFromBytes(const uint8_t* data, size_t size, int character);
// Fills a model's block of GouraudTables from a shade file. A missing file, or one shorter than
// the block, leaves the block as it was (false).
bool LoadModelGouraud(const char* name, int model);
bool LoadModelGouraudFromBytes(const uint8_t* data, size_t size, int model);

// The ten models in character order with their constants and fixes; returns 10.
int LoadCharacterModels();
void LoadCharacterAnimations();
void LoadCharacterGouraudTables();

// Whole animation frames a character has (animRecordCount / limbCount; 0 for an empty model).
int CharacterFrameCount(int character);
// The record of one limb in one frame of a character. A frame past the character's records is
// taken as its last frame; a character without records, or a limb or character out of range,
// gives a resting record (all zero).
const AnimRecord* CharacterAnimRecord(int character, int frame, int limb);

// Points every model polygon at the character page of the current TPageRoles ([34] or [35]).
void SetCharacterTPages();
// The built-in balloon model's polygons onto TPageRoles[TPAGEROLE_CHARACTERA], the emerald's onto
// TPageRoles[TPAGEROLE_CHARACTERB].
void SetBalloonModelTPage();
void SetEmeraldModelTPage();
