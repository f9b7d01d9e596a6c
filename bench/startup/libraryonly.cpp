// The baseline of the start-up bench: a process that only initialises the
// client library and spawns one connection handler, says "ready" and waits
// for its standard input to close.
#include <cstdio>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_callbacks.h>

int main() {
    EventCallbackTable events = {};
    ExtraEventCallbackTable extra = {};
    if (vmxclient_initClientLib(&events, &extra, LogType_NONE, nullptr, "") != 0) return 1;
    uint64 handler = 0;
    if (vmxclient_spawnNewServerConnectionHandler(0, &handler) != 0) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    vmxclient_destroyServerConnectionHandler(handler);
    vmxclient_destroyClientLib();
    return 0;
}
