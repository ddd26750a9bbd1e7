// The settings file "zarvor.inf" (the forty words of GameSettings) and the autorun policy.
#pragma once
#include <cstddef>
#include <cstdint>

void DefaultGameSettings();
// 1 when the file was opened and read, 0 when it does not exist.
int LoadGameState();
// Stores the current display mode, then writes the file: 1 when written, 0 when not.
int SaveGameState();
void DisableCDAutoRun();
void RestoreCDAutoRun();

// Overwrites the leading words of GameSettings with the whole words in data (at most forty), as a
// short file does, then brings every word that indexes or sizes something back into its range.
// Returns the number of words read.
int ReadGameSettings(const uint8_t* data, size_t size);
// Brings words read from a file back into their ranges.
void ClampGameSettings();
// The forty words as the file holds them.
void WriteGameSettings(uint8_t out[160]);
