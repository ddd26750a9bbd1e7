// Full-screen 640 x 480 pictures cut into the six pages from role [40].
#pragma once

// 0 when the file is missing or short (the pages keep what they held), else 1.
int S3D_LoadWallpaper(const char* name);
void D3D_LoadWallpaper(const char* name);
