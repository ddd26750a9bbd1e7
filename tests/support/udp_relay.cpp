/*
 * Relays UDP datagrams on the loopback address between one host and several joining machines, and
 * loses, cuts off or delays them on the way. One worker thread polls the sockets, decides the fate
 * of each datagram as it arrives, and sends it at once or queues it until it is due. The test's
 * thread steers the worker through atomics and reads the totals under a lock. A watch is called on
 * the worker thread, just before a relayed datagram goes out, so it sees nothing that was dropped;
 * the lockstep watch uses this to compare acknowledgements with the newest pad package.
 */
#include "tests/support/udp_relay.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <deque>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

#include "net/net_messages.h"
#include "platform/os/library_datagram.h"

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t MAX_DATAGRAM = 65536;
constexpr size_t MAX_CLIENTS = 8;  // joining machines one relay serves
constexpr size_t MAX_HELD = 65536; // datagrams held back at once; more are dropped
constexpr int IDLE_POLL_MS = 5;    // how soon the thread sees that it is to stop

// Port 0 lets the system choose, and getsockname then tells which port it took. The socket must
// not block, because the worker reads each one until it is empty.
int OpenLoopbackSocket(uint16_t port, uint16_t* bound) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        return -1;
    }
    if (bound) *bound = ntohs(a.sin_port);
    return fd;
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// Every place in a datagram where the four tag bytes of a message kind start, with room for the
// 16-bit field at offset.
template <typename F> void ForEachTagged(const uint8_t* d, size_t n, uint32_t tag, size_t offset, F&& f) {
    for (size_t i = 0; i + offset + 2 <= n; ++i) {
        // The first byte is the lowest: 01 02 03 04 reads as 0x04030201. Each byte position is
        // tried, since a message may start anywhere in the datagram.
        uint32_t t = d[i] | d[i + 1] << 8 | d[i + 2] << 16 | static_cast<uint32_t>(d[i + 3]) << 24;
        if (t == tag) f(static_cast<uint16_t>(d[i + offset] | d[i + offset + 1] << 8));
    }
}

// Whether a datagram of the transport library holds an acknowledgement (the session's own
// datagrams start with its mark).
bool CarriesLibraryAcknowledgement(const uint8_t* d, size_t n) {
    if (n >= 6 && std::memcmp(d, "ZNET", 4) == 0) return false;
    bool found = false;
    plat::ForEachLibraryCommand(d, n, [&](uint8_t command, size_t, size_t, size_t) {
        // Returning false asks the walk to end at the first acknowledgement; a further command
        // would overwrite the result.
        found = command == ENET_PROTOCOL_COMMAND_ACKNOWLEDGE;
        return !found;
    });
    return found;
}

} // namespace

struct UdpRelay::Impl {
    struct Client {
        sockaddr_in address{}; // the joining machine
        int upstream = -1;     // its own socket towards the host, so the host sees one peer each
    };
    struct Held {
        Clock::time_point due;
        int fd;
        sockaddr_in to;
        std::vector<uint8_t> bytes;
        RelayDirection direction;
    };

    RelayLink link;
    RelayWatch watch;
    int listen = -1;
    sockaddr_in host{};
    std::vector<Client> clients;
    mutable std::mutex clientsLock; // the worker adds clients; a test's forged sends read them
    std::deque<Held> held;
    // One generator per direction, so that traffic one way does not shift the losses of the other.
    std::mt19937 drop[2];
    std::atomic<uint32_t> jitterMs{0};
    std::atomic<uint32_t> delayMs{0}; // the link's delay, which a test may change
    std::mt19937 jitter;
    // When the newest held datagram is due; no later one is queued with an earlier time.
    Clock::time_point lastDue{};
    int taggedDropped = 0;
    bool lossy = false;
    int cutSeen = 0;
    bool cut = false;
    std::atomic<bool> dropAcks{false};
    std::atomic<int64_t> firstAckDrop{-1}, lastAckDrop{-1}; // ms on the steady clock
    std::atomic<bool> stop{false};
    mutable std::mutex countLock;
    Totals totals;
    std::thread worker;

    void Run();
    void Pass(RelayDirection d, int fd, const sockaddr_in& to, const uint8_t* data, size_t size);
    void SendDue(Clock::time_point now);
};

