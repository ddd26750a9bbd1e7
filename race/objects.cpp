#include "race/objects.h"

#include "platform/calllog.h"

void UpdateCourseObjects() {
    // Not yet built: the course objects.
    plat::LogCall("UpdateCourseObjects");
}

void AnimateCourseObjects() {
    // Not yet built: the course object animation.
    plat::LogCall("AnimateCourseObjects");
}
