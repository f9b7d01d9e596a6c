// Spans for instruction counting under callgrind (bench/instructions.sh):
// each span runs once per process with the instrumentation switched on only
// around its measured part, so the counts do not move with the machine's
// load or the heap's layout the way times do.
//
//   bench_instructions <span>
//
// Spans: ideal_client_list, client_list, channel_list, ideal_channel_list,
// getter, direct_read, escape, unescape, copy, copy_escaped, and the same
// four with a member per 128 bytes instead of 16: escape_sparse,
// unescape_sparse, copy_sparse, copy_escaped_sparse.
//
// The ideal lists are self-contained: their own tokenizer and a store with a
// fixed slot per known key, no code of the library they are compared with.
// Both they and the library's path build their values as new std::string
// objects and numbers, so allocation is treated alike.

#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/clientlib/clientlib_private.h"
#include "client/clientlib/include/vmxclient/vmxclient.h"
#include "client/clientlib/serverconnectionhandler.h"
#include "common/chanclients/chanclients.h"
#include "common/chanclients/client.h"
#include "common/commandtext.h"
#include "common/packet/incomingpacket.h"
#include "common/parameter/commandbuilder.h"
#include "common/parameter/parameterparser.h"
#include "common/properties.h"
#include "common/propertytables.h"
#include "modellisttexts.h"

namespace {

// Selects one span by name and runs it once, with the input text, key table or model prepared
// while counting is off. The list spans send a generated text either through idealApply, which
// cuts it straight into IdealRecord slots, or through the library's parser into a ChanClients
// model. The getter spans first fill a connection handler with injected commands, and the text
// spans set escaping or unescaping against a plain string copy. Results are added to the volatile
// g_sink, which keeps the compiler from dropping the work that produced them.
volatile size_t g_sink = 0;

constexpr int kClients = 5000;
constexpr int kChannels = 2000;

using benchtexts::channelListText;
using benchtexts::clientListText;

// ---------------------------------------------------------------------------
// The ideal: split once, find each key's fixed slot, parse numbers, unescape
// texts into new strings, keep each record in a vector indexed by its id.

struct IdealSlot {
    // Views a string literal from clientSlots or channelSlots, so it stays valid however the table
    // is moved.
    std::string_view key;
    // Chooses the array a value goes to: true for texts, after unescaping, false for numbers.
    bool text;
};

// One parsed record. Both arrays are indexed by the same slot number, and a slot uses just one of
// them. The tables have 22 and 23 entries, and neither may grow past 32 without enlarging these
// arrays. A key absent from the text leaves 0 or an empty string.
struct IdealRecord {
    uint64_t numbers[32] = {};
    std::string texts[32];
};

// The key table plus a search cursor. idealApply calls startRecord before each record and then
// slotOf for each key in turn.
class IdealStore {
public:
    explicit IdealStore(std::vector<IdealSlot> slots) : m_slots(std::move(slots)) {}

