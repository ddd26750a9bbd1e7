/*
 * Gives tests folders of their own and runs the built program inside them as a child process.
 * LinkProgramInto prepares a folder, StartProgram forks and redirects the child's output to a file
 * beside that folder, and WaitProgram reaps the child, reads the file and deletes it. For tests
 * that stay in the process, HeadlessTest installs a new headless backend and points the program
 * folder at a temporary one.
 */
#include "tests/support/harness.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/os/files.h"

namespace fs = std::filesystem;

namespace testing_support {

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "zarvor-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer.
    char* made = mkdtemp(pattern.data());
    if (!made) throw std::runtime_error("mkdtemp failed");
    path_ = made;
}

TempFolder::~TempFolder() {
    if (keep_) return;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string BuildDir() {
    return ZARVOR_BUILD_DIR;
}
std::string SourceDir() {
    return ZARVOR_SOURCE_DIR;
}

void LinkProgramInto(const std::string& folder) {
    fs::create_symlink(fs::path(BuildDir()) / "zarvor", fs::path(folder) / "zarvor");
    std::ifstream manifest(fs::path(BuildDir()) / "sampledata.manifest");
    std::string entry;
    while (std::getline(manifest, entry)) {
        if (entry.empty()) continue;
        fs::path target = fs::path(BuildDir()) / entry;
        // Folders the game writes into are copied empty rather than linked, so a run writes only
        // into its own folder.
        if (entry == "save" || entry == "ghost") {
            // Recreates only the subfolders and skips the files. Paths are taken relative to the
            // build folder, so save/a there becomes save/a in the run's folder.
            for (auto& e : fs::recursive_directory_iterator(target))
                if (e.is_directory())
                    fs::create_directories(fs::path(folder) / fs::relative(e.path(), BuildDir()));
            fs::create_directories(fs::path(folder) / entry);
        } else if (entry == "bin") {
            // The demo files are rewritten after a race, and a save goes through a link to the file
            // it names: they are copied into a folder of the run's own, so a written demo replaces
            // the copy, not the sample file.
            fs::create_directories(fs::path(folder) / entry);
            for (auto& e : fs::directory_iterator(target)) {
                fs::path here = fs::path(folder) / entry / e.path().filename();
                if (e.path().filename() != "demos") {
                    fs::create_symlink(e.path(), here);
                    continue;
                }
                fs::create_directories(here);
                for (auto& d : fs::directory_iterator(e.path()))
                    fs::copy_file(d.path(), here / d.path().filename());
            }
        } else {
            fs::create_symlink(target, fs::path(folder) / entry);
        }
    }
}

std::vector<std::string> ChildCommand(const std::string& exe) {
    std::vector<std::string> words;
    if (const char* emulator = std::getenv("ZARVOR_TEST_EMULATOR")) {
        // The emulator setting is split at white space, while the program's path is added whole
        // and may contain spaces.
        std::istringstream in(emulator);
        for (std::string w; in >> w;) words.push_back(w);
    }
    words.push_back(exe);
    return words;
}

std::string ChildShellCommand(const std::string& exe) {
    std::string line;
    for (const std::string& w : ChildCommand(exe)) {
        if (!line.empty()) line += ' ';
        line += '\'';
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and reopens them: it's becomes 'it'\''s'.
        for (char c : w) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

RunningProgram StartProgram(const std::string& folder, const std::map<std::string, std::string>& env,
                            int timeoutSeconds) {
    RunningProgram run;
    // The output file lies next to the run folder, not in it, so it does not show up when a test
    // lists the folder's files.
    run.outPath = folder + "/../" + fs::path(folder).filename().string() + ".out";
    const std::vector<std::string> command = ChildCommand(folder + "/zarvor");
    std::vector<char*> argv;
    // The pointers refer to the strings in command, which must stay unchanged until the exec.
    for (const std::string& w : command) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // The program ends with its test: a test killed by its time-out leaves no program behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id reveals that case.
        if (getppid() != parent) _exit(127);
        int fd = open(run.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // Settings inherited from the test's own environment are cleared first, then the caller's
        // are applied, so a variable given in env survives.
        for (const char* v : {"ZARVOR_PLATFORM", "ZARVOR_3D", "ZARVOR_FRAMES", "ZARVOR_INPUT", "ZARVOR_AUDIO",
                              "ZARVOR_MAX_FRAMES"})
            unsetenv(v);
        for (auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        // A pending alarm survives exec, so SIGALRM ends a program that overruns unless it handles
        // the signal. WaitProgram then reports -1.
        alarm(static_cast<unsigned>(timeoutSeconds));
        execvp(argv[0], argv.data());
        // Reached only when exec fails. _exit skips the exit handlers and buffers copied from the
        // test process.
        _exit(127);
    }
    run.pid = pid;
    return run;
}

RunResult WaitProgram(RunningProgram& run) {
    RunResult result;
    // Covers a failed fork and a run already waited for, since the pid is set to -1 below; the
    // result keeps its defaults.
    if (run.pid <= 0) return result;
    int status = 0;
    waitpid(run.pid, &status, 0);
    run.pid = -1;
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    std::ifstream in(run.outPath);
    result.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::error_code ec;
    fs::remove(run.outPath, ec);
    return result;
}

RunResult RunProgram(const std::string& folder, const std::map<std::string, std::string>& env,
                     int timeoutSeconds) {
    RunningProgram run = StartProgram(folder, env, timeoutSeconds);
    return WaitProgram(run);
}

std::vector<std::string> ListFiles(const std::string& folder) {
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        // Tested before is_regular_file, which follows links; a link is listed as itself, whatever
        // it points to.
        if (it->is_symlink()) {
            files.push_back(fs::relative(it->path(), folder).string());
            it.disable_recursion_pending();
        } else if (it->is_regular_file()) {
            files.push_back(fs::relative(it->path(), folder).string());
        }
    }
    // Directory iteration has no fixed order, so sorting makes lists comparable.
    std::sort(files.begin(), files.end());
    return files;
}

void WriteBytes(const std::string& hostPath, const std::vector<uint8_t>& bytes) {
    fs::create_directories(fs::path(hostPath).parent_path());
    std::ofstream out(hostPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadBytes(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void HeadlessTest::SetUp() {
    // The backend is installed before the program folder is set and the opened paths are cleared.
    // folder_ is a member, so it already exists here.
    plat::InstallBackend(plat::headless::CreateHeadlessBackend());
    plat::SetProgramFolder(folder_.Path());
    plat::ClearOpenedPaths();
}

void HeadlessTest::TearDown() {
    // Moves the program folder away from folder_, which is removed when the fixture is destroyed
    // after this call.
    plat::SetProgramFolder(".");
}

plat::headless::HeadlessBackend& HeadlessTest::Backend() {
    return *plat::headless::Headless();
}

} // namespace testing_support
