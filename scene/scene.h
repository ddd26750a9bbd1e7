// Scene rendering: screen and view layout, cameras, frames, course pictures and effects.
#pragma once
#include <cstdint>

#include "platform/devices/device3d.h"
#include "scene/scene_state.h"

struct ViewCameraRecord;
struct Player;
struct SkyView;
struct PlayfieldQuad;
struct PlayfieldVertex;

// Screen and view layout.
void SetScreenDimensions();
void SetViewSize();
void SetMainViewport();
void SetPlayerViewports();
void SetViewport(ViewportRecord* record);
// Puts the view, the camera and the race flags into the form the menu scenes expect.
void ResetFrontEndView();

// The whole set-up of one race, from the set-up the game flow or a demo chose: the course, the
// racers on the grid, the race state, and the scene's particles, draw distance, decals and sea.
void InitLevel();

// Cameras and distance.
void SetCamera(ViewCameraRecord* camera, int view);
void SetDrawDistance(int distance);
// The draw distance of the settings' step (0..4): MinDrawDistance up to MaxDrawDistance.
void ApplyDrawDistanceSetting();

// Frames.
// The software frames: 1 when drawn, 0 when the back buffer could not be locked (nothing drawn).
int S3D_RenderFrame();
int S3D_RenderMenuFrame();
int S3D_RenderResultsFrame();
void BuildScene();
// Clears the matrix caches of racers 0..RACERCOUNT-1 for the frame to come.
void ResetRacerDrawState();
// Once per press of F8, while the software back buffer is locked: writes it to "grab%i.raw" as
// 24-bit RGB.
void GrabScreen();

// The software draw list. Every producer takes the next record, fills it and links it into a
// bucket of the current view's order table.
// The next free DrawList record, or null when the list is full (the primitive is dropped).
DrawListPrim* S3D_NextPrim();
// Pushes prim (the record S3D_NextPrim gave) at the head of the bucket and counts it used; a bucket
// outside 0..FarBucket drops it. 1 when linked.
int S3D_LinkPrim(DrawListPrim* prim, int32_t bucket);
// The same without the draw-distance test, for sprites and the quarters of split near quads: any
// bucket of the table is taken (the frames flush the whole table), only one past it is dropped.
int S3D_LinkPrimAtAnyDepth(DrawListPrim* prim, int32_t bucket);
// Fills prim with a four-cornered textured primitive, corners (x, y) and texels (u, v) (16.16)
// clockwise from the first, and links it into bucket.
void S3D_EmitQuad(DrawListPrim* prim, const int32_t* x, const int32_t* y, const int32_t* u, const int32_t* v,
                  uint16_t flags, int page, int32_t bucket);
// Empties the current view's ORDERTABLE_BUCKETS heads.
void S3D_ClearOrderTable();
// Screen-aligned sprites in the current view's 640 x 480 virtual space.
void S3D_AddSprite(int x, int y, int bucket, int w, int h, int page, int u, int v, int tw, int th, int flags);
void S3D_AddSpriteGouraud(int x, int y, int bucket, int w, int h, int page, int u, int v, int tw, int th,
                          int flags, int32_t R, int32_t G, int32_t B);
void S3D_DrawSpriteNow(int x, int y, int w, int h, int page, int u, int v, int tw, int th, int flags);
void S3D_DrawWallpaper();

// The 3D device's page batches: every D3D_ drawer appends through these.
// Flushes the page first when the batch is too full for a quad (triangle), appends the indices and
// returns the 4 (3) vertices to fill; null for a page outside the batch table.
plat::TLVertex* D3D_AppendQuad(int page);
plat::TLVertex* D3D_AppendTriangle(int page);
// Fills an upright screen rectangle's four corners (clockwise from the top left) at one depth and
// colour, texture u0..u1 across and v0..v1 down.
void D3D_FillRect(plat::TLVertex* out, float x0, float y0, float x1, float y1, float sz, float rhw,
                  uint32_t colour, float u0, float v0, float u1, float v1);
// The distance fade: alpha up to depth 0.7, falling to 0 at 0.9, 0 beyond.
uint32_t D3D_FadeAlpha(float sz, int alpha);
// An ARGB colour from 8.13 light levels, with the lightning flash added and each channel clamped.
uint32_t D3D_LitColour(uint32_t alpha, int32_t R, int32_t G, int32_t B);
void D3D_AddQuad(const ScenePolygon* polygon, const SceneVertex* a, const SceneVertex* b,
                 const SceneVertex* c, const SceneVertex* d, int alpha);
