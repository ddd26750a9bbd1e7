// The progress record and its defaults.
#pragma once

// Writes every default of the progress record; the reserved words keep their values.
void ResetProgressRecord();
