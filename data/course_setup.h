// Per-course set-up: the course's palette, pages, pictures, geometry, terrain, routes and tints.
#pragma once

void InitIsland();
void InitCity();
void InitFactory();
void InitRuin();
void InitEmerald();
