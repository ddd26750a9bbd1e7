// Network sessions between machines: one session of at most four players hosted by one machine,
// found by an application id, with player data, messages to one player, to the host or to all, and
// the system messages that tell a player about the others. Shaped like the calls the game makes on
// the system's session service, over UDP (loopback or LAN).
//
// Every node (one session object) is independent: several nodes may live in one process and talk
// to each other, which is how the tests run every role.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/os/events.h"
#include "platform/os/net_ids.h"

namespace plat {

// Result codes. 0 is success; failures have the top bit set.
constexpr int32_t NET_OK = 0;
constexpr int32_t NET_ERR_GENERIC = static_cast<int32_t>(0x80004005u);
constexpr int32_t NET_ERR_INVALIDPARAMS = static_cast<int32_t>(0x80070057u);
constexpr int32_t NET_ERR_INVALIDOBJECT = static_cast<int32_t>(0x88770010u);
constexpr int32_t NET_ERR_INVALIDPLAYER = static_cast<int32_t>(0x88770011u);
constexpr int32_t NET_ERR_BUFFERTOOSMALL = static_cast<int32_t>(0x88770012u);
constexpr int32_t NET_ERR_NOMESSAGES = static_cast<int32_t>(0x88770013u);
constexpr int32_t NET_ERR_CONNECTING = static_cast<int32_t>(0x88770014u);
constexpr int32_t NET_ERR_NOCONNECTION = static_cast<int32_t>(0x88770015u); // no connection initialised
constexpr int32_t NET_ERR_UNAVAILABLE = static_cast<int32_t>(0x88770016u);  // no such device here
constexpr int32_t NET_ERR_ALREADYOPEN = static_cast<int32_t>(0x88770017u);  // connection or session open
constexpr int32_t NET_ERR_NOSESSIONS = static_cast<int32_t>(0x88770018u);   // no such session (any more)
constexpr int32_t NET_ERR_SESSIONFULL = static_cast<int32_t>(0x88770019u);  // the session refused a player
constexpr int32_t NET_ERR_TIMEDOUT = static_cast<int32_t>(0x8877001Au);     // the host did not answer
constexpr int32_t NET_ERR_NOTINSESSION = static_cast<int32_t>(0x8877001Bu); // no session open
constexpr int32_t NET_ERR_NOTALLOWED = static_cast<int32_t>(0x8877001Cu);   // closed to new players

// A node's receive queue, and the share of it the messages of one sender (other than the host's
// player) may hold at a time, so that one peer cannot starve the others.
constexpr uint32_t NET_QUEUE_SLOTS = 256;
constexpr uint32_t NET_SENDER_SHARE = NET_QUEUE_SLOTS / 4;
// A host lets go of a connection that has not asked to join this long (on its clock) after
// connecting (a joining machine asks at once), so that idle connections cannot hold its slots; and
// of one that joined but has not made its player after the longer wait, no sooner than a joining
// machine gives up waiting for its answers over a lossy link.
constexpr uint32_t NET_JOIN_WAIT_MS = 3000;
constexpr uint32_t NET_PLAYER_WAIT_MS = 16000;
// What a machine of this game gives when it connects; a host refuses any other connection at once.
constexpr uint32_t NET_CONNECT_DATA = 0x5a4e4554u;

// Service providers and address element kinds (ids of this platform).
extern const NetGuid NETSP_IPX;
extern const NetGuid NETSP_TCPIP;
extern const NetGuid NETSP_MODEM;
extern const NetGuid NETSP_SERIAL;
extern const NetGuid NETADDR_SERVICEPROVIDER; // 16 bytes: the provider id
extern const NetGuid NETADDR_INET;    // host name or dotted address, NUL-terminated; empty = configured
extern const NetGuid NETADDR_PHONE;   // the number to dial, NUL-terminated
extern const NetGuid NETADDR_COMPORT; // serial port settings

// Flags.
constexpr uint32_t NET_SESSION_KEEPALIVE = 0x0020;
constexpr uint32_t NET_SESSION_MIGRATEHOST = 0x0004;
// No machine joins and no player is created any more; searches no longer find the session.
constexpr uint32_t NET_SESSION_JOINDISABLED = 0x0100;
constexpr uint32_t NET_OPEN_JOIN = 0x0001;
constexpr uint32_t NET_OPEN_CREATE = 0x0002;
constexpr uint32_t NET_OPEN_RETURNSTATUS = 0x0080;
constexpr uint32_t NET_ENUM_AVAILABLE = 0x0001; // only sessions that still take a player
constexpr uint32_t NET_ENUM_RETURNSTATUS = 0x0080;
constexpr uint32_t NET_ENUM_TIMEDOUT = 0x0001; // callback flag: the enumeration ends here
constexpr uint32_t NET_PLAYER_SERVER = 0x0100;
constexpr uint32_t NET_SET_GUARANTEED = 0x0001;
constexpr uint32_t NET_GET_REMOTE = 0x0000;
constexpr uint32_t NET_GET_LOCAL = 0x0001;
constexpr uint32_t NET_SEND_GUARANTEED = 0x0001;
constexpr uint32_t NET_RECEIVE_ALL = 0x0001;
constexpr uint32_t NET_RECEIVE_DROPLARGE = 0x0100; // a message larger than the buffer is removed unread

// System messages (sender 0): a 32-bit type and the player's id, 8 bytes, little-endian.
constexpr uint32_t NET_SYS_CREATEPLAYER = 0x0003;
constexpr uint32_t NET_SYS_DESTROYPLAYER = 0x0005;
constexpr uint32_t NET_SYS_SETPLAYERDATA = 0x0102;
// The session is gone for this node (its players stay its own); the second word says why.
constexpr uint32_t NET_SYS_SESSIONLOST = 0x0031;
constexpr uint32_t NET_SESSIONLOST_CLOSED = 1;   // the host closed the session
constexpr uint32_t NET_SESSIONLOST_NOANSWER = 2; // the host stopped answering or the connection broke
constexpr uint32_t NET_SYSTEM_MESSAGE_BYTES = 8;
// Reads a system message; false when it is not one of the known 8-byte records.
bool ReadSystemMessage(const void* data, uint32_t size, uint32_t* type, PlayerId* player);

struct NetSessionDesc {
    NetGuid application;
    NetGuid instance; // the session to join; filled in by a create
    uint32_t flags = 0;
    uint32_t maxPlayers = 0;
    uint32_t currentPlayers = 0;
    char name[NET_SESSION_NAME_BYTES] = {};
};

// Return false to end an enumeration early. desc is null when flags hold NET_ENUM_TIMEDOUT.
using EnumSessionsCallback = bool (*)(const NetSessionDesc* desc, uint32_t flags, void* context);
using EnumPlayersCallback = bool (*)(PlayerId id, const char* shortName, uint32_t flags, void* context);

// Which messages an injected fault applies to.
enum class NetDirection : uint8_t { Outgoing, Incoming };

// A node's clock in milliseconds; keep-alive, discovery and injected delays run on it.
using NetClock = std::function<uint32_t()>;

struct NetSessionOptions {
    std::string address; // empty: the configured address (ZARVOR_NET_ADDR, else 127.0.0.1)
    int port = -1;       // < 0: the configured port (ZARVOR_NET_PORT); 0 lets the host take a free one
    NetClock clock;      // null: the system's monotonic clock
};

// The configured address and port of the run.
const std::string& NetConfiguredAddress();
uint16_t NetConfiguredPort();

class NetSession {
  public:
    explicit NetSession(const NetSessionOptions& options);
    ~NetSession();
    NetSession(const NetSession&) = delete;
    NetSession& operator=(const NetSession&) = delete;

