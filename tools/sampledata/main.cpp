// Writes the sample data tree the game runs on, deterministically, into the folder given by --out.
// --only PREFIX (repeatable) writes just the files under those game paths. It also writes
// sampledata.manifest there: the top-level entries of the tree, one per line, which the test
// harness links into each run's program folder.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tools/sampledata/generate.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: sampledata --out FOLDER [--only GAMEPATHPREFIX]...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string out;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
            out = argv[++i];
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only.push_back(argv[++i]);
        else
            return Usage();
    }
    if (out.empty()) return Usage();
    sampledata::SampleTree tree(out);
    tree.SetFilter(only);

    sampledata::WriteSampleTree(tree);

    std::ofstream manifest(tree.Root() / "sampledata.manifest", std::ios::trunc);
    for (const std::string& entry : tree.TopLevel()) manifest << entry << "\n";
    manifest.close();
    for (const std::string& error : tree.Errors()) std::fprintf(stderr, "sampledata: %s\n", error.c_str());
    if (tree.Failed() || !manifest) {
        std::fprintf(stderr, "sampledata: could not write the tree under %s\n", out.c_str());
        return 1;
    }
    return 0;
}
