#include "net/net.h"

#include "frontend/frontend_state.h"
#include "platform/calllog.h"

uint32_t MsgThreadProc(void*) {
    // Not yet built: the receive loop and the handling of every message. Until then the thread
    // waits on its event and ends on a stop request.
    if (!MsgTrig) return 0;
    while (!plat::ThreadStopRequested()) plat::WaitForSingleObject(MsgTrig, plat::INFINITE_WAIT);
    return 0;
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
