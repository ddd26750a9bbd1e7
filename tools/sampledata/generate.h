// The whole sample data tree: every writer is called from here, so the program and the tests
// write the same files.
#pragma once
#include "tools/sampledata/tree.h"

namespace sampledata {

// Writes every file and folder of the tree that the tree's filter wants.
void WriteSampleTree(SampleTree& tree);

} // namespace sampledata
