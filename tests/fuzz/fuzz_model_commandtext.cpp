// Server notifications, one per line, applied to a fresh channel/client model.
// Nothing a server sends may end the process (a CRITICAL line exits and is
// reported as a crash) or break the tree's bookkeeping.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/chanclients/chanclients.h"
#include "common/parameter/parameterparser.h"
#include "common/properties.h"
#include "common/propertytables.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Turns one record into at most one call on the model; an unknown command word does nothing.
// Except for a channel being added, what the model returns is dropped, because a server may well
// ask for something the model refuses. Whether a refusal left the tree intact is judged afterwards
// by checkModel.
void applyRecord(ChanClients& model, const std::string& command, ParameterParser& record) {
    // Filled by the getters but never looked at: a missing or malformed number is not filtered
    // out, so whatever id the getter yields goes on to the model.
    uint64_t hint = 0;
    if (command == "channellist" || command == "notifychannelcreated") {
        uint64_t cid = record.getParamAsUInt64("cid", hint);
        uint64_t cpid = record.getParamAsUInt64("cpid", hint);
        Variables props(getChannelPrototype());
        props.setFromParameters(record);
        uint32_t error = 0;
        uint64_t r = model.addChannel(cid, cpid, props, error, record.getParamAsUInt64("es", hint));
        // A zero id and a nonzero error must come together: an id with an error, or a zero without
        // one, aborts.
        check((r == 0) == (error != 0));
    } else if (command == "notifychanneledited") {
        Variables changes(getChannelPrototype());
        changes.setFromParameters(record);
        model.editChannel(record.getParamAsUInt64("cid", hint), changes);
    } else if (command == "notifychannelmoved") {
        uint64_t cid = record.getParamAsUInt64("cid", hint);
        uint64_t cpid = record.getParamAsUInt64("cpid", hint);
        model.moveChannel(cid, cpid, record.getParamAsUInt64("order", hint));
    } else if (command == "notifychanneldeleted") {
        model.delChannel(record.getParamAsUInt64("cid", hint));
    } else if (command == "notifycliententerview") {
        uint64_t ctid = record.getParamAsUInt64("ctid", hint);
        uint16_t clid = record.getParamAsAnyID("clid", hint);
        Variables props(getClientPrototype());
        props.setFromParameters(record);
        uint32_t error = 0;
        model.addClient(clid, ctid, props, error);
    } else if (command == "notifyclientmoved") {
        uint64_t ctid = record.getParamAsUInt64("ctid", hint);
        model.moveClient(record.getParamAsAnyID("clid", hint), ctid);
    } else if (command == "notifyclientleftview") {
        model.delClient(record.getParamAsAnyID("clid", hint));
    } else if (command == "notifyclientupdated") {
        uint16_t clid = record.getParamAsAnyID("clid", hint);
        Variables changes(getClientPrototype());
        changes.setFromParameters(record);
        model.editClient(clid, changes);
    } else if (command == "path") {
        model.getChannelIDFromPath(record.getParamAsString("p", hint));
    } else if (command == "newid") {
        model.getNewClientID();
    }
}

// Compares independent counts of the same objects. With three clients, channels seating two and
// one add up to three; a client seated nowhere makes the sum two, and one seated twice makes it
// four.
void checkModel(const ChanClients& model) {
    std::vector<uint64_t> inTree;
    model.collectSubchannelIDsInTreeOrder(inTree);
    check(inTree.size() == model.getChannelCount());
    std::vector<uint16_t> clients;
    model.collectClientIds(clients);
    check(clients.size() == model.getClientCount());
    size_t seated = 0;
    for (uint64_t id : inTree) seated += model.getChannel(id)->getClientCount();
    check(seated == clients.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    ChanClients model(1);
    size_t start = 0;
    // With "a\nb" the lines start at 0 and 2, then start becomes 4 and passes the size of 3. An
    // empty input still gives one empty line.
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(start, end - start);
        start = end + 1;
        bool ok = false;
        ParameterParser whole(line, ok);
        if (!ok || whole.getParamCount() == 0) continue;
        // Taken once from the whole line and handed to each record, so later records need not
        // repeat the command word.
        const std::string command = whole.getParamNameByIndex(0);
        ParameterPieces pieces(whole);
        while (ParameterParser* record = pieces.next()) applyRecord(model, command, *record);
        // Run after each line, so a failure points at the line that broke the tree.
        checkModel(model);
        // The property texts of every object must read back.
        std::vector<uint64_t> channels;
        model.collectChannelIds(channels);
        for (uint64_t id : channels) {
            Variables copy(getChannelPrototype());
            // The result is not compared; only a crash or a process-ending log line shows here.
            copy.setFromCommandText(model.getChannel(id)->getParameterText(PROPERTY_MASK_ALL, false));
        }
    }
    return 0;
}
