// A UDP forwarder on the loopback between two machines of a network test: a joining machine talks to
// the relay's port, the relay passes each datagram on to the host's port and the answers back, and
// drops or holds back datagrams on the way, each direction on a generator of its own seed, so a
// lossy or slow link behaves the same from run to run.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace testing_support {

enum class RelayDirection { ToHost, FromHost };

struct RelayLink {
    int lossPercent = 0;  // datagrams dropped in each direction, 0..100
    uint32_t delayMs = 0; // every datagram held back this long (real time), order kept
    uint32_t seed = 1;
    // Besides: the first dropTagCount datagrams to the joining machine that carry a message with
    // this tag are dropped (0: none).
    uint32_t dropTag = 0;
    int dropTagCount = 0;
    // When set, the link loses nothing until a datagram to the joining machine carries a message
    // with this tag (so that a test can take the losses from a point of the session on).
    uint32_t lossFromTag = 0;
    // When cutAfter > 0, the link goes dead once that many datagrams to the joining machine have
    // carried a message with cutTag: every later datagram to the host is dropped, and with cutBoth
    // every later one from the host too.
    uint32_t cutTag = 0;
    int cutAfter = 0;
    bool cutBoth = true;
};

// Sees every datagram the relay passes on (after the drops), on the relay's thread.
using RelayWatch = std::function<void(RelayDirection, const uint8_t* data, size_t size)>;

class UdpRelay {
  public:
    // Forwards between a port of its own on 127.0.0.1 and 127.0.0.1:hostPort.
    UdpRelay(uint16_t hostPort, const RelayLink& link, RelayWatch watch = nullptr);
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    // The port joining machines are given; 0 when the relay could not open its socket.
    uint16_t Port() const { return port_; }

    // From now on each datagram is held back a further 0..ms besides the link's delay (on a
    // generator of the seed's own), order still kept: one held longer holds those behind it, as a
    // busy link's queue would.
    void SetJitter(uint32_t ms);
    // From now on each datagram is held back that long instead of the link's delay.
    void SetDelay(uint32_t ms);
    // From now on every datagram to a joining machine that carries the transport library's
    // acknowledgement of a reliable datagram is dropped: the joining machine's library hears no answer
    // to its reliable datagrams and their repeats, while the rest of the host's traffic gets through.
    void DropLibraryAcknowledgementsToJoiner();
    // The time from the first to the latest datagram dropped so (real time, ms); 0 before two.
    uint32_t AcknowledgementsDroppedOverMs() const;

    // Sends a datagram of the test's own to every joining machine from the relay's port, which is
    // the host's address as those machines see it: a forged datagram from the host.
    void SendAsHost(const void* data, size_t size);
    // The same to the host from each joining machine's socket on the relay: a forged datagram from
    // that machine, as far as the host can tell.
    void SendAsJoiner(const void* data, size_t size);

    struct Totals {
        uint64_t passed[2] = {0, 0}, dropped[2] = {0, 0}; // by RelayDirection
    };
    Totals Counted() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    uint16_t port_ = 0;
};

// Finds the lockstep exchange in the datagrams a relay passes: the frame ids of the pad packages
// sent to the joining machine and of the acknowledgements it sends back. An acknowledgement is
// stale when it names an older frame than the newest package the relay had passed on to that
// machine: a repeat answered with the frame before, or a duplicate that came late.
class LockstepWatch {
  public:
    RelayWatch Watch();
    uint64_t Acks() const { return acks_; }
    uint64_t StaleAcks() const { return stale_; }

  private:
    std::atomic<uint64_t> acks_{0}, stale_{0};
    std::atomic<int32_t> newestPackage_{-1};
};

} // namespace testing_support
