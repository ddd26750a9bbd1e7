// A second machine for the session tests: joins the session on the loopback port it is given,
// answers the host's first message with its value plus one, and ends once the host removes it.
// Exit code 0 on that path, 1 when anything fails or takes too long.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/net_nodes.h"

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    nettest::Node node(nullptr, std::atoi(argv[1]));
    if (int32_t r = node.Join("Peer"); r != plat::NET_OK) {
        std::fprintf(stderr, "netpeer: join failed %x\n", static_cast<unsigned>(r));
        return 1;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool answered = false;
    while (std::chrono::steady_clock::now() < end) {
        plat::WaitForSingleObject(node.event, 50);
        node.Drain();
        for (const nettest::Received& m : node.inbox) {
            if (m.IsSystem(plat::NET_SYS_DESTROYPLAYER, node.id)) return answered ? 0 : 1;
            if (m.from != 0 && !answered) {
                uint8_t reply[8];
                uint32_t tag = m.Word(0), value = m.Word(4) + 1;
                std::memcpy(reply, &tag, 4);
                std::memcpy(reply + 4, &value, 4);
                answered = node.session->Send(node.id, m.from, 0, reply, 8) == plat::NET_OK;
            }
        }
        node.inbox.clear();
    }
    return 1;
}
