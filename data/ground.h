// Ground tile sheets and tile maps.
#pragma once

void LoadPlayfieldTilesRGB(const char* name);
void D3D_LoadPlayfieldTilesRGB(const char* name);
// 0 when the file is missing or short (PlayfieldMap keeps what it held), else the close result.
int LoadPlayfieldMap(const char* name);
