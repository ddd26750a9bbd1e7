// Named kernel-style events and a worker thread, for the network message thread and its handshakes.
#pragma once
#include <cstdint>

namespace plat {

using EventHandle = struct EventObject*;
using ThreadHandle = struct ThreadObject*;

constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_ABANDONED = 0x80; // never reported: events have no owner that could die
constexpr uint32_t WAIT_TIMEOUT = 258;
constexpr uint32_t WAIT_FAILED = 0xFFFFFFFFu;
constexpr uint32_t INFINITE_WAIT = 0xFFFFFFFFu;
constexpr uint32_t STILL_ACTIVE = 259;

// A name already in use returns the existing event (its reset mode and state unchanged). Null name:
// an unnamed event.
EventHandle CreateEvent(bool manualReset, bool initialState, const char* name);
bool SetEvent(EventHandle event);
bool ResetEvent(EventHandle event);
// WAIT_OBJECT_0 when signalled (an auto-reset event is reset again), WAIT_TIMEOUT when the time ran
// out or the waiting thread was asked to stop.
uint32_t WaitForSingleObject(EventHandle event, uint32_t milliseconds);
bool CloseEvent(EventHandle event);

using ThreadProc = uint32_t (*)(void* arg);
ThreadHandle CreateThread(ThreadProc proc, void* arg);
// STILL_ACTIVE while the thread runs, then its return value.
bool GetExitCodeThread(ThreadHandle thread, uint32_t* code);
// Asks the thread to stop: its waits wake at once and ThreadStopRequested() turns true inside it.
void RequestThreadStop(ThreadHandle thread);
// Waits for the thread to end; false when it is still running after the time.
bool JoinThread(ThreadHandle thread, uint32_t milliseconds);
// Joins (if it ended) and frees the handle.
bool CloseThread(ThreadHandle thread);
bool ThreadStopRequested();

} // namespace plat
