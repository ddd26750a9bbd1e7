// The sky panorama of the current course.
#pragma once

// Software back end: loads the panorama again at the size of the current view.
void ReloadParallax();