    // Chooses the connection from a compound address. IPX and TCP/IP both run over UDP; modem and
    // serial have no device here (NET_ERR_UNAVAILABLE).
    int32_t InitializeConnection(const void* address, uint32_t size, uint32_t flags);
    // Finds the sessions of an application: NET_ERR_CONNECTING while the first search runs, then
    // NET_OK with every session that answered, ended by one call with NET_ENUM_TIMEDOUT.
    int32_t EnumSessions(const NetGuid& application, uint32_t timeoutMs, uint32_t flags,
                         EnumSessionsCallback callback, void* context);
    // Creates a session (this node hosts it) or joins the session desc.instance names.
    int32_t Open(NetSessionDesc* desc, uint32_t flags);
    // Leaves the session; the others see this node's players destroyed. When the host closes, every
    // client hears NET_SYS_SESSIONLOST instead.
    int32_t Close();
    // The host changes its session's flags (NET_SESSION_JOINDISABLED is the one acted on).
    int32_t SetSessionDesc(const NetSessionDesc* desc, uint32_t flags);
    // Messages from other nodes whose first 32-bit word is tag are dropped on arrival (counted as
    // refused): not queued here, and not passed on by a host.
    void RefuseMessages(uint32_t tag, bool refuse);

    // receiveEvent is set whenever a message is queued for the player.
    int32_t CreatePlayer(PlayerId* id, const char* shortName, EventHandle receiveEvent, const void* data,
                         uint32_t size, uint32_t flags);
    // The host removes any player, a client only its own.
    int32_t DestroyPlayer(PlayerId id);
    int32_t SetPlayerData(PlayerId id, const void* data, uint32_t size, uint32_t flags);
    // Copies the data when *size is large enough, else NET_ERR_BUFFERTOOSMALL; *size is the data's size.
    int32_t GetPlayerData(PlayerId id, void* data, uint32_t* size, uint32_t flags);
    // Every player of the session in one order on every node: the host's, then the order of joining.
    int32_t EnumPlayers(const NetGuid* group, EnumPlayersCallback callback, void* context, uint32_t flags);