// Runs on the worker thread only, which is why the loss and cut state and the queue need no lock.
// The rules add up: each can condemn the datagram, none can reprieve it.
void UdpRelay::Impl::Pass(RelayDirection d, int fd, const sockaddr_in& to, const uint8_t* data, size_t size) {
    const int k = static_cast<int>(d);
    // Loss starts with the datagram that carries the tag, so that one can already be lost.
    if (!lossy && d == RelayDirection::FromHost)
        ForEachTagged(data, size, link.lossFromTag, 0, [&](uint16_t) { lossy = true; });
    // With 10 percent, draws 0 to 9 of 0 to 99 drop the datagram.
    bool dropIt = lossy && link.lossPercent > 0 && static_cast<int>(drop[k]() % 100) < link.lossPercent;
    // Tested before the cut is updated below, so the datagram that triggers the cut is not itself
    // cut off.
    if (cut && (d == RelayDirection::ToHost || link.cutBoth)) dropIt = true;
    // Counts tags, not datagrams: with cutAfter 2, one datagram holding two of them is enough.
    if (!cut && link.cutAfter > 0 && d == RelayDirection::FromHost)
        ForEachTagged(data, size, link.cutTag, 0, [&](uint16_t) { cut = ++cutSeen >= link.cutAfter; });
    if (d == RelayDirection::FromHost && dropAcks && CarriesLibraryAcknowledgement(data, size)) {
        const int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
        if (firstAckDrop < 0) firstAckDrop = now;
        lastAckDrop = now;
        dropIt = true;
    }
    if (d == RelayDirection::FromHost && link.dropTag && taggedDropped < link.dropTagCount) {
        bool tagged = false;
        ForEachTagged(data, size, link.dropTag, 0, [&](uint16_t) { tagged = true; });
        if (tagged) ++taggedDropped, dropIt = true;
    }
    {
        // Counted when the decision falls, so a delayed datagram is in the totals before it is
        // sent.
        std::lock_guard<std::mutex> g(countLock);
        ++(dropIt ? totals.dropped[k] : totals.passed[k]);
    }
    if (dropIt) return;
    const uint32_t jitterMax = jitterMs, delay = delayMs;
    if (delay == 0 && jitterMax == 0) {
        if (watch) watch(d, data, size);
        sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        return;
    }
    if (held.size() >= MAX_HELD) return;
    const uint32_t extra = jitterMax ? jitter() % (jitterMax + 1) : 0;
    // Jitter stretches the gaps but keeps the queue in order. With a delay of 50, a datagram
    // arriving at 0 with 20 extra is due at 70; one arriving at 10 with no extra would be due at
    // 60 and waits until 70 too.
    lastDue = std::max(lastDue, Clock::now() + std::chrono::milliseconds(delay + extra));
    held.push_back({lastDue, fd, to, std::vector<uint8_t>(data, data + size), d});
}

// The queue is sorted by due time, so the first entry not yet due ends the pass.
void UdpRelay::Impl::SendDue(Clock::time_point now) {
    while (!held.empty() && held.front().due <= now) {
        Held& h = held.front();
        if (watch) watch(h.direction, h.bytes.data(), h.bytes.size());
        sendto(h.fd, h.bytes.data(), h.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&h.to),
               sizeof h.to);
        held.pop_front();
    }
}

void UdpRelay::Impl::Run() {
    std::vector<uint8_t> buf(MAX_DATAGRAM);
    while (!stop) {
        // Rebuilt each round because clients join on the way. Entry 0 is the listening socket and
        // entry i belongs to client i - 1. Reading the clients here needs no lock, as only this
        // thread changes them.
        std::vector<pollfd> fds{{listen, POLLIN, 0}};
        for (const Client& c : clients) fds.push_back({c.upstream, POLLIN, 0});
        int wait = IDLE_POLL_MS;
        if (!held.empty()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(held.front().due - Clock::now())
                    .count();
            // 12 ms left waits 5, 3 ms left waits 3, and an overdue datagram does not wait at all.
            wait = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(left, IDLE_POLL_MS)));
        }
        poll(fds.data(), fds.size(), wait);
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            for (;;) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                const ssize_t n =
                    recvfrom(fds[i].fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (n < 0) break;
                if (i == 0) {
                    Client* c = nullptr;
                    for (Client& k : clients)
                        if (SameAddress(k.address, from)) c = &k;
                    // A new sender gets its own socket while there is room; datagrams from any
                    // further machine are ignored and not counted.
                    if (!c && clients.size() < MAX_CLIENTS) {
                        const int up = OpenLoopbackSocket(0, nullptr);
                        if (up >= 0) {
                            // Adding a client may move the whole vector, which a forged send could
                            // be walking through at that moment.
                            std::lock_guard<std::mutex> g(clientsLock);
                            c = &clients.emplace_back(Client{from, up});
                        }
                    }
                    if (c)
                        Pass(RelayDirection::ToHost, c->upstream, host, buf.data(), static_cast<size_t>(n));
                } else if (SameAddress(from, host)) {
                    // Sent from the listening socket, so the joining machine gets its answers from
                    // the address it wrote to.
                    Pass(RelayDirection::FromHost, listen, clients[i - 1].address, buf.data(),
                         static_cast<size_t>(n));
                }
            }
        }
        SendDue(Clock::now());
    }
}

