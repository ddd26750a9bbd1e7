#include "shell/shell_state.h"

GameSettingsBlock GameSettings;
uint32_t SavedAutoRun = AUTORUN_DEFAULT;

int RenderMode = RENDER_SOFT;
int SWIDTH = 640;
int SHEIGHT = 480;
int SBPP = 16;
int TWIDTH = 640;

int32_t SinTable[SINTABLE_SIZE];
float SinTableF[SINTABLE_SIZE];
uint8_t RandomTable[RANDOMTABLE_SIZE];
uint8_t RandomBytes[RANDOMBYTES_SIZE];
const uint8_t* RandomWordCursor = RandomTable;
int32_t RandomByteCursor = 0;
uint32_t RandomState = 1;
