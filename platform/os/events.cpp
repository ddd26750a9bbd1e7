/*
 * Provides Windows-style events and worker threads on top of the standard library. One Kernel
 * holds the mutex that guards event state and the name table, plus one condition that event
 * signals, stop requests and thread ends all notify, with each waiter rechecking its own
 * predicate. The thread-local tCurrent ties a worker to its ThreadObject, which is how a wait
 * inside it notices a stop request.
 */
#include "platform/os/events.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/calllog.h"

namespace plat {

struct EventObject {
    bool manual = false;
    bool signalled = false;
    // One reference for each CreateEvent that returned this object; each needs its own CloseEvent.
    int refs = 1;
    std::string name;
};

struct ThreadObject {
    std::thread worker;
    std::atomic<bool> running{true};
    std::atomic<bool> stop{false};
    uint32_t exitCode = STILL_ACTIVE;
};

namespace {

// One lock and condition for every event keeps stop requests simple: a stop wakes every wait.
struct Kernel {
    std::mutex lock;
    std::condition_variable changed;
    std::map<std::string, EventObject*> named;
};

Kernel& K() {
    // Platform bookkeeping, not game state. Never destroyed: a thread may still wait on an event
    // while the process ends, and destroying a condition with waiters would hang the exit.
    static Kernel* kernel = new Kernel;
    return *kernel;
}

thread_local ThreadObject* tCurrent = nullptr;

// False on threads not started by CreateThread, where tCurrent is null, so their waits end only by
// signal or time.
bool StopRequestedHere() {
    return tCurrent && tCurrent->stop.load();
}

} // namespace

EventHandle CreateEvent(bool manualReset, bool initialState, const char* name) {
    LogCall("CreateEvent", name);
    Kernel& k = K();
    std::lock_guard<std::mutex> g(k.lock);
    if (name && *name) {
        auto it = k.named.find(name);
        if (it != k.named.end()) {
            ++it->second->refs;
            return it->second;
        }
    }
    auto* e = new EventObject;
    e->manual = manualReset;
    e->signalled = initialState;
    if (name && *name) {
        e->name = name;
        k.named[name] = e;
    }
    return e;
}

bool SetEvent(EventHandle e) {
    if (!e) return false;
    Kernel& k = K();
    {
        std::lock_guard<std::mutex> g(k.lock);
        e->signalled = true;
    }
    // Waiters for different events share the condition, so waking just one could pick the wrong
    // thread. With an auto-reset event, the first waiter to get the lock clears the signal and the
    // others go back to sleep.
    k.changed.notify_all();
    return true;
}

bool ResetEvent(EventHandle e) {
    if (!e) return false;
    std::lock_guard<std::mutex> g(K().lock);
    e->signalled = false;
    return true;
}

uint32_t WaitForSingleObject(EventHandle e, uint32_t milliseconds) {
    if (!e) return WAIT_FAILED;
    Kernel& k = K();
    std::unique_lock<std::mutex> g(k.lock);
    auto ready = [e] { return e->signalled || StopRequestedHere(); };
    if (milliseconds == INFINITE_WAIT)
        k.changed.wait(g, ready);
    else
        k.changed.wait_for(g, std::chrono::milliseconds(milliseconds), ready);
    // A signal wins over a stop request. A stop ends even an infinite wait with WAIT_TIMEOUT, and
    // since the flag is never cleared, later waits on unsignalled events return at once too; loops
    // in a worker need to check ThreadStopRequested.
    if (!e->signalled) return WAIT_TIMEOUT;
    if (!e->manual) e->signalled = false;
    return WAIT_OBJECT_0;
}

bool CloseEvent(EventHandle e) {
    if (!e) return false;
    Kernel& k = K();
    std::lock_guard<std::mutex> g(k.lock);
    if (--e->refs > 0) return true;
    // The name goes only with the last reference; after that, creating it again makes a fresh
    // event.
    if (!e->name.empty()) k.named.erase(e->name);
    delete e;
    return true;
}

ThreadHandle CreateThread(ThreadProc proc, void* arg) {
    auto* t = new ThreadObject;
    t->worker = std::thread([t, proc, arg] {
        tCurrent = t;
        uint32_t code = proc(arg);
        {
            std::lock_guard<std::mutex> g(K().lock);
            t->exitCode = code;
        }
        t->running = false;
        K().changed.notify_all();
    });
    return t;
}

bool GetExitCodeThread(ThreadHandle t, uint32_t* code) {
    if (!t || !code) return false;
    std::lock_guard<std::mutex> g(K().lock);
    *code = t->running ? STILL_ACTIVE : t->exitCode;
    return true;
}

void RequestThreadStop(ThreadHandle t) {
    if (!t) return;
    {
        std::lock_guard<std::mutex> g(K().lock);
        // Set under the lock so that a waiter between testing its predicate and falling asleep
        // cannot miss the notification.
        t->stop = true;
    }
    K().changed.notify_all();
}

bool JoinThread(ThreadHandle t, uint32_t milliseconds) {
    if (!t) return false;
    Kernel& k = K();
    {
        std::unique_lock<std::mutex> g(k.lock);
        auto done = [t] { return !t->running.load(); };
        if (milliseconds == INFINITE_WAIT)
            k.changed.wait(g, done);
        else if (!k.changed.wait_for(g, std::chrono::milliseconds(milliseconds), done))
            return false;
    }
    if (t->worker.joinable()) t->worker.join();
    return true;
}

bool CloseThread(ThreadHandle t) {
    if (!t) return false;
    if (t->running) {
        // Still running: let it finish on its own; the handle is given up.
        t->worker.detach();
        return true;
    }
    // The running flag drops shortly before the worker function returns, so the join waits out
    // that remainder before the object is freed; deleting a still joinable std::thread would
    // terminate the process.
    if (t->worker.joinable()) t->worker.join();
    delete t;
    return true;
}

bool ThreadStopRequested() {
    return StopRequestedHere();
}

} // namespace plat
