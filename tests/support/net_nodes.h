// Session nodes for tests: several in one process on the loopback, a shared test clock, and small
// helpers that wait (bounded, in real time) for what the nodes' own threads deliver.
#pragma once
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/os/netsession.h"

namespace nettest {

struct TestClock {
    std::atomic<uint32_t> ms{100000};
    plat::NetClock Fn() {
        return [this] { return ms.load(); };
    }
    void Advance(uint32_t d) { ms += d; }
};

struct Received {
    plat::PlayerId from = 0, to = 0;
    std::vector<uint8_t> bytes;
    uint32_t Word(size_t at) const {
        uint32_t v = 0;
        if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
        return v;
    }
    bool IsSystem(uint32_t type, plat::PlayerId player) const {
        uint32_t t = 0;
        plat::PlayerId p = 0;
        return from == 0 &&
               plat::ReadSystemMessage(bytes.data(), static_cast<uint32_t>(bytes.size()), &t, &p) &&
               t == type && p == player;
    }
};

inline const plat::NetGuid& TestApp() {
    static const plat::NetGuid app = [] {
        plat::NetGuid g;
        for (int i = 0; i < 16; ++i) g.bytes[i] = static_cast<uint8_t>(0xA0 + i);
        return g;
    }();
    return app;
}

// How long a wait for the network may take before it fails: the bound only ends a run that would
// hang, and a machine loaded with sanitized builds and parallel passes may need seconds for what is
// otherwise a matter of milliseconds.
constexpr int WAIT_BOUND_MS = 30000;

// Polls until pred holds or the time (real) runs out.
inline bool WaitUntil(const std::function<bool()>& pred, int ms = WAIT_BOUND_MS) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::vector<uint8_t> TcpAddress(const char* inet = "") {
    plat::NetAddressBuilder b;
    plat::NetAddressElement e[2];
    e[0] = {plat::NETADDR_SERVICEPROVIDER, plat::NETSP_TCPIP.bytes, 16};
    e[1] = {plat::NETADDR_INET, inet, static_cast<uint32_t>(std::strlen(inet) + 1)};
    uint32_t size = 0;
    b.CreateCompoundAddress(e, 2, nullptr, &size);
    std::vector<uint8_t> out(size);
    b.CreateCompoundAddress(e, 2, out.data(), &size);
    return out;
}

struct Node {
    std::unique_ptr<plat::NetSession> session;
    plat::EventHandle event = nullptr;
    plat::PlayerId id = 0;
    std::vector<Received> inbox;

    Node(TestClock* clock, int port) {
        plat::NetSessionOptions o;
        o.address = "127.0.0.1";
        o.port = port;
        if (clock) o.clock = clock->Fn();
        session = std::make_unique<plat::NetSession>(o);
        event = plat::CreateEvent(false, false, nullptr);
        std::vector<uint8_t> a = TcpAddress();
        session->InitializeConnection(a.data(), static_cast<uint32_t>(a.size()), 0);
    }
    ~Node() {
        session.reset();
        plat::CloseEvent(event);
    }

    // Hosts a session on a free port and creates the server player; returns the port.
    uint16_t Host(const char* name = "Game", uint32_t maxPlayers = 4, const plat::NetGuid& app = TestApp()) {
        plat::NetSessionDesc d;
        d.application = app;
        d.maxPlayers = maxPlayers;
        std::strncpy(d.name, name, sizeof d.name - 1);
        if (session->Open(&d, plat::NET_OPEN_CREATE) != plat::NET_OK) return 0;
        const uint8_t data[4] = {1, 2, 3, 4};
        if (session->CreatePlayer(&id, "Host", event, data, 4, plat::NET_PLAYER_SERVER) != plat::NET_OK)
            return 0;
        return session->BoundPort();
    }

    // Finds the first session of the application (searching again while the search still connects)
    // and its instance.
    int32_t Find(plat::NetSessionDesc* out, int attempts = 1000, const plat::NetGuid& app = TestApp()) {
        int32_t r = plat::NET_ERR_CONNECTING;
        for (int i = 0; i < attempts; ++i) {
            struct Ctx {
                plat::NetSessionDesc first;
                bool any = false;
            } ctx;
            r = session->EnumSessions(
                app, 0, plat::NET_ENUM_AVAILABLE | plat::NET_ENUM_RETURNSTATUS,
                [](const plat::NetSessionDesc* d, uint32_t, void* c) {
                    auto* x = static_cast<Ctx*>(c);
                    if (d && !x->any) x->first = *d, x->any = true;
                    return true;
                },
                &ctx);
            if (r == plat::NET_OK && ctx.any) {
                *out = ctx.first;
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return r;
    }

    int32_t Join(const char* shortName = "Player") {
        plat::NetSessionDesc d;
        int32_t r = Find(&d);
        if (r != plat::NET_OK) return r;
        r = session->Open(&d, plat::NET_OPEN_JOIN);
        if (r != plat::NET_OK) return r;
        const uint8_t data[4] = {9, 9, 9, 9};
        return session->CreatePlayer(&id, shortName, event, data, 4, 0);
    }

    // Moves every queued message into the inbox.
    void Drain() {
        for (;;) {
            uint8_t buf[plat::NET_MAX_MESSAGE];
            uint32_t size = sizeof buf;
            Received m;
            if (session->Receive(&m.from, &m.to, plat::NET_RECEIVE_ALL, buf, &size) != plat::NET_OK) return;
            m.bytes.assign(buf, buf + size);
            inbox.push_back(std::move(m));
        }
    }

    bool Has(const std::function<bool(const Received&)>& pred) const {
        for (const Received& m : inbox)
            if (pred(m)) return true;
        return false;
    }
    bool WaitFor(const std::function<bool(const Received&)>& pred, int ms = WAIT_BOUND_MS) {
        return WaitUntil(
            [&] {
                Drain();
                return Has(pred);
            },
            ms);
    }
    bool WaitSystem(uint32_t type, plat::PlayerId player, int ms = WAIT_BOUND_MS) {
        return WaitFor([&](const Received& m) { return m.IsSystem(type, player); }, ms);
    }
    bool WaitTag(uint32_t tag, int ms = WAIT_BOUND_MS) {
        return WaitFor([&](const Received& m) { return m.from != 0 && m.Word(0) == tag; }, ms);
    }

    std::vector<plat::PlayerId> Players() {
        std::vector<plat::PlayerId> ids;
        session->EnumPlayers(
            nullptr,
            [](plat::PlayerId pid, const char*, uint32_t, void* c) {
                static_cast<std::vector<plat::PlayerId>*>(c)->push_back(pid);
                return true;
            },
            &ids, 0);
        return ids;
    }
};

} // namespace nettest
