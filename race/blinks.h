// Racer blinks and face skins.
#pragma once

void UpdateBlinkTimers();
