// libFuzzer target: arbitrary server command texts through the connection
// handler's dispatcher, on a handler that has a small model and is logged in.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "client/clientlib/serverconnectionhandler.h"
#include "common/cryptosetup.h"
#include "common/net/udpsockets.h"
#include "common/packet/incomingpacket.h"

namespace {

// Built once and kept for the whole run, so the channels and clients one input leaves behind are
// still there for the next.
struct Harness {
    Harness() {
        registerCryptoFacilities();
        uint32_t error = 0;
        handler = ServerConnectionHandler::create(1, &udp, &events, &extra, &priv, nullptr, nullptr, nullptr, nullptr,
                                                  0, nullptr, nullptr, error);
    }
    // The client ID is set before the feeds, so the entry with clid=5 announces the handler's own
    // client and clid=6 somebody else.
    void reset() {
        handler->setConnectStatusForTesting(STATUS_CONNECTED);
        handler->setClientIDForTesting(5);
        feed("channellist cid=1 cpid=0 channel_name=Lobby channel_flag_default=1 channel_flag_permanent=1"
             "|cid=2 cpid=0 channel_name=Games|cid=3 cpid=2 channel_name=Chess");
        feed("channellistfinished");
        feed("notifycliententerview cfid=0 ctid=1 reasonid=0 clid=5 client_nickname=Me");
        feed("notifycliententerview cfid=0 ctid=2 reasonid=0 clid=6 client_nickname=Other");
    }
    void feed(const std::string& text) {
        sockaddr_in from{};
        handler->processCommandData(std::make_unique<IncomingPacket>(text, 0, from), nullptr, 1, false);
    }
    UDPServer udp{1};
    EventCallbackTable events{};
    ExtraEventCallbackTable extra{};
    PrivateChannelCallbackTable priv{};
    // Declared last, so it is destroyed before the socket and callback tables whose addresses it
    // was given.
    std::shared_ptr<ServerConnectionHandler> handler;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    int32_t status = 0;
    harness.handler->getConnectionStatus(status);
    // An input can end the connection; the model is fed again only then, not before each input.
    if (status != STATUS_CONNECTION_ESTABLISHED) harness.reset();
    // Several commands per input, one per line, as a server sends them.
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t begin = 0;
    // With <= an empty input still feeds one empty command, and "a\n" (size 2) feeds "a", then an
    // empty text at begin 2.
    while (begin <= input.size()) {
        size_t end = input.find('\n', begin);
        if (end == std::string::npos) end = input.size();
        harness.feed(input.substr(begin, end - begin));
        // Without a further newline end is the size, so this steps past it and stops the loop.
        begin = end + 1;
    }
    return 0;
}
