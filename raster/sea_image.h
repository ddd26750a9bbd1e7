// The software sea picture made from the sky panorama, and its per-row depth scales.
#pragma once

// Builds the sea picture from the loaded panorama; 8-bit screens take the palette variant.
void S3D_MakeSeaImage();
void S3D_MakeSeaImage8();
void S3D_MakeSeaDepthTable();
