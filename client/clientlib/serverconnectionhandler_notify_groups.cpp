// Group and permission lists, group membership changes, closed private chats
// and server log lines. The handler keeps none of it: each record becomes an
// event and most lists end with a finished event. These run without any of
// the handler's locks; they touch nothing but the handler id and the second
// callback table.

#include <string>

#include "client/clientlib/serverconnectionhandler.h"
#include "client/clientlib/serverconnectionhandler_notify.h"
#include "common/errorcodes.h"

using notify::raise;

namespace {

// Permission ids of the catalogue form get this bit for the needed-modify-power
// companion of each permission.
constexpr uint32_t kNeededModifyPowerBit = 0x8000;
// The catalogue form opens with this many group end records.
constexpr int kCatalogueGroupEndRecords = 26;

// Serves server and channel groups alike. The zero defaults matter: sortId, nameMode and the three
// powers stay 0 when their fields are absent, so a listener cannot tell an absent value from a
// sent 0.
struct GroupRecord {
    uint64_t id = 0;
    std::string name;
    int32_t type = 0, iconId = 0, saveDb = 0, sortId = 0, nameMode = 0;
    int32_t modifyPower = 0, memberAddPower = 0, memberRemovePower = 0;
};

// The reads are not checked one by one; the reader is asked for its error once, at the end. On a
// nonzero result g may be half filled and the caller must drop it, as both list methods do by
// returning at once.
uint32_t readGroupRecord(ParameterParser& rec, std::string_view idKey, GroupRecord& g) {
    notify::FieldReader f(rec);
    g.id = f.u64(idKey);
    g.name = f.text("name");
    g.type = f.i32("type");
    g.iconId = f.i32("iconid");
    g.saveDb = f.i32("savedb");
    // sortid decides for the pair: a namemode that comes without it is not looked at, and both
    // values stay 0.
    if (f.has("sortid")) {
        g.sortId = f.i32("sortid");
        g.nameMode = f.i32("namemode");
    }
    // n_modifyp decides for all three powers in the same way.
    if (f.has("n_modifyp")) {
        g.modifyPower = f.i32("n_modifyp");
        g.memberAddPower = f.i32("n_member_addp");
        g.memberRemovePower = f.i32("n_member_removep");
    }
    return f.error();
}

// One permission entry. negated and skip are ints holding 0 or 1, the form in which the permission
// events pass them on.
struct PermRecord {
    uint32_t permId = 0;
    int32_t value = 0;
    int negated = 0;
    int skip = 0;
};

// `nameAllowed`: the list may name a permission by "permsid" instead of its
// id; such a record is reported with id 0.
uint32_t readPermRecord(ParameterParser& rec, bool nameAllowed, PermRecord& p) {
    notify::FieldReader f(rec);
    // The id wins when a record has both forms. With nameAllowed set, a record of permsid and
    // permvalue=75 gives permId 0 and value 75; with nameAllowed unset, permid is read in any
    // case.
    if (nameAllowed && !f.has("permid")) {
        // The name itself is dropped. Reading it still lets a failed read show in f.error().
        f.text("permsid");
        p.permId = 0;
    } else {
        p.permId = f.u32("permid");
    }
    p.value = f.i32("permvalue");
    p.negated = f.flag("permnegated") ? 1 : 0;
    p.skip = f.flag("permskip") ? 1 : 0;
    return f.error();
}

// Whether the header read ended the first record: the list is empty.
bool headerEndsRecord(const ParameterParser& first, uint64_t hint) {
    // Relies on the header reads leaving the hint just past the last parameter they found, and on
    // the header standing first. A record holding only sgid has a count of 1 and a hint of 1, so
    // the list is empty; with permid and permvalue behind it the count is 3 and the walk goes on.
    return hint == first.getParamCount();
}

// Lists whose first record opens with a header naming what the list is about.
// The header shares the first record with the first entry, so `eachRecord`
// sees the first record too, unless the header was all of it.
template <typename ReadHeader, typename EachRecord>
uint32_t walkHeaderedList(ParameterParser& pp, ReadHeader readHeader, EachRecord eachRecord) {
    notify::Records records(pp);
    ParameterParser* first = records.next();
    // No record at all is an error, unlike a header with no entries, which is a valid empty list
    // and returns 0.
    if (first == nullptr) return ERROR_parameter_not_found;
    uint64_t h = 0;
    // The header must be read before any entry, because the callers' entry callbacks use the ids
    // it stores.
    if (uint32_t err = readHeader(*first, h)) return err;
    if (headerEndsRecord(*first, h)) return 0;
    // Starts at the record already taken; calling next() first would lose the entry that shares
    // its record with the header.
    for (ParameterParser* rec = first; rec != nullptr; rec = records.next()) {
        // The first bad record ends the walk. Events for the entries before it have already been
        // raised and are not taken back.
        if (uint32_t err = eachRecord(*rec)) return err;
    }
    return 0;
}

// A header of one id.
auto readIdHeader(std::string_view key, uint64_t& id) {
    // id is captured by reference and has to outlive the returned callable; the callers pass a
    // local that lives through the whole walk. The key is only a view, so its text must live as
    // long too, which string literals do.
    return [key, &id](ParameterParser& first, uint64_t& h) -> uint32_t {
        id = first.getParamAsUInt64(key, h);
        return first.getErrorCode();
    };
}

// A permission list: a header, then one permission per record.
template <typename ReadHeader, typename OnPerm>
uint32_t walkPermList(ParameterParser& pp, bool nameAllowed, ReadHeader readHeader, OnPerm onPerm) {
    return walkHeaderedList(pp, readHeader, [&](ParameterParser& rec) -> uint32_t {
        // A fresh record for each entry, handed to onPerm only after all its fields were read
        // without error.
        PermRecord p;
        if (uint32_t err = readPermRecord(rec, nameAllowed, p)) return err;
        onPerm(p);
        return 0;
    });
}

}  // namespace

