#include "scene/scene_state.h"

int32_t ScreenCentreX = 0, ScreenCentreY = 0;
int32_t MainViewLeft = 0, MainViewTop = 0, MainViewWidth = 0, MainViewHeight = 0;
int32_t SplitSideBySide = 1;
ViewportRecord Viewport[VIEWPORT_COUNT];

int32_t ViewClipLeft = 0, ViewClipTop = 0, ViewClipRight = 0, ViewClipBottom = 0;
int32_t ViewClipLeft10 = 0, ViewClipRight10 = 0, ViewClipLeft16 = 0, ViewClipRight16 = 0;
int32_t ViewWidth = 0, ViewHeight = 0;
int32_t ViewCentreX = 0, ViewCentreY = 0;
int32_t ViewFocal = 0, ViewScaleX = 0, ViewScaleY = 0;
int32_t ViewRowGap = 0, ViewRowGap2 = 0;

int32_t FarBucket = 1023;
DrawListPrim** OrderTableBase = nullptr;
DrawListPrim ImmediatePrim;

DrawListPrim* DrawList = nullptr;
int32_t DrawListCapacity = 0;
int32_t DrawListCount = 0;

uint8_t* Parallax2 = nullptr;
int32_t Parallax2Ready = 0;

int32_t FlashFrames = 0;
int32_t FlashRGB13[3];

EmblemModelEntry EmblemModel[EMBLEMMODEL_COUNT];

int32_t GroundDecalLife[GROUNDDECAL_COUNT];
int32_t GroundDecalFrame[GROUNDDECAL_COUNT];
int32_t GroundDecalLastFrame[GROUNDDECAL_COUNT];
int32_t GroundDecalView[GROUNDDECAL_COUNT];
int32_t DecalNext = 0;

int32_t MaxDrawDistance = 1023;
int32_t MinDrawDistance = 255;

int32_t ScreenScaleInt = 0;
int32_t MainViewRight = 0, MainViewBottom = 0;
int32_t MainViewScaleX = 0, MainViewScaleY = 0;
int32_t ViewClipLeft2 = 0;

DrawListPrim* OrderTable[ORDERTABLE_VIEWS * ORDERTABLE_BUCKETS];
int32_t ScreenBucket = 0;

int32_t FarZ = 8 * 1023;
float FarZFloat = 8.0f * 1023;
int32_t DistanceFadeSteps[DISTANCEFADE_STEPS];
float DistanceFadeScale[DISTANCEFADE_STEPS];

int32_t CameraX = 0, CameraY = 0, CameraZ = 0;
int32_t CameraIntX = 0, CameraIntY = 0, CameraIntZ = 0;
int32_t CameraPitch = 0, CameraYaw = 0;
int32_t CameraViewX = 0, CameraViewY = 0, CameraViewZ = 0;
float CameraFloatX = 0, CameraFloatY = 0, CameraFloatZ = 0;
float CameraFloatPitch = 0, CameraFloatYaw = 0, CameraFloatSpare = 0;
int32_t CameraRotation[16];
float CameraFloatRotation[16];
int32_t CurrentView = 0;

int32_t FlashRGB[3];
int32_t FlashFade[3];

float UVTable[UVTABLE_ENTRIES];
