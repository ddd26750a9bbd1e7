// In-process runs of the program: a fresh headless platform in a folder of its own, the call log
// on, and the process exit turned into an exception the test catches.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace testing_support {

struct ProgramExited {
    int code;
};

struct ProgramOutcome {
    std::optional<int> returned; // WinMain returned this
    std::optional<int> exitCode; // the process would have ended with this
};

class ProgramTest : public HeadlessTest {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs WinMain from this test's folder until it returns or ends the process.
    ProgramOutcome RunWinMain();
    // Runs f, which is expected to end the process; returns the exit code, or nothing when f
    // returned.
    template <typename F> std::optional<int> ExitCodeOf(F&& f) {
        try {
            f();
        } catch (const ProgramExited& e) {
            return e.code;
        }
        return std::nullopt;
    }

    // The calls of the log that are among names, in order.
    static std::vector<std::string> LoggedAmong(const std::vector<std::string>& names);
    static bool Logged(const std::string& name);
    bool FileInFolder(const std::string& rel) const;

    // The autorun policy value in this folder's registry; -1 when there is none.
    long AutoRunValue() const;
    void SetAutoRunValue(uint32_t value);
};

} // namespace testing_support
