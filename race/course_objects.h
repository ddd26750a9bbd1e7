// Course objects: items, triggers, warps, capsules and scenery.
#pragma once

// Sets up the course's objects for a race.
void SetupCourseObjects();
