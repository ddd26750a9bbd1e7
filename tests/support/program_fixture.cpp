/*
 * Runs the whole program inside the test process and reports how it ended. A hook turns a process
 * exit into a C++ exception, which unwinds out of WinMain to the catch in the runner. The call log
 * started at set-up shows afterwards which platform calls were made, and the remaining helpers
 * look at the test folder and the registry.
 */
#include "tests/support/program_fixture.h"

#include <algorithm>
#include <filesystem>

#include "platform/calllog.h"
#include "platform/os/files.h"
#include "platform/os/registry.h"
#include "shell/winmain.h"

namespace testing_support {
namespace {

constexpr const char* kPolicyKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";

void ThrowExit(int code) {
    // Throwing keeps control from returning to the code that asked to exit, as a real exit would.
    throw ProgramExited{code};
}

} // namespace

void ProgramTest::SetUp() {
    HeadlessTest::SetUp();
    plat::SetExitHook(&ThrowExit);
    plat::StartCallLog();
}

void ProgramTest::TearDown() {
    plat::StopCallLog();
    plat::SetExitHook(nullptr);
    plat::SetExecutablePath(nullptr);
    HeadlessTest::TearDown();
}

ProgramOutcome ProgramTest::RunWinMain() {
    // The program makes its executable's folder the working folder: this test's folder.
    plat::SetExecutablePath(HostPath("zarvor").c_str());
    // The program ends at once without a data tree; a test that did not link one runs on empty
    // data folders.
    for (const char* folder : {"general", "bin"}) std::filesystem::create_directories(HostPath(folder));
    // Just one member gets filled: returned after a normal return, exitCode after an exit. Other
    // exceptions pass through to the test framework.
    ProgramOutcome outcome;
    try {
        outcome.returned = WinMain(nullptr, nullptr, "", 1);
    } catch (const ProgramExited& e) {
        outcome.exitCode = e.code;
    }
    return outcome;
}

std::vector<std::string> ProgramTest::LoggedAmong(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    // Walking the log, not the names, keeps call order and repeats: a log of A, B, A filtered by A
    // gives A, A.
    for (const std::string& e : plat::CallLog())
        if (std::find(names.begin(), names.end(), e) != names.end()) out.push_back(e);
    return out;
}

bool ProgramTest::Logged(const std::string& name) {
    // One local copy supplies both begin and end, so the iterators belong to the same container.
    std::vector<std::string> log = plat::CallLog();
    return std::find(log.begin(), log.end(), name) != log.end();
}

bool ProgramTest::FileInFolder(const std::string& rel) const {
    return std::filesystem::exists(HostPath(rel));
}

long ProgramTest::AutoRunValue() const {
    plat::RegKey key;
    if (plat::RegOpenKeyEx(plat::HKEY_CURRENT_USER, kPolicyKey, 0, plat::KEY_ALL_ACCESS, &key) !=
        plat::REG_OK)
        return -1;
    // The zeroed buffer makes bytes the query does not write count as zero.
    uint8_t v[4] = {};
    uint32_t size = sizeof v;
    long r = plat::RegQueryValueEx(key, "NoDriveTypeAutoRun", nullptr, v, &size);
    plat::RegCloseKey(key);
    if (r != plat::REG_OK) return -1;
    // The lowest byte comes first: 91 00 00 00 in hex reads as 145. The top byte is widened to
    // unsigned before the shift, since shifting it into an int's sign bit could overflow.
    return static_cast<long>(v[0] | v[1] << 8 | v[2] << 16 | uint32_t(v[3]) << 24);
}

void ProgramTest::SetAutoRunValue(uint32_t value) {
    plat::RegKey key;
    ASSERT_EQ(plat::RegCreateKey(plat::HKEY_CURRENT_USER, kPolicyKey, &key), plat::REG_OK);
    // Splits the value lowest byte first, the order AutoRunValue reads: 0x12345678 is stored as 78
    // 56 34 12.
    const uint8_t v[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    plat::RegSetValueEx(key, "NoDriveTypeAutoRun", plat::REG_BINARY, v, 4);
    plat::RegFlushKey(key);
    plat::RegCloseKey(key);
}

} // namespace testing_support
