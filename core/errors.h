// Error texts, the last-error text, the error box and the pause of presentation around it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The constant text of a system, display, 3D device, component or decompression result code;
// "Unrecognized error value." for a code without one. Never fails, never allocates.
const char* D3DAppErrorText(int32_t code);
// Logs a failed display or device call as "call - text of its result".
void LogFailedCall(const char* call, int32_t result);
// Tells whoever runs the game that a file it writes could not be written:
// "cannot write WHAT to PATH (WHY); CONSEQUENCE", with PATH the file's place on this system.
void ReportWriteFailure(const char* what, const char* gamePath, const std::string& why,
                        const char* consequence);
// Tells whoever runs the game that a file it reads is there but was refused, or was read only in
// part: "cannot read WHAT from PATH (WHY); CONSEQUENCE". A file that is not there is not said.
void ReportReadRefusal(const char* what, const char* gamePath, const std::string& why,
                       const char* consequence);
// The reason for a file shorter than its reader needs: "empty file", or "short file: GOT of NEEDED
// bytes".
std::string ShortFileReason(size_t got, size_t needed);

// Formats into the last-error text (cut so that it and its "\r\n" fit 255 characters), appends
// "\r\n" and logs it.
void SetLastErrorText(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* GetLastErrorText();

// Formats a text (cut to fit 1023 characters with its "\r\n"), appends "\r\n" and shows it in a
// message box captioned "ZarvoR" with presentation suspended; returns 1 once it is closed.
int ErrorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows the last-error text as it stands in an error box.
void ReportLastError();
// Suspends presentation while a message box is up (1) and resumes it (0); returns 1.
int PauseRendering(int flag);
int SetPaused(int flag);
