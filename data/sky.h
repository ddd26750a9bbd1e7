// The sky panorama for both back ends, the rainbow and the sky light.
#pragma once

void SetParallaxSize();
int S3D_LoadAndScaleParallax(const char* name, int w, int h);
int S3D_LoadAndScaleParallax8(const char* name, int w, int h);
void D3D_LoadAndScaleParallax(const char* name);
void D3D_LoadAndScaleParallaxHalf(const char* name);
// Adds the rainbow opposite the sun to the software panorama.
void BlendRainbow16();
// Adds the rainbow to 1664 x 128 RGB panorama texels.
void BlendRainbowRGB(unsigned char* rgb);
void SetParallaxLightSource();
void ReloadParallax();
// The course sky pickers: the picture matching Weather and LightVariant, then the sky light.
void S3D_PickIslandParallax();
void S3D_PickCityParallax();
void S3D_PickFactoryParallax();
void S3D_PickRuinParallax();
void D3D_PickIslandParallax();
void D3D_PickCityParallax();
void D3D_PickFactoryParallax();
void D3D_PickRuinParallax();