    // Unguaranteed unless NET_SEND_GUARANTEED; to PLAYERID_ALL never comes back to the sender.
    int32_t Send(PlayerId from, PlayerId to, uint32_t flags, const void* data, uint32_t size);
    // The next message for a local player: NET_OK, NET_ERR_BUFFERTOOSMALL with the size needed (the
    // message stays queued, unless NET_RECEIVE_DROPLARGE removes it), or NET_ERR_NOMESSAGES.
    int32_t Receive(PlayerId* from, PlayerId* to, uint32_t flags, void* data, uint32_t* size);

    // The port this node's host listens on (0 before a session is created).
    uint16_t BoundPort() const;

    // Fault injection for tests and the headless machine. Drop: the next count messages whose first
    // 32-bit word is tag (count < 0: all of them); delay: hold them that long on the node's clock.
    void DropMessages(uint32_t tag, NetDirection direction, int count = -1);
    void DelayMessages(uint32_t tag, NetDirection direction, uint32_t delayMs);
    void ClearFaults();
    // Loses that share (0..100) of the datagrams arriving at this node, guaranteed traffic included.
    void LoseDatagrams(int percent, uint32_t seed = 1);
    // A silent node neither receives nor sends anything, as a machine that hangs.
    void SetSilent(bool silent);
    // Hands a raw datagram to the decoder as if it had arrived from the session's peer (a client's
    // host, or the host's first client); for the malformed-input tests.
    // A stranger's datagram comes from a machine that has not joined the session.
    void InjectDatagram(const void* data, uint32_t size, bool fromStranger = false);
    // Datagrams, messages and connections refused so far: malformed, from strangers, not allowed in
    // this node's role, over a peer's rate or over a sender's share of the queue; closing notices
    // without the secret the host handed this machine; connections without the game's connect data.
    uint32_t RefusedDatagrams() const;
    // Discovery answers this node has taken so far.
    uint32_t AnswersTaken() const;
    // Host: the bytes the transport holds undelivered for connections that have not joined; for the
    // flood tests, which expect none.
    size_t BytesHeldForConnectionsNotJoined() const;

    struct Impl;

  private:
    Impl* impl_;
};

// Creates a session object with the configured address and port; null when creation is made to
// fail. Release with ReleaseNetSession.
NetSession* CreateNetSession();
void ReleaseNetSession(NetSession* session);

// Builder of compound addresses.
struct NetAddressElement {
    NetGuid type;
    const void* data = nullptr;
    uint32_t size = 0;
};
class NetAddressBuilder {
  public:
    // Writes the address into buffer when *size is large enough; else NET_ERR_BUFFERTOOSMALL with the
    // size needed in *size.
    int32_t CreateCompoundAddress(const NetAddressElement* elements, uint32_t count, void* buffer,
                                  uint32_t* size);
};
// Null when creation is made to fail.
NetAddressBuilder* CreateNetAddressBuilder();
void ReleaseNetAddressBuilder(NetAddressBuilder* builder);

// A compound address taken apart: the provider and the one element after it.
struct NetAddressParts {
    NetGuid provider;
    NetGuid secondType;
    std::string secondText; // the internet address or phone number
    uint32_t secondSize = 0;
    uint32_t elementCount = 0;
};
bool ParseCompoundAddress(const void* address, uint32_t size, NetAddressParts* parts);

} // namespace plat
