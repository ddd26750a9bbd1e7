// Error texts, the last-error text and the error box.
#pragma once
#include <cstdint>

// The constant text of a system, display, 3D device, component or decompression result code;
// "Unrecognized error value." for a code without one. Never fails, never allocates.
const char* D3DAppErrorText(int32_t code);
// Logs a failed display or device call as "call - text of its result".
void LogFailedCall(const char* call, int32_t result);

// Formats into the last-error text (cut so that it and its "\r\n" fit 255 characters), appends
// "\r\n" and logs it.
void SetLastErrorText(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* GetLastErrorText();

// Formats a text (cut to fit 1023 characters with its "\r\n"), appends "\r\n" and shows it in a
// message box captioned "ZarvoR" with presentation suspended; returns 1 once it is closed.
int ErrorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows the last-error text as it stands in an error box.
void ReportLastError();

// The framework's way out after a failure it can't recover from; runs once.
void QuitApp();
// The texture pages and the CD, released when the framework gives up.
void ReleaseSceneResources();
