// The full-screen picture as six tiles of its pages: the tile's corners on the 640 x 480 grid and
// the texels of its page that it shows.
#pragma once

struct WallpaperTile {
    int x0, y0, x1, y1;
    int w, h;
};
constexpr int WALLPAPER_TILE_COUNT = 6;
constexpr WallpaperTile WALLPAPER_TILES[WALLPAPER_TILE_COUNT] = {
    {0, 0, 256, 256, 256, 256},   {256, 0, 512, 256, 256, 256},   {512, 0, 640, 256, 128, 256},
    {0, 256, 256, 480, 256, 224}, {256, 256, 512, 480, 256, 224}, {512, 256, 640, 480, 128, 224},
};
