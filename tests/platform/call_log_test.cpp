// The call log of a whole run goes to its file as the run goes, so that a long run does not hold
// every line in memory until it ends.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/calllog.h"
#include "platform/run_config.h"
#include "tests/support/harness.h"

namespace {

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace

class CallLogFile : public testing_support::HeadlessTest {};

TEST_F(CallLogFile, LinesReachTheFileAsTheyAreLoggedAndNoneStayInMemory) {
    const std::string path = HostPath("calls.txt");
    testing_support::ScopedRunConfig run([&](plat::RunConfig& c) { c.callLogFile = path; });
    plat::StartCallLogFromEnvironment();
    plat::LogCall("SaveSlot");
    plat::LogCall("OpenFile", "save\\r01.sav wb");
    EXPECT_TRUE(plat::CallLog().empty());
    // What the buffer held is in the file at the flush an exit makes, and logging goes on after it.
    plat::WriteCallLogFile();
    EXPECT_EQ(Lines(path), (std::vector<std::string>{"SaveSlot", "OpenFile(save\\r01.sav wb)"}));
    plat::LogCall("ExitProcess", 0L);
    plat::StopCallLog();
    EXPECT_EQ(Lines(path).back(), "ExitProcess(0)");

    // A recording in memory, as tests start it, leaves the file alone.
    plat::StartCallLog();
    plat::LogCall("ShutDown");
    plat::StopCallLog();
    EXPECT_EQ(plat::CallLog(), std::vector<std::string>{"ShutDown"});
    EXPECT_EQ(Lines(path).size(), 3u);
}

TEST_F(CallLogFile, AFileThatCannotBeCreatedRecordsNothing) {
    testing_support::ScopedRunConfig run(
        [&](plat::RunConfig& c) { c.callLogFile = HostPath("no/such/calls.txt"); });
    plat::StopCallLog();
    plat::StartCallLogFromEnvironment();
    EXPECT_FALSE(plat::CallLogOn());
}
