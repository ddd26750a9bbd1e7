// A recorder of notable calls, for tests: start-up and shutdown steps, window, registry, file and
// process calls append their names while recording is on. Off by default, so it costs nothing in
// a normal run. ZARVOR_CALL_LOG=FILE records a whole run into FILE, one call a line, as it goes:
// the calls of a long run are not held in memory.
#pragma once
#include <string>
#include <vector>

namespace plat {

// Clears the log and starts recording.
void StartCallLog();
void StopCallLog();
bool CallLogOn();
// Appends "name" or "name(detail)" while recording.
void LogCall(const char* name, const char* detail = nullptr);
void LogCall(const char* name, long detail);
std::vector<std::string> CallLog();

// Starts recording into the file ZARVOR_CALL_LOG names, when it is set and can be created;
// CallLog() then stays empty. WriteCallLogFile writes out what is still buffered (at the exits).
void StartCallLogFromEnvironment();
void WriteCallLogFile();

} // namespace plat
