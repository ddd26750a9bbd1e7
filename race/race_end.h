// The end of a race: why it ends, the fade-out, the podium count and the fixed restart point of
// the random cursors.
#pragma once

// Once a race frame, first of the race steps (also on the podium).
void CheckRaceEnd();
