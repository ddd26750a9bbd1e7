// The texture page manager.
#pragma once

void ResetTPages();
void FreeTPageBuffers();
