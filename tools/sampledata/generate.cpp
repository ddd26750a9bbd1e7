#include "tools/sampledata/generate.h"

#include "tools/sampledata/character.h"
#include "tools/sampledata/course_build.h"
#include "tools/sampledata/demos.h"
#include "tools/sampledata/ground.h"
#include "tools/sampledata/names.h"
#include "tools/sampledata/pictures.h"
#include "tools/sampledata/scene.h"
#include "tools/sampledata/sky.h"
#include "tools/sampledata/sounds.h"

namespace sampledata {
namespace {

// Folders the game writes into but does not create: save slots and ghosts.
void WriteEmptyFolders(SampleTree& tree) {
    tree.Folder("save");
    for (const char* direction : {"normal", "reverse"})
        for (const CourseNames& course : kCourses)
            tree.Folder(std::string("ghost\\") + direction + "\\" + course.folder);
}

} // namespace

void WriteSampleTree(SampleTree& tree) {
    WritePages(tree);
    WriteOverlays(tree);
    WriteFullScreenPictures(tree);
    WriteSkies(tree);
    WriteGround(tree);
    WriteSounds(tree);
    WriteCdTracks(tree);
    WriteDemos(tree);
    if (!WriteCourses(tree)) tree.Fail("courses", "the course files failed their self-checks");
    WriteScenes(tree);
    if (!WriteCharacters(tree)) tree.Fail("bin\\objects", "the characters failed their self-checks");
    WriteEmptyFolders(tree);
}

} // namespace sampledata