void D3D_AddTriangle(const ScenePolygon* polygon, const SceneVertex* a, const SceneVertex* b,
                     const SceneVertex* c, int alpha);
int D3D_AddSprite(int x, int y, float z, int w, int h, int page, int u, int v, int tw, int th,
                  uint32_t colour);
void D3D_AddFlatQuad(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, float z);
void D3D_DrawWallpaper();

// Transitions and dividers of the 3D device.
void D3D_DrawIrisWipe();
// A 3D device frame's opening: the texture pages brought up to date, the whole back buffer
// cleared, the main viewport set and, while the screen is faded, the iris wipe drawn.
void D3D_OpenFrame();
void D3D_DrawViewDividers();

// The drawers of the scene, each at its fixed place in BuildScene and S3D_RenderFrame.
void S3D_DrawRacers(int count);
void D3D_DrawRacers(int count);
void S3D_DrawTrack();
void D3D_DrawTrack();
void D3D_DrawSky(const SkyView* view);
void D3D_DrawSea(const SkyView* view);
void D3D_DrawPlayfield(const PlayfieldQuad* quad, const PlayfieldVertex* third,
                       const ViewCameraRecord* camera);
void S3D_DrawItems();
void D3D_DrawItems();
void S3D_DrawPickupEffects();
void D3D_DrawPickupEffects();
void S3D_DrawRacerParticles();
void D3D_DrawRacerParticles();
void S3D_DrawObjectShadows();
void D3D_DrawObjectShadows();
void S3D_DrawGroundDecals();
void D3D_DrawGroundDecals();
void S3D_DrawWeatherPass(int view);
void D3D_DrawWeatherPass(int view);
void S3D_DrawFootprints();
void D3D_DrawFootprints();
void S3D_DrawParticles();
void D3D_DrawParticles();
// The playback emblem: position in world units, three angles, emblem row and bucket bias.
void S3D_DrawEmblemModel(int x, int y, int z, int angleX, int angleY, int angleZ, int row, int bias);
void D3D_DrawEmblemModel(int x, int y, int z, int angleX, int angleY, int angleZ, int row, int bias);
void S3D_DrawWarning(Player* racer);
void S3D_DrawHUD(Player* racer);
void D3D_DrawHUD(int view);
void S3D_DrawOverlay();
void D3D_DrawOverlay();

// Course pictures, tables and effects.
void SetEmblemColours(int faceRed, int faceGreen, int faceBlue, int sideRed, int sideGreen, int sideBlue);
void D3D_InitUVTable();
void MakePlayfieldUVTable();
void InitParticles();
void UpdateParticles();
void InitWeather();
void UpdateWeather();
void AgeWeatherDecals();
void SpawnWeatherDecal(int view);

// --- Course, sky, sea, ground and racer drawing ---------------------------------------------------

// The software course: S3D_SubdivideQuad splits a near quad into four and returns the next free
// record after those it wrote.
DrawListPrim* S3D_SubdivideQuad(const ScenePolygon* polygon, const SceneVertex* a, const SceneVertex* b,
                                const SceneVertex* c, const SceneVertex* d, DrawListPrim* cursor);
// The Direct3D sky and sea of the one-page texture layout.
void D3D_DrawSkyOnePage(const SkyView* view);
void D3D_DrawSeaOnePage(const SkyView* view);
// One racer's character model in the current view.
void S3D_DrawCharacter(Player* racer);
void D3D_DrawCharacter(Player* racer);

// Drawers the course and racer passes call: rings (world units), prize tag, shield sprite, warp
// trail (by racer index), character icon, shadow and the network name labels.
void S3D_DrawRing(int32_t x, int32_t y, int32_t z);
void D3D_DrawRing(int32_t x, int32_t y, int32_t z);
void S3D_DrawRacerTag(Player* racer, int32_t offset, int32_t prize);
void D3D_DrawRacerTag(Player* racer, int32_t offset, int32_t prize);
void S3D_DrawRacerEffectSprite(Player* racer, int32_t height, int32_t shield, int32_t size);
void D3D_DrawRacerEffectSprite(Player* racer, int32_t height, int32_t shield, int32_t size);
void S3D_DrawSpeedTrail(int racer);
void D3D_DrawSpeedTrail(int racer);
void S3D_DrawRacerIcon(Player* racer, int32_t height, int32_t type);
void D3D_DrawRacerIcon(Player* racer, int32_t height, int32_t type);
void S3D_DrawRacerShadow(Player* racer);
void D3D_DrawRacerShadow(Player* racer);
void S3D_DrawPlayerNames();
void D3D_DrawPlayerNames();
