// The race set-up of the course objects: the course's own scenery, then which items are shown.
#pragma once

// Sets up the course's objects for a race.
void SetupCourseObjects();
// Shows and hides the items for the mode, places the balloons and lays the items' shadows.
void PlaceCourseItems();
