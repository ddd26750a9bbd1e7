// The whole-screen passes and the screen fade.
#pragma once

// Advances the screen fade one step while FadeState is not 0.
void StepFade();