    int slotOf(std::string_view key) const {
        // The keys of one list come in the same order: try the slot after
        // the last one first.
        const size_t n = m_slots.size();
        // Starts at the cursor and wraps around once. With the cursor at 4, a key in slot 5 is
        // found on the second comparison and the cursor moves to 6. An unknown key costs a
        // comparison with every slot and leaves the cursor where it was. A cursor equal to n, left
        // by a hit on the last slot, wraps to 0.
        for (size_t k = 0; k < n; ++k) {
            const size_t i = (m_next + k) % n;
            if (m_slots[i].key == key) {
                m_next = i + 1;
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // Takes only a slot that slotOf found; -1 would turn into a huge index.
    bool isText(int slot) const { return m_slots[static_cast<size_t>(slot)].text; }
    void startRecord() { m_next = 0; }

private:
    std::vector<IdealSlot> m_slots;
    // Mutable because the const slotOf moves it, so even lookups change the store and it cannot be
    // shared between threads without a lock.
    mutable size_t m_next = 0;
};

// Expects digits after an optional minus and does not check them. Empty input gives 0, and "-1"
// gives the 64-bit pattern with all bits set, the same two's complement form a signed value has.
uint64_t idealNumber(std::string_view v) {
    uint64_t x = 0;
    bool negative = false;
    size_t i = 0;
    if (!v.empty() && v[0] == '-') {
        negative = true;
        i = 1;
    }
    for (; i < v.size(); ++i) x = x * 10 + static_cast<uint64_t>(v[i] - '0');
    return negative ? static_cast<uint64_t>(-static_cast<int64_t>(x)) : x;
}

std::string idealUnescape(std::string_view v) {
    std::string out;
    // Each escape shrinks from two bytes to one, so the output never outgrows this reservation.
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        // A backslash that is the last byte has nothing to escape and is kept as it is.
        if (v[i] != '\\' || i + 1 >= v.size()) {
            out += v[i];
            continue;
        }
        const char c = v[++i];
        // A character without a meaning of its own stands for itself, which covers the escaped
        // backslash and slash: a\sb becomes "a b", and a\/b becomes "a/b".
        out += c == 's' ? ' ' : c == 'p' ? '|' : c == 'n' ? '\n' : c == 't' ? '\t' : c;
    }
    return out;
}

// Skips the command name, cuts records at "|", pairs at blanks and keys at "=", and returns the
// number of records. Cutting comes before unescaping, because an unescaped value may itself
// contain a bar or a blank. For "n clid=1|clid=2" with idSlot 3 the records span bytes 2-7 and
// 9-14; the result is 2, and the vector ends with three entries, the first of them null.
size_t idealApply(const std::string& text, const IdealStore& store, int idSlot,
                  std::vector<std::unique_ptr<IdealRecord>>& records) {
    size_t pos = text.find(' ');
    if (pos == std::string::npos) return 0;
    ++pos;
    size_t count = 0;
    while (pos < text.size()) {
        size_t end = text.find('|', pos);
        if (end == std::string::npos) end = text.size();
        auto record = std::make_unique<IdealRecord>();
        // Each record's search begins at slot 0 again. The cast is legal even on a const store,
        // since startRecord writes nothing but the mutable cursor.
        const_cast<IdealStore&>(store).startRecord();
        size_t p = pos;
        while (p < end) {
            size_t blank = text.find(' ', p);
            // The search may run on into the next record, so its result is limited to this
            // record's end.
            if (blank == std::string::npos || blank > end) blank = end;
            const std::string_view pair(text.data() + p, blank - p);
            // Without "=" the whole pair is the key and the value is empty, which stores 0 or an
            // empty text. Two blanks in a row give an empty key, which matches no slot.
            const size_t eq = pair.find('=');
            const std::string_view key = pair.substr(0, eq);
            const std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
            const int slot = store.slotOf(key);
            if (slot >= 0) {
                if (store.isText(slot))
                    record->texts[slot] = idealUnescape(value);
                else
                    record->numbers[slot] = idealNumber(value);
            }
            p = blank + 1;
        }
        const uint64_t id = record->numbers[idSlot];
        // Ids index the vector directly, so it grows to id + 1 and unused ids stay null. A
        // repeated id replaces the earlier record.
        if (records.size() <= id) records.resize(id + 1);
        records[id] = std::move(record);
        ++count;
        pos = end + 1;
    }
    return count;
}

// The position of clid matters: main passes 3 as the id slot for this table, so an entry inserted
// before it would file records under another number. Order also decides how often slotOf hits on
// its first comparison.
std::vector<IdealSlot> clientSlots() {
    return {{"cfid", false}, {"ctid", false}, {"reasonid", false}, {"clid", false},
            {"client_unique_identifier", true}, {"client_nickname", true}, {"client_input_muted", false},
            {"client_output_muted", false}, {"client_input_hardware", false}, {"client_output_hardware", false},
            {"client_meta_data", true}, {"client_is_recording", false}, {"client_database_id", false},
            {"client_channel_group_id", false}, {"client_servergroups", true}, {"client_away", false},
            {"client_away_message", true}, {"client_type", false}, {"client_talk_power", false},
            {"client_description", true}, {"client_country", true}, {"client_badges", true}};
}

// Here cid must stay first, because main passes 0 as the id slot.
std::vector<IdealSlot> channelSlots() {
    return {{"cid", false}, {"cpid", false}, {"channel_name", true}, {"channel_topic", true},
            {"channel_codec", false}, {"channel_codec_quality", false}, {"channel_maxclients", false},
            {"channel_maxfamilyclients", false}, {"channel_order", false}, {"channel_flag_permanent", false},
            {"channel_flag_semi_permanent", false}, {"channel_flag_default", false},
            {"channel_flag_password", false}, {"channel_codec_latency_factor", false},
            {"channel_codec_is_unencrypted", false}, {"channel_delete_delay", false},
            {"channel_flag_maxclients_unlimited", false}, {"channel_flag_maxfamilyclients_unlimited", false},
            {"channel_flag_maxfamilyclients_inherited", false}, {"channel_needed_talk_power", false},
            {"channel_name_phonetic", true}, {"channel_icon_id", false}, {"channel_flag_private", false}};
}

// ---------------------------------------------------------------------------
// The library's paths, as bench_model runs them.

void addTopChannels(ChanClients& model, int count) {
    // Each channel's channel_order is the id of the one added before it: channel 1 gets 0, channel
    // 2 gets 1, channel 3 gets 2.
    uint64_t previous = 0;
    for (int i = 1; i <= count; ++i) {
        Variables props(getChannelPrototype());
        props.setVariableAsString(channel_name, "C" + std::to_string(i));
        props.setVariableAsUInt64(channel_order, previous);
        props.setVariableAsBool(channel_flag_permanent, true);
        uint32_t error = 0;
        model.addChannel(static_cast<uint64_t>(i), 0, props, error);
        previous = static_cast<uint64_t>(i);
    }
}

// Takes the ids out of each record, fills a property set made with the model's own memory and
// moves it into the model. The errors from addClient are not looked at; a refused client shows
// only in the returned count, which is the model's and not the number of records read.
size_t libraryClientList(const std::string& text, ChanClients& model) {
    bool ok = false;
    ParameterParser parser(text, ok);
    ParameterPieces pieces(parser);
    while (ParameterParser* record = pieces.next()) {
        uint64_t hint = 0;
        const uint16_t clid = record->getParamAsAnyID("clid", hint);
        // Sets the hint back to 0 in the call itself, so this lookup does not depend on what the
        // clid lookup left in it.
        const uint64_t ctid = record->getParamAsUInt64("ctid", hint = 0);
        Variables props(getClientPrototype(), model.getMemory());
        props.setFromParameters(*record);
        uint32_t error = 0;
        model.addClient(clid, ctid, std::move(props), error);
    }
    return model.getClientCount();
}

size_t libraryChannelList(const std::string& text, ChanClients& model) {
    bool ok = false;
    ParameterParser parser(text, ok);
    ParameterPieces pieces(parser);
    while (ParameterParser* record = pieces.next()) {
        uint64_t hint = 0;
        const uint64_t cid = record->getParamAsUInt64("cid", hint);
        // Unlike the client list, this carries the hint on from the cid lookup.
        const uint64_t cpid = record->getParamAsUInt64("cpid", hint);
        Variables props(getChannelPrototype(), model.getMemory());
        props.setFromParameters(*record);
        uint32_t error = 0;
        model.addChannel(cid, cpid, std::move(props), error);
    }
    return model.getChannelCount();
}

// Cycles through a to z and puts a special character at the end of every group of specialEvery
// bytes. With 16, byte 15 is a blank, byte 31 a slash and byte 47 a bar; after six groups the
// blank returns at byte 111. A specialEvery of 0 gives letters only, and the test for it also
// avoids a modulo by zero.
std::string makeText(size_t size, size_t specialEvery) {
    std::string t;
    const char specials[] = " /|\\\n\t";
    for (size_t i = 0; i < size; ++i) {
        // The -1 leaves out the literal's terminating zero, so six specials take turns.
        if (specialEvery && i % specialEvery == specialEvery - 1)
            t.push_back(specials[(i / specialEvery) % (sizeof specials - 1)]);
        else
            t.push_back(static_cast<char>('a' + i % 26));
    }
    return t;
}

// Both getter spans share this setup of one channel and 1000 clients, injected as command text
// without a server, so their counts differ by the read path alone.
int getterSpan(bool direct) {
    vmxclient_initClientLib(nullptr, nullptr, 0, nullptr, "./");
    uint64 id = 0;
    vmxclient_spawnNewServerConnectionHandler(0, &id);
    uint32_t error = 0;
    auto handler = smile->getServerConnectionHandler(id, error);
    auto inject = [&](const std::string& text) {
        handler->processCommandData(std::make_unique<IncomingPacket>(text, 0, sockaddr_in{}), nullptr, id, false);
    };
    // The status is set by hand around the injected commands: connected for the channel list,
    // established before the clients enter and are read.
    handler->setConnectStatusForTesting(STATUS_CONNECTED);
    inject("channellist cid=1 cpid=0 channel_name=Lobby channel_flag_permanent=1 channel_flag_default=1");
    inject("channellistfinished");
    handler->setConnectStatusForTesting(STATUS_CONNECTION_ESTABLISHED);
    const int clients = 1000;
    std::string text = "notifycliententerview cfid=0 ctid=1 reasonid=0";
    for (int clid = 1; clid <= clients; ++clid)
        text += (clid == 1 ? " " : "|") + ("clid=" + std::to_string(clid)) + " client_nickname=c" +
                std::to_string(clid) + " client_input_muted=" + std::to_string(clid % 2);
    inject(text);
    ChanClients* model = handler->chanClientsForTesting();
    long long sum = 0;
    CALLGRIND_START_INSTRUMENTATION;
    for (int clid = 1; clid <= clients; ++clid) {
        int value = 0;
        // This test sits inside the counted loop and costs both spans the same. A client that is
        // not found adds 0; with all present the sum is 500, since odd ids are muted.
        if (direct) {
            Client* client = model->findClient(static_cast<uint16_t>(clid));
            if (client) value = client->getVariableAsInt(client_input_muted);
        } else {
            vmxclient_getClientVariableAsInt(id, static_cast<anyID>(clid), client_input_muted, &value);
        }
        sum += value;
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    g_sink = g_sink + static_cast<size_t>(sum);
    // Drops this function's hold on the handler before the library that supplied it is torn down.
    handler.reset();
    vmxclient_destroyClientLib();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // With no argument the name is empty, matches no span and ends in the usage error with exit
    // code 2.
    const std::string span = argc > 1 ? argv[1] : "";
    if (span == "ideal_client_list" || span == "ideal_channel_list") {
        const bool clients = span == "ideal_client_list";
        const std::string text = clients ? clientListText(kClients) : channelListText(kChannels);
        const IdealStore store(clients ? clientSlots() : channelSlots());
        // Declared outside the counted part, so growing the vector is counted but freeing the
        // records is not.
        std::vector<std::unique_ptr<IdealRecord>> records;
        CALLGRIND_START_INSTRUMENTATION;
        g_sink = g_sink + idealApply(text, store, clients ? 3 : 0, records);
        CALLGRIND_STOP_INSTRUMENTATION;
    } else if (span == "client_list" || span == "channel_list") {
        const bool clients = span == "client_list";
        const std::string text = clients ? clientListText(kClients) : channelListText(kChannels);
        auto model = std::make_unique<ChanClients>(1);
        // The clients need channels to enter; adding these beforehand keeps their cost out of the
        // client list's count.
        if (clients) addTopChannels(*model, 20);
        CALLGRIND_START_INSTRUMENTATION;
        g_sink = g_sink + (clients ? libraryClientList(text, *model) : libraryChannelList(text, *model));
        CALLGRIND_STOP_INSTRUMENTATION;
    } else if (span == "getter" || span == "direct_read") {
        return getterSpan(span == "direct_read");
    } else if (span == "escape" || span == "copy" || span == "escape_sparse" || span == "copy_sparse") {
        // A member per 16 bytes, or (the _sparse spans) per 128 bytes.
        const bool sparse = span.ends_with("_sparse");
        // The 4096 bytes hold 256 special characters at one per 16, or 32 at one per 128.
        const std::string text = makeText(4096, sparse ? 128 : 16);
        const bool escape = span.starts_with("escape");
        // Once outside the span: the first call in a process builds the
        // escaper's tables, which is not the per-call cost.
        g_sink = g_sink + (escape ? escapeCommandText(text) : std::string(text)).size();
        CALLGRIND_START_INSTRUMENTATION;
        // Either way a new string is built inside the span, and it is freed only after counting
        // stops.
        std::string out = escape ? escapeCommandText(text) : std::string(text);
        CALLGRIND_STOP_INSTRUMENTATION;
        g_sink = g_sink + out.size();
    } else if (span == "unescape" || span == "copy_escaped" || span == "unescape_sparse" ||
               span == "copy_escaped_sparse") {
        const bool sparse = span.ends_with("_sparse");
        // The copy span gets the same escaped text that the unescape span reads, so both start
        // from equal input.
        const std::string text = escapeCommandText(makeText(4096, sparse ? 128 : 16));
        const bool unescape = span.starts_with("unescape");
        // An uncounted first run here as well, so that one-time setup stays out of the span.
        g_sink = g_sink + (unescape ? unescapeCommandText(text) : std::string(text)).size();
        CALLGRIND_START_INSTRUMENTATION;
        std::string out = unescape ? unescapeCommandText(text) : std::string(text);
        CALLGRIND_STOP_INSTRUMENTATION;
        g_sink = g_sink + out.size();
    } else {
        std::fprintf(stderr, "unknown span \"%s\"\n", span.c_str());
        return 2;
    }
    return 0;
}
