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
