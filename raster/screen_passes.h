// Whole-screen passes of the software frame routines, the screen fade and the iris wipe.
#pragma once

void ClearSoftwareScreen();
void ClearSplitScreenBorders();
void ClearSplitScreenBorders8();
void ClearWindowArea();
void ClearViewportArea();
void S3D_DrawIrisWipe();
void StepFade();
void FadePalette8();
