// Course objects: items, triggers, warps and capsules.
#pragma once

void UpdateCourseObjects();
void AnimateCourseObjects();
