// Racer blinks and face skins: the random blinks and pick-up flashes carried in each racer's flash
// word, and the face polygons rewritten to open or closed eyes before a racer is drawn.
#pragma once
#include <cstdint>

// Once a frame: racers without a running blink may start one.
void UpdateBlinkTimers();
// Before a racer's model is drawn: its face lists by the kind bits of its flash word.
void SelectRacerSkin(int racer);
// Writes face list 0..3 of the racer's character into its model's polygons.
void ApplyRacerSkin(int racer, int list);