// The worker starts last, once all it reads is set. If the listening socket fails, no thread
// starts and the port stays 0.
UdpRelay::UdpRelay(uint16_t hostPort, const RelayLink& link, RelayWatch watch) : impl_(new Impl) {
    Impl& m = *impl_;
    m.link = link;
    m.delayMs = link.delayMs;
    m.lossy = link.lossFromTag == 0;
    m.watch = std::move(watch);
    m.drop[0].seed(link.seed);
    m.drop[1].seed(link.seed ^ 0x9e3779b9u);
    m.jitter.seed(link.seed ^ 0x7f4a7c15u);
    m.host.sin_family = AF_INET;
    m.host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m.host.sin_port = htons(hostPort);
    m.listen = OpenLoopbackSocket(0, &port_);
    if (m.listen < 0) {
        port_ = 0;
        return;
    }
    m.worker = std::thread([&m] { m.Run(); });
}

// The worker is joined before the sockets close, since it may still be using them. Datagrams still
// held are discarded.
UdpRelay::~UdpRelay() {
    impl_->stop = true;
    if (impl_->worker.joinable()) impl_->worker.join();
    for (const Impl::Client& c : impl_->clients) close(c.upstream);
    if (impl_->listen >= 0) close(impl_->listen);
}

// Applies to datagrams that arrive from now on; those already held keep their due time.
void UdpRelay::SetDelay(uint32_t ms) {
    impl_->delayMs = ms;
}

void UdpRelay::DropLibraryAcknowledgementsToJoiner() {
    impl_->dropAcks = true;
}

uint32_t UdpRelay::AcknowledgementsDroppedOverMs() const {
    const int64_t first = impl_->firstAckDrop, last = impl_->lastAckDrop;
    // Gives 0 both when none was dropped and when only one was.
    return first < 0 ? 0 : static_cast<uint32_t>(last - first);
}

void UdpRelay::SetJitter(uint32_t ms) {
    impl_->jitterMs = ms;
}

// Goes past the loss, delay, totals and watch. Each client known so far gets a copy from the
// listening socket, as if relayed from the host; before the first one has joined, nothing is sent.
void UdpRelay::SendAsHost(const void* data, size_t size) {
    std::lock_guard<std::mutex> g(impl_->clientsLock);
    for (const Impl::Client& c : impl_->clients)
        sendto(impl_->listen, data, size, 0, reinterpret_cast<const sockaddr*>(&c.address), sizeof c.address);
}

// Sends one copy per client through that client's own socket, so the host takes each for a
// different joining machine.
void UdpRelay::SendAsJoiner(const void* data, size_t size) {
    std::lock_guard<std::mutex> g(impl_->clientsLock);
    for (const Impl::Client& c : impl_->clients)
        sendto(c.upstream, data, size, 0, reinterpret_cast<const sockaddr*>(&impl_->host),
               sizeof impl_->host);
}

UdpRelay::Totals UdpRelay::Counted() const {
    std::lock_guard<std::mutex> g(impl_->countLock);
    return impl_->totals;
}

// The returned function keeps a pointer to this object, which must therefore outlive the relay
// using it.
RelayWatch LockstepWatch::Watch() {
    return [this](RelayDirection d, const uint8_t* data, size_t size) {
        if (d == RelayDirection::FromHost) {
            ForEachTagged(data, size, NETMSG_PADPACKAGE, 4, [&](uint16_t id) {
                const int32_t newest = newestPackage_.load();
                // The signed 16-bit difference survives the wrap of the ids: after 65535, id 2 is
                // 3 ahead and counts as newer. A negative newest means no package has been seen
                // yet.
                if (newest < 0 || static_cast<int16_t>(id - static_cast<uint16_t>(newest)) > 0)
                    newestPackage_ = id;
            });
            return;
        }
        ForEachTagged(data, size, NETMSG_ACK, 6, [&](uint16_t id) {
            ++acks_;
            const int32_t newest = newestPackage_.load();
            // With package 10 the newest, an acknowledgement of 8 is stale and one of 10 is not.
            if (newest >= 0 && static_cast<int16_t>(id - static_cast<uint16_t>(newest)) < 0) ++stale_;
        });
    };
}

} // namespace testing_support
