// Writes the sample data tree the game runs on, deterministically, into the folder given by --out.
// It also writes sampledata.manifest there: the top-level entries of the tree, one per line, which
// the test harness links into each run's program folder.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Tree {
    fs::path root;
    std::set<std::string> topLevel;

    bool Folder(const std::string& rel) {
        std::error_code ec;
        fs::create_directories(root / rel, ec);
        topLevel.insert(rel.substr(0, rel.find('/')));
        return !ec;
    }
};

int Usage() {
    std::fprintf(stderr, "usage: sampledata --out FOLDER\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Tree tree;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
            tree.root = argv[++i];
        else
            return Usage();
    }
    if (tree.root.empty()) return Usage();

    // Folders the game writes into.
    bool ok = tree.Folder("save") && tree.Folder("ghost/normal") && tree.Folder("ghost/reverse");

    std::ofstream manifest(tree.root / "sampledata.manifest", std::ios::trunc);
    for (const std::string& entry : tree.topLevel) manifest << entry << "\n";
    manifest.close();
    if (!ok || !manifest) {
        std::fprintf(stderr, "sampledata: could not write the tree under %s\n", tree.root.c_str());
        return 1;
    }
    return 0;
}
