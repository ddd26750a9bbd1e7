#include "race/course_objects.h"

#include "platform/calllog.h"

void SetupCourseObjects() {
    // Not yet built: the course objects' race set-up.
    plat::LogCall("SetupCourseObjects");
}
