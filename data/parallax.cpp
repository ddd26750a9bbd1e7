#include "data/parallax.h"

#include "platform/calllog.h"

void ReloadParallax() {
    // Not yet built: rescaling the sky panorama and the sea image to the view.
    plat::LogCall("ReloadParallax");
}
