// A recorder of notable calls, for tests: start-up and shutdown steps, window, registry, file and
// process calls append their names while recording is on. Off by default, so it costs nothing in
// a normal run. ZARVOR_CALL_LOG=FILE records a whole run and writes one call a line to FILE when
// the process ends.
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

// Starts recording when ZARVOR_CALL_LOG is set; WriteCallLogFile writes the log there.
void StartCallLogFromEnvironment();
void WriteCallLogFile();

} // namespace plat