// Raises one event per group while it reads, then the finished event. If the third record is bad,
// the listener has received two groups and no finished event, so only the finished event tells
// that the list is complete.
uint32_t ServerConnectionHandler::processServerGroupList(ParameterParser& pp) {
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        // Declared inside the loop so that optional fields absent from this record read as 0 and
        // do not keep the values of the group before.
        GroupRecord g;
        if (uint32_t err = readGroupRecord(*rec, "sgid", g)) return err;
        raise(VMX_EXTRA_SLOT(onServerGroupListEvent), m_serverConnectionHandlerID, g.id, g.name.c_str(), g.type,
              g.iconId, g.saveDb, g.sortId, g.nameMode, g.modifyPower, g.memberAddPower, g.memberRemovePower);
    }
    raise(VMX_EXTRA_SLOT(onServerGroupListFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

// Has no check for an empty notification, unlike the server group list: with no records it raises
// just the finished event and returns 0.
uint32_t ServerConnectionHandler::processChannelGroupList(ParameterParser& pp) {
    notify::Records records(pp);
    while (ParameterParser* rec = records.next()) {
        GroupRecord g;
        if (uint32_t err = readGroupRecord(*rec, "cgid", g)) return err;
        raise(VMX_EXTRA_SLOT(onChannelGroupListEvent), m_serverConnectionHandlerID, g.id, g.name.c_str(), g.type,
              g.iconId, g.saveDb, g.sortId, g.nameMode, g.modifyPower, g.memberAddPower, g.memberRemovePower);
    }
    raise(VMX_EXTRA_SLOT(onChannelGroupListFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

// The groups of a client, one per record. No finished event follows, so the listener gets no sign
// of the end from here.
uint32_t ServerConnectionHandler::processServerGroupsByClientID(ParameterParser& pp) {
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        notify::FieldReader f(*rec);
        std::string name = f.text("name");
        uint64_t sgid = f.u64("sgid");
        uint64_t cldbid = f.u64("cldbid");
        if (f.error()) return f.error();
        raise(VMX_EXTRA_SLOT(onServerGroupByClientIDEvent), m_serverConnectionHandlerID, name.c_str(), sgid, cldbid);
    }
    return 0;
}

uint32_t ServerConnectionHandler::processServerGroupPermList(ParameterParser& pp) {
    uint64_t sgid = 0;
    // The lambda sees sgid by reference: it is 0 here and is filled by the header reader before
    // the first entry is handed over. The false means that each entry must carry a permid.
    const uint32_t err = walkPermList(pp, false, readIdHeader("sgid", sgid), [&](const PermRecord& p) {
        raise(VMX_EXTRA_SLOT(onServerGroupPermListEvent), m_serverConnectionHandlerID, sgid, p.permId, p.value,
              p.negated, p.skip);
    });
    if (err) return err;
    // Also reached for an empty list, since the walk returns 0 for a lone header; the listener
    // then gets the finished event with the group's id and no entries.
    raise(VMX_EXTRA_SLOT(onServerGroupPermListFinishedEvent), m_serverConnectionHandlerID, sgid);
    return 0;
}

// Only the first record has to name the group; its sgid is repeated in the event of every member.
// This list has no finished event.
uint32_t ServerConnectionHandler::processServerGroupClientList(ParameterParser& pp) {
    uint64_t sgid = 0;
    return walkHeaderedList(pp, readIdHeader("sgid", sgid), [&](ParameterParser& rec) -> uint32_t {
        notify::FieldReader f(rec);
        uint64_t cldbid = f.u64("cldbid");
        std::string nick, uid;
        // The nickname's presence decides for both texts. Without it the event carries two empty
        // strings, not null pointers.
        if (f.has("client_nickname")) {
            nick = f.text("client_nickname");
            uid = f.text("client_unique_identifier");
        }
        if (f.error()) return f.error();
        raise(VMX_EXTRA_SLOT(onServerGroupClientListEvent), m_serverConnectionHandlerID, sgid, cldbid, nick.c_str(),
              uid.c_str());
        return 0;
    });
}

// There is no header here: each record carries its own channel, client and group id. As with the
// channel group list, a notification without records still raises the finished event.
uint32_t ServerConnectionHandler::processChannelGroupClientList(ParameterParser& pp) {
    notify::Records records(pp);
    while (ParameterParser* rec = records.next()) {
        notify::FieldReader f(*rec);
        uint64_t cid = f.u64("cid");
        uint64_t cldbid = f.u64("cldbid");
        uint64_t cgid = f.u64("cgid");
        if (f.error()) return f.error();
        raise(VMX_EXTRA_SLOT(onChannelGroupClientListEvent), m_serverConnectionHandlerID, cid, cldbid, cgid);
    }
    raise(VMX_EXTRA_SLOT(onChannelGroupClientListFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

uint32_t ServerConnectionHandler::processChannelGroupPermList(ParameterParser& pp) {
    uint64_t cgid = 0;
    // Entries may name their permission by text here, so a listener must expect permission id 0.
    const uint32_t err = walkPermList(pp, true, readIdHeader("cgid", cgid), [&](const PermRecord& p) {
        raise(VMX_EXTRA_SLOT(onChannelGroupPermListEvent), m_serverConnectionHandlerID, cgid, p.permId, p.value,
              p.negated, p.skip);
    });
    if (err) return err;
    raise(VMX_EXTRA_SLOT(onChannelGroupPermListFinishedEvent), m_serverConnectionHandlerID, cgid);
    return 0;
}

uint32_t ServerConnectionHandler::processChannelPermList(ParameterParser& pp) {
    uint64_t cid = 0;
    // Channel permissions must come with their ids; permsid is not accepted in place of permid.
    const uint32_t err = walkPermList(pp, false, readIdHeader("cid", cid), [&](const PermRecord& p) {
        raise(VMX_EXTRA_SLOT(onChannelPermListEvent), m_serverConnectionHandlerID, cid, p.permId, p.value,
              p.negated, p.skip);
    });
    if (err) return err;
    raise(VMX_EXTRA_SLOT(onChannelPermListFinishedEvent), m_serverConnectionHandlerID, cid);
    return 0;
}

uint32_t ServerConnectionHandler::processClientPermList(ParameterParser& pp) {
    uint64_t cldbid = 0;
    // Works like the channel group list, with permsid accepted, but keyed by the client's database
    // id.
    const uint32_t err = walkPermList(pp, true, readIdHeader("cldbid", cldbid), [&](const PermRecord& p) {
        raise(VMX_EXTRA_SLOT(onClientPermListEvent), m_serverConnectionHandlerID, cldbid, p.permId, p.value,
              p.negated, p.skip);
    });
    if (err) return err;
    raise(VMX_EXTRA_SLOT(onClientPermListFinishedEvent), m_serverConnectionHandlerID, cldbid);
    return 0;
}

uint32_t ServerConnectionHandler::processChannelClientPermList(ParameterParser& pp) {
    uint64_t cid = 0, cldbid = 0;
    // Both ids are read with the same hint, so after the second read it stands behind the whole
    // header. With cid and cldbid alone in the record, count and hint are both 2 and the list
    // counts as empty.
    const auto readHeader = [&](ParameterParser& first, uint64_t& h) -> uint32_t {
        cid = first.getParamAsUInt64("cid", h);
        if (first.getErrorCode()) return first.getErrorCode();
        cldbid = first.getParamAsUInt64("cldbid", h);
        return first.getErrorCode();
    };
    const uint32_t err = walkPermList(pp, false, readHeader, [&](const PermRecord& p) {
        raise(VMX_EXTRA_SLOT(onChannelClientPermListEvent), m_serverConnectionHandlerID, cid, cldbid, p.permId,
              p.value, p.negated, p.skip);
    });
    if (err) return err;
    raise(VMX_EXTRA_SLOT(onChannelClientPermListFinishedEvent), m_serverConnectionHandlerID, cid, cldbid);
    return 0;
}

// Accepts two forms and picks one by the first record alone: with a permid there, every record
// must carry its own id; without it, the ids are counted out from the record order.
uint32_t ServerConnectionHandler::processPermissionList(ParameterParser& pp) {
    notify::Records records(pp);
    ParameterParser* first = records.next();
    if (first == nullptr) return ERROR_parameter_not_found;
    // Fetched once, so all permissions go to the same callback, and the catalogue loop can test it
    // for null before calling it directly.
    const auto listEvent = VMX_EXTRA_SLOT(onPermissionListEvent);
    uint64_t probe = 0;
    if (first->hasParam("permid", probe)) {
        for (ParameterParser* rec = first; rec != nullptr; rec = records.next()) {
            notify::FieldReader f(*rec);
            uint32_t id = f.u32("permid");
            std::string name = f.text("permname");
            std::string desc = f.text("permdesc");
            if (f.error()) return f.error();
            raise(listEvent, m_serverConnectionHandlerID, id, name.c_str(), desc.c_str());
        }
        raise(VMX_EXTRA_SLOT(onPermissionListFinishedEvent), m_serverConnectionHandlerID);
        return 0;
    }
    // Catalogue form: group end ids first, then the permissions numbered in
    // record order.
    ParameterParser* rec = first;
    // These records must all be there: running out of them, or a record without a readable
    // group_id_end, ends the list with an error. rec then stands on the first permission.
    for (int i = 0; i < kCatalogueGroupEndRecords; ++i) {
        if (rec == nullptr) return ERROR_parameter_not_found;
        uint64_t h = 0;
        uint32_t endId = rec->getParamAsUInt("group_id_end", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        raise(VMX_EXTRA_SLOT(onPermissionListGroupEndIDEvent), m_serverConnectionHandlerID, endId);
        rec = records.next();
    }
    // At least one permission has to follow the group ends, so a catalogue of group ends alone is
    // an error.
    if (rec == nullptr) return ERROR_parameter_not_found;
    // Raised before use, so the first permission gets number 1. Skipping or reordering a record
    // would shift the ids of all that follow.
    uint32_t number = 0;
    for (; rec != nullptr; rec = records.next()) {
        notify::FieldReader f(*rec);
        std::string name = f.text("permname");
        std::string desc = f.text("permdesc");
        if (f.error()) return f.error();
        // Without a listener the records are still read, so a malformed field is reported either
        // way; only the numbering and the companions are skipped.
        if (listEvent == nullptr) continue;
        ++number;
        listEvent(m_serverConnectionHandlerID, number, name.c_str(), desc.c_str());
        // Guards substr(2) below: a name needs its two-character prefix and at least one character
        // more. The permission itself has already been reported by then.
        if (name.size() < 3) return ERROR_invalid_parameter_size;
        // Swaps the prefix: "b_channel_create" becomes "i_needed_modify_power_channel_create".
        std::string companion = "i_needed_modify_power_" + name.substr(2);
        // Number 5 gives 5 | 0x8000 = 0x8005, or 32773. The ids of permissions and companions stay
        // apart as long as the numbers are below 0x8000. Companions have no description of their
        // own.
        listEvent(m_serverConnectionHandlerID, number | kNeededModifyPowerBit, companion.c_str(), "");
    }
    raise(VMX_EXTRA_SLOT(onPermissionListFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

uint32_t ServerConnectionHandler::processPermOverview(ParameterParser& pp) {
    uint64_t cldbid = 0, cid = 0;
    // The requester's return code may stand anywhere in the notification;
    // every record of the overview carries it so the answer finds its asker.
    std::string returnCode;
    // A hint of its own, so that this search does not disturb the hint that measures the header
    // later.
    uint64_t rh = 0;
    // The code is optional; when absent, the events carry an empty string.
    if (pp.hasParam("return_code", rh)) {
        returnCode = pp.getParamAsString("return_code", rh);
        if (pp.getErrorCode()) return pp.getErrorCode();
    }
    const auto readHeader = [&](ParameterParser& first, uint64_t& h) -> uint32_t {
        cldbid = first.getParamAsUInt64("cldbid", h);
        if (first.getErrorCode()) return first.getErrorCode();
        cid = first.getParamAsUInt64("cid", h);
        return first.getErrorCode();
    };
    const uint32_t err = walkHeaderedList(pp, readHeader, [&](ParameterParser& rec) -> uint32_t {
        notify::FieldReader f(rec);
        int32_t t = f.i32("t");
        uint64_t id1 = f.u64("id1");
        uint64_t id2 = f.u64("id2");
        uint16_t p = f.anyId("p");
        int32_t v = f.i32("v");
        // Flags are turned into 0 or 1 for the callback, as in readPermRecord.
        int n = f.flag("n") ? 1 : 0;
        int s = f.flag("s") ? 1 : 0;
        if (f.error()) return f.error();
        raise(VMX_EXTRA_SLOT(onPermissionOverviewEvent), m_serverConnectionHandlerID, cldbid, cid, t, id1, id2,
              static_cast<unsigned int>(p), v, n, s, returnCode.c_str());
        return 0;
    });
    if (err) return err;
    raise(VMX_EXTRA_SLOT(onPermissionOverviewFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

namespace {

// Shared by the added and deleted notifications, which differ only in the slot. The slot's type is
// a template parameter, so each caller can pass its own event's callback.
template <typename Slot>
uint32_t serverGroupMembership(ParameterParser& pp, uint64_t handlerId, Slot slot) {
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    Invoker invoker;
    // Read once, ahead of the records, and repeated in each event; if it fails, no event is
    // raised.
    if (uint32_t err = ServerConnectionHandler::readInvoker(pp, invoker)) return err;
    while (ParameterParser* rec = records.next()) {
        notify::FieldReader f(*rec);
        uint64_t sgid = f.u64("sgid");
        uint16_t clid = f.anyId("clid");
        std::string name = f.text("name");
        std::string cluid = f.text("cluid");
        if (f.error()) return f.error();
        raise(slot, handlerId, clid, name.c_str(), cluid.c_str(), sgid, invoker.id, invoker.name.c_str(),
              invoker.uniqueIdentifier.c_str());
    }
    return 0;
}

}  // namespace

uint32_t ServerConnectionHandler::processServerGroupClientAdded(ParameterParser& pp) {
    return serverGroupMembership(pp, m_serverConnectionHandlerID, VMX_EXTRA_SLOT(onServerGroupClientAddedEvent));
}

uint32_t ServerConnectionHandler::processServerGroupClientDeleted(ParameterParser& pp) {
    return serverGroupMembership(pp, m_serverConnectionHandlerID, VMX_EXTRA_SLOT(onServerGroupClientDeletedEvent));
}

// Pairs of permission id and value only, with no negated or skip flags and no header; an empty
// notification is an error and raises no finished event.
uint32_t ServerConnectionHandler::processClientNeededPermissions(ParameterParser& pp) {
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        notify::FieldReader f(*rec);
        uint32_t id = f.u32("permid");
        int32_t value = f.i32("permvalue");
        if (f.error()) return f.error();
        raise(VMX_EXTRA_SLOT(onClientNeededPermissionsEvent), m_serverConnectionHandlerID, id, value);
    }
    raise(VMX_EXTRA_SLOT(onClientNeededPermissionsFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

uint32_t ServerConnectionHandler::processClientChatClosed(ParameterParser& pp) {
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        notify::FieldReader f(*rec);
        uint16_t clid = f.anyId("clid");
        // Presence is kept apart from content, so textOrNull can tell an absent unique id from one
        // that was sent empty.
        bool hasUid = f.has("cluid");
        std::string uid = hasUid ? f.text("cluid") : std::string();
        if (f.error()) return f.error();
        raise(VMX_EXTRA_SLOT(onClientChatClosedEvent), m_serverConnectionHandlerID, clid,
              notify::textOrNull(uid, hasUid));
    }
    return 0;
}

// last_pos and file_size come once, in the first record, but reach the listener only with the
// finished event, after all the lines.
uint32_t ServerConnectionHandler::processServerLog(ParameterParser& pp) {
    notify::Records records(pp);
    ParameterParser* first = records.next();
    if (first == nullptr) return ERROR_parameter_not_found;
    uint64_t h = 0;
    uint64_t lastPos = first->getParamAsUInt64("last_pos", h);
    if (first->getErrorCode()) return first->getErrorCode();
    uint64_t fileSize = first->getParamAsUInt64("file_size", h);
    if (first->getErrorCode()) return first->getErrorCode();
    // The first record also carries a log line, so the loop starts with it. There is no check for
    // a header standing alone, as the permission lists have.
    for (ParameterParser* rec = first; rec != nullptr; rec = records.next()) {
        std::string line = paramTextAsString(*rec, "l");
        if (rec->getErrorCode()) return rec->getErrorCode();
        raise(VMX_EXTRA_SLOT(onServerLogEvent), m_serverConnectionHandlerID, line.c_str());
    }
    raise(VMX_EXTRA_SLOT(onServerLogFinishedEvent), m_serverConnectionHandlerID, lastPos, fileSize);
    return 0;
}
