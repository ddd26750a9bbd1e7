#include "net/net.h"

#include "frontend/frontend_state.h"
#include "platform/calllog.h"

int CreateHandshake() {
    // Not yet built: the message thread's events.
    plat::LogCall("CreateHandshake");
    return 1;
}

void RegisterPlayerPackages() {
    // Not yet built: the racer state packages.
    plat::LogCall("RegisterPlayerPackages");
}

int NetworkScreen() {
    // Not yet built: the lobby screen.
    plat::LogCall("NetworkScreen");
    return SCREEN_BACK;
}

void NetExchangePads() {
    // Not yet built: the lockstep pad exchange.
}

void NetSendPad() {
    // Not yet built: the host-authoritative pad step.
}

void HostWaitAcks() {
    // Not yet built: the host's wait for acknowledgements.
}

void NetSyncState() {
    // Not yet built: the host-authoritative state step.
}

void Broadcast(int32_t, const void*, int) {
    // Not yet built: sending to every player of the session.
}

void CloseSession() {
    // Not yet built: closing the session.
    plat::LogCall("CloseSession");
}

void ReleaseDirectPlay() {
    // Not yet built: releasing the session object.
    plat::LogCall("ReleaseDirectPlay");
    lpDirectPlay3A = nullptr;
}

void DestroyThread() {
    // Not yet built: stopping the message thread.
    plat::LogCall("DestroyThread");
    hMsgThreadHandle = nullptr;
}
