// The Direct3D page batches: drawing one page's batch and the bracket around a scene.
#pragma once

// Draws page i's batch (when it holds anything) with the page's material and texture, then empties
// it. Returns 1.
int D3D_FlushTPage(int i);
// Starts a scene: hands the clip status to the device and sets the render states every frame uses.
// Neither draws nor empties a batch. Returns 1.
int D3D_BeginFrame();
// Flushes pages 0..51 in order, reads the clip status back and ends the scene. Returns 1.
int D3D_EndFrame();
