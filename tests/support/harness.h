// Test harness: temporary folders, per-run program folders, running the built program, and a
// fixture that gives in-process tests a fresh headless platform in a folder of their own.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/os/headless/headless.h"
#include "platform/run_config.h"

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with everything in it on destruction
// unless kept (a failed test keeps what its programs wrote, for a look afterwards).
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
    void Keep() { keep_ = true; }

  private:
    std::string path_;
    bool keep_ = false;
};

std::string BuildDir();
std::string SourceDir();

// Links the built executable and every entry of the sample data tree into folder.
void LinkProgramInto(const std::string& folder);

// The words that start one of the build's own programs as a child process: the program alone, or,
// where ZARVOR_TEST_EMULATOR names an emulator command (qemu-user running a cross-built test program
// on a machine that has no binfmt entry for the build's processor), that command's words before it.
std::vector<std::string> ChildCommand(const std::string& exe);
// The same as one line for the shell, every word quoted.
std::string ChildShellCommand(const std::string& exe);

struct RunResult {
    int exitCode = -1;  // -1 when it did not exit normally (signal or time-out)
    std::string output; // standard output and error together
};

// Runs folder/zarvor with the given extra environment (and no display unless given one).
RunResult RunProgram(const std::string& folder, const std::map<std::string, std::string>& env,
                     int timeoutSeconds = 120);

// The same, started in the background: the caller may watch it or kill it, and must wait for it.
struct RunningProgram {
    int pid = -1;
    std::string outPath;
};
RunningProgram StartProgram(const std::string& folder, const std::map<std::string, std::string>& env,
                            int timeoutSeconds = 120);
RunResult WaitProgram(RunningProgram& run);

// Every regular file below folder, as paths relative to it, sorted; links are listed as well.
std::vector<std::string> ListFiles(const std::string& folder);

void WriteBytes(const std::string& hostPath, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& hostPath);

// Run settings for one scope, as the environment would have given them; the earlier ones come back
// at the end of the scope.
class ScopedRunConfig {
  public:
    template <typename Change> explicit ScopedRunConfig(Change change) : saved_(plat::Config()) {
        plat::RunConfig c = saved_;
        change(c);
        plat::SetConfig(c);
    }
    ~ScopedRunConfig() { plat::SetConfig(saved_); }
    ScopedRunConfig(const ScopedRunConfig&) = delete;
    ScopedRunConfig& operator=(const ScopedRunConfig&) = delete;

  private:
    plat::RunConfig saved_;
};

// In-process tests: a fresh headless backend and an empty program folder of their own.
class HeadlessTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    plat::headless::HeadlessBackend& Backend();
    std::string HostPath(const std::string& rel) const { return folder_ / rel; }

    TempFolder folder_;
};

} // namespace testing_support
