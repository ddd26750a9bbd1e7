// The commands of one datagram of the transport library, read without the library: the session
// layer judges some datagrams before the library takes them, and the tests' relay picks some out.
#pragma once
#include <enet/enet.h>

#include <cstddef>
#include <cstdint>

namespace plat {

// A big-endian 16-bit field of a datagram.
inline uint32_t LibraryWord16(const uint8_t* d, size_t at) {
    return static_cast<uint32_t>(d[at] << 8 | d[at + 1]);
}

// Calls f(command, at, size, payload) for each command of the datagram in order: its kind (the low
// bits of its first byte), where it starts, its own size and the size of the payload it names,
// which follows it. Stops where f returns false, at a command that does not parse and at the end; a
// compressed datagram (no compressor here) has no commands to read.
template <typename F> void ForEachLibraryCommand(const uint8_t* d, size_t n, F&& f) {
    if (n < 2) return;
    const uint32_t peerWord = LibraryWord16(d, 0);
    if (peerWord & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return;
    size_t at = (peerWord & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? 4 : 2;
    while (at + sizeof(ENetProtocolCommandHeader) <= n) {
        const uint8_t command = d[at] & ENET_PROTOCOL_COMMAND_MASK;
        const size_t size = enet_protocol_command_size(d[at]);
        if (size == 0 || at + size > n) return;
        size_t payload = 0;
        if (command == ENET_PROTOCOL_COMMAND_SEND_RELIABLE)
            payload = LibraryWord16(d, at + 4);
        else if (command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE ||
                 command == ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED ||
                 command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT ||
                 command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT)
            payload = LibraryWord16(d, at + 6);
        if (!f(command, at, size, payload)) return;
        at += size + payload;
    }
}

} // namespace plat
