// Per-course set-up: the course's page roles, palette, pages, pictures, sky, ground, geometry,
// terrain, routes and tints.
#pragma once

void InitIsland();
void InitCity();
void InitFactory();
void InitRuin();
void InitEmerald();
// Eight random gradient patches in rows 240..255, columns 0..127 of the effects page (role [32]).
void S3D_MakeColourPatches();
void D3D_MakeColourPatches();
