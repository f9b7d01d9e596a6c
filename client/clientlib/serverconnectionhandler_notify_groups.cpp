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

struct GroupRecord {
    uint64_t id = 0;
    std::string name;
    int32_t type = 0, iconId = 0, saveDb = 0, sortId = 0, nameMode = 0;
    int32_t modifyPower = 0, memberAddPower = 0, memberRemovePower = 0;
};

uint32_t readGroupRecord(ParameterParser& rec, std::string_view idKey, GroupRecord& g) {
    uint64_t h = 0;
    g.id = rec.getParamAsUInt64(idKey, h);
    if (rec.getErrorCode()) return rec.getErrorCode();
    g.name = rec.getParamAsString("name", h);
    if (rec.getErrorCode()) return rec.getErrorCode();
    g.type = rec.getParamAsInt("type", h);
    if (rec.getErrorCode()) return rec.getErrorCode();
    g.iconId = rec.getParamAsInt("iconid", h);
    if (rec.getErrorCode()) return rec.getErrorCode();
    g.saveDb = rec.getParamAsInt("savedb", h);
    if (rec.getErrorCode()) return rec.getErrorCode();
    if (rec.hasParam("sortid", h)) {
        g.sortId = rec.getParamAsInt("sortid", h);
        if (rec.getErrorCode()) return rec.getErrorCode();
        g.nameMode = rec.getParamAsInt("namemode", h);
        if (rec.getErrorCode()) return rec.getErrorCode();
    }
    if (rec.hasParam("n_modifyp", h)) {
        g.modifyPower = rec.getParamAsInt("n_modifyp", h);
        if (rec.getErrorCode()) return rec.getErrorCode();
        g.memberAddPower = rec.getParamAsInt("n_member_addp", h);
        if (rec.getErrorCode()) return rec.getErrorCode();
        g.memberRemovePower = rec.getParamAsInt("n_member_removep", h);
        if (rec.getErrorCode()) return rec.getErrorCode();
    }
    return 0;
}

struct PermRecord {
    uint32_t permId = 0;
    int32_t value = 0;
    int negated = 0;
    int skip = 0;
};

// `nameAllowed`: the list may name a permission by "permsid" instead of its
// id; such a record is reported with id 0.
uint32_t readPermRecord(ParameterParser& rec, bool nameAllowed, PermRecord& p) {
    uint64_t h = 0;
    if (nameAllowed && !rec.hasParam("permid", h)) {
        rec.getParamAsString("permsid", h);
        if (rec.getErrorCode()) return rec.getErrorCode();
        p.permId = 0;
    } else {
        p.permId = rec.getParamAsUInt("permid", h);
        if (rec.getErrorCode()) return rec.getErrorCode();
    }
    p.value = rec.getParamAsInt("permvalue", h);
    if (rec.getErrorCode()) return rec.getErrorCode();
    p.negated = rec.getParamAsBool("permnegated", h) ? 1 : 0;
    if (rec.getErrorCode()) return rec.getErrorCode();
    p.skip = rec.getParamAsBool("permskip", h) ? 1 : 0;
    if (rec.getErrorCode()) return rec.getErrorCode();
    return 0;
}

// Whether the header read ended the first record: the list is empty.
bool headerEndsRecord(const ParameterParser& first, uint64_t hint) {
    return hint == first.getParamCount();
}

}  // namespace

uint32_t ServerConnectionHandler::processServerGroupList(ParameterParser& pp) {
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        GroupRecord g;
        if (uint32_t err = readGroupRecord(*rec, "sgid", g)) return err;
        raise(VMX_EXTRA_SLOT(onServerGroupListEvent), m_serverConnectionHandlerID, g.id, g.name.c_str(), g.type,
              g.iconId, g.saveDb, g.sortId, g.nameMode, g.modifyPower, g.memberAddPower, g.memberRemovePower);
    }
    raise(VMX_EXTRA_SLOT(onServerGroupListFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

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

uint32_t ServerConnectionHandler::processServerGroupsByClientID(ParameterParser& pp) {
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        std::string name = rec->getParamAsString("name", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t sgid = rec->getParamAsUInt64("sgid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t cldbid = rec->getParamAsUInt64("cldbid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        raise(VMX_EXTRA_SLOT(onServerGroupByClientIDEvent), m_serverConnectionHandlerID, name.c_str(), sgid, cldbid);
    }
    return 0;
}

uint32_t ServerConnectionHandler::processServerGroupPermList(ParameterParser& pp) {
    notify::Records records(pp);
    ParameterParser* first = records.next();
    if (first == nullptr) return ERROR_parameter_not_found;
    uint64_t h = 0;
    uint64_t sgid = first->getParamAsUInt64("sgid", h);
    if (first->getErrorCode()) return first->getErrorCode();
    if (!headerEndsRecord(*first, h)) {
        for (ParameterParser* rec = first; rec != nullptr; rec = records.next()) {
            PermRecord p;
            if (uint32_t err = readPermRecord(*rec, false, p)) return err;
            raise(VMX_EXTRA_SLOT(onServerGroupPermListEvent), m_serverConnectionHandlerID, sgid, p.permId, p.value,
                  p.negated, p.skip);
        }
    }
    raise(VMX_EXTRA_SLOT(onServerGroupPermListFinishedEvent), m_serverConnectionHandlerID, sgid);
    return 0;
}

uint32_t ServerConnectionHandler::processServerGroupClientList(ParameterParser& pp) {
    notify::Records records(pp);
    ParameterParser* first = records.next();
    if (first == nullptr) return ERROR_parameter_not_found;
    uint64_t h = 0;
    uint64_t sgid = first->getParamAsUInt64("sgid", h);
    if (first->getErrorCode()) return first->getErrorCode();
    if (headerEndsRecord(*first, h)) return 0;
    for (ParameterParser* rec = first; rec != nullptr; rec = records.next()) {
        uint64_t rh = 0;
        uint64_t cldbid = rec->getParamAsUInt64("cldbid", rh);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string nick, uid;
        if (rec->hasParam("client_nickname", rh)) {
            nick = rec->getParamAsString("client_nickname", rh);
            if (rec->getErrorCode()) return rec->getErrorCode();
            uid = rec->getParamAsString("client_unique_identifier", rh);
            if (rec->getErrorCode()) return rec->getErrorCode();
        }
        raise(VMX_EXTRA_SLOT(onServerGroupClientListEvent), m_serverConnectionHandlerID, sgid, cldbid, nick.c_str(),
              uid.c_str());
    }
    return 0;
}

uint32_t ServerConnectionHandler::processChannelGroupClientList(ParameterParser& pp) {
    notify::Records records(pp);
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        uint64_t cid = rec->getParamAsUInt64("cid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t cldbid = rec->getParamAsUInt64("cldbid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t cgid = rec->getParamAsUInt64("cgid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        raise(VMX_EXTRA_SLOT(onChannelGroupClientListEvent), m_serverConnectionHandlerID, cid, cldbid, cgid);
    }
    raise(VMX_EXTRA_SLOT(onChannelGroupClientListFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

uint32_t ServerConnectionHandler::processChannelGroupPermList(ParameterParser& pp) {
    notify::Records records(pp);
    ParameterParser* first = records.next();
    if (first == nullptr) return ERROR_parameter_not_found;
    uint64_t h = 0;
    uint64_t cgid = first->getParamAsUInt64("cgid", h);
    if (first->getErrorCode()) return first->getErrorCode();
    if (!headerEndsRecord(*first, h)) {
        for (ParameterParser* rec = first; rec != nullptr; rec = records.next()) {
            PermRecord p;
            if (uint32_t err = readPermRecord(*rec, true, p)) return err;
            raise(VMX_EXTRA_SLOT(onChannelGroupPermListEvent), m_serverConnectionHandlerID, cgid, p.permId, p.value,
                  p.negated, p.skip);
        }
    }
    raise(VMX_EXTRA_SLOT(onChannelGroupPermListFinishedEvent), m_serverConnectionHandlerID, cgid);
    return 0;
}

uint32_t ServerConnectionHandler::processChannelPermList(ParameterParser& pp) {
    notify::Records records(pp);
    ParameterParser* first = records.next();
    if (first == nullptr) return ERROR_parameter_not_found;
    uint64_t h = 0;
    uint64_t cid = first->getParamAsUInt64("cid", h);
    if (first->getErrorCode()) return first->getErrorCode();
    if (!headerEndsRecord(*first, h)) {
        for (ParameterParser* rec = first; rec != nullptr; rec = records.next()) {
            PermRecord p;
            if (uint32_t err = readPermRecord(*rec, false, p)) return err;
            raise(VMX_EXTRA_SLOT(onChannelPermListEvent), m_serverConnectionHandlerID, cid, p.permId, p.value,
                  p.negated, p.skip);
        }
    }
    raise(VMX_EXTRA_SLOT(onChannelPermListFinishedEvent), m_serverConnectionHandlerID, cid);
    return 0;
}

uint32_t ServerConnectionHandler::processClientPermList(ParameterParser& pp) {
    notify::Records records(pp);
    ParameterParser* first = records.next();
    if (first == nullptr) return ERROR_parameter_not_found;
    uint64_t h = 0;
    uint64_t cldbid = first->getParamAsUInt64("cldbid", h);
    if (first->getErrorCode()) return first->getErrorCode();
    if (!headerEndsRecord(*first, h)) {
        for (ParameterParser* rec = first; rec != nullptr; rec = records.next()) {
            PermRecord p;
            if (uint32_t err = readPermRecord(*rec, true, p)) return err;
            raise(VMX_EXTRA_SLOT(onClientPermListEvent), m_serverConnectionHandlerID, cldbid, p.permId, p.value,
                  p.negated, p.skip);
        }
    }
    raise(VMX_EXTRA_SLOT(onClientPermListFinishedEvent), m_serverConnectionHandlerID, cldbid);
    return 0;
}

uint32_t ServerConnectionHandler::processChannelClientPermList(ParameterParser& pp) {
    notify::Records records(pp);
    ParameterParser* first = records.next();
    if (first == nullptr) return ERROR_parameter_not_found;
    uint64_t h = 0;
    uint64_t cid = first->getParamAsUInt64("cid", h);
    if (first->getErrorCode()) return first->getErrorCode();
    uint64_t cldbid = first->getParamAsUInt64("cldbid", h);
    if (first->getErrorCode()) return first->getErrorCode();
    if (!headerEndsRecord(*first, h)) {
        for (ParameterParser* rec = first; rec != nullptr; rec = records.next()) {
            PermRecord p;
            if (uint32_t err = readPermRecord(*rec, false, p)) return err;
            raise(VMX_EXTRA_SLOT(onChannelClientPermListEvent), m_serverConnectionHandlerID, cid, cldbid, p.permId,
                  p.value, p.negated, p.skip);
        }
    }
    raise(VMX_EXTRA_SLOT(onChannelClientPermListFinishedEvent), m_serverConnectionHandlerID, cid, cldbid);
    return 0;
}

uint32_t ServerConnectionHandler::processPermissionList(ParameterParser& pp) {
    notify::Records records(pp);
    ParameterParser* first = records.next();
    if (first == nullptr) return ERROR_parameter_not_found;
    const auto listEvent = VMX_EXTRA_SLOT(onPermissionListEvent);
    uint64_t probe = 0;
    if (first->hasParam("permid", probe)) {
        for (ParameterParser* rec = first; rec != nullptr; rec = records.next()) {
            uint64_t h = 0;
            uint32_t id = rec->getParamAsUInt("permid", h);
            if (rec->getErrorCode()) return rec->getErrorCode();
            std::string name = rec->getParamAsString("permname", h);
            if (rec->getErrorCode()) return rec->getErrorCode();
            std::string desc = rec->getParamAsString("permdesc", h);
            if (rec->getErrorCode()) return rec->getErrorCode();
            raise(listEvent, m_serverConnectionHandlerID, id, name.c_str(), desc.c_str());
        }
        raise(VMX_EXTRA_SLOT(onPermissionListFinishedEvent), m_serverConnectionHandlerID);
        return 0;
    }
    // Catalogue form: group end ids first, then the permissions numbered in
    // record order.
    ParameterParser* rec = first;
    for (int i = 0; i < kCatalogueGroupEndRecords; ++i) {
        if (rec == nullptr) return ERROR_parameter_not_found;
        uint64_t h = 0;
        uint32_t endId = rec->getParamAsUInt("group_id_end", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        raise(VMX_EXTRA_SLOT(onPermissionListGroupEndIDEvent), m_serverConnectionHandlerID, endId);
        rec = records.next();
    }
    if (rec == nullptr) return ERROR_parameter_not_found;
    uint32_t number = 0;
    for (; rec != nullptr; rec = records.next()) {
        uint64_t h = 0;
        std::string name = rec->getParamAsString("permname", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string desc = rec->getParamAsString("permdesc", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        if (listEvent == nullptr) continue;
        ++number;
        listEvent(m_serverConnectionHandlerID, number, name.c_str(), desc.c_str());
        if (name.size() < 3) return ERROR_invalid_parameter_size;
        std::string companion = "i_needed_modify_power_" + name.substr(2);
        listEvent(m_serverConnectionHandlerID, number | kNeededModifyPowerBit, companion.c_str(), "");
    }
    raise(VMX_EXTRA_SLOT(onPermissionListFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

uint32_t ServerConnectionHandler::processPermOverview(ParameterParser& pp) {
    notify::Records records(pp);
    ParameterParser* first = records.next();
    if (first == nullptr) return ERROR_parameter_not_found;
    uint64_t h = 0;
    uint64_t cldbid = first->getParamAsUInt64("cldbid", h);
    if (first->getErrorCode()) return first->getErrorCode();
    uint64_t cid = first->getParamAsUInt64("cid", h);
    if (first->getErrorCode()) return first->getErrorCode();
    if (!headerEndsRecord(*first, h)) {
        for (ParameterParser* rec = first; rec != nullptr; rec = records.next()) {
            uint64_t rh = 0;
            int32_t t = rec->getParamAsInt("t", rh);
            if (rec->getErrorCode()) return rec->getErrorCode();
            uint64_t id1 = rec->getParamAsUInt64("id1", rh);
            if (rec->getErrorCode()) return rec->getErrorCode();
            uint64_t id2 = rec->getParamAsUInt64("id2", rh);
            if (rec->getErrorCode()) return rec->getErrorCode();
            uint16_t p = rec->getParamAsAnyID("p", rh);
            if (rec->getErrorCode()) return rec->getErrorCode();
            int32_t v = rec->getParamAsInt("v", rh);
            if (rec->getErrorCode()) return rec->getErrorCode();
            int n = rec->getParamAsBool("n", rh) ? 1 : 0;
            if (rec->getErrorCode()) return rec->getErrorCode();
            int s = rec->getParamAsBool("s", rh) ? 1 : 0;
            if (rec->getErrorCode()) return rec->getErrorCode();
            // The event carries no return code (the callback table has no
            // argument for it), so "return_code" is not read.
            raise(VMX_EXTRA_SLOT(onPermissionOverviewEvent), m_serverConnectionHandlerID, cldbid, cid, t, id1, id2,
                  static_cast<unsigned int>(p), v, n, s);
        }
    }
    raise(VMX_EXTRA_SLOT(onPermissionOverviewFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

namespace {

template <typename Slot>
uint32_t serverGroupMembership(ParameterParser& pp, uint64_t handlerId, Slot slot) {
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    Invoker invoker;
    if (uint32_t err = ServerConnectionHandler::readInvoker(pp, invoker)) return err;
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        uint64_t sgid = rec->getParamAsUInt64("sgid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint16_t clid = rec->getParamAsAnyID("clid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string name = rec->getParamAsString("name", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string cluid = rec->getParamAsString("cluid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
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

uint32_t ServerConnectionHandler::processClientNeededPermissions(ParameterParser& pp) {
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        uint32_t id = rec->getParamAsUInt("permid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        int32_t value = rec->getParamAsInt("permvalue", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        raise(VMX_EXTRA_SLOT(onClientNeededPermissionsEvent), m_serverConnectionHandlerID, id, value);
    }
    raise(VMX_EXTRA_SLOT(onClientNeededPermissionsFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

uint32_t ServerConnectionHandler::processClientChatClosed(ParameterParser& pp) {
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        uint16_t clid = rec->getParamAsAnyID("clid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        bool hasUid = rec->hasParam("cluid", h);
        std::string uid = hasUid ? rec->getParamAsString("cluid", h) : std::string();
        if (rec->getErrorCode()) return rec->getErrorCode();
        raise(VMX_EXTRA_SLOT(onClientChatClosedEvent), m_serverConnectionHandlerID, clid,
              notify::textOrNull(uid, hasUid));
    }
    return 0;
}

uint32_t ServerConnectionHandler::processServerLog(ParameterParser& pp) {
    notify::Records records(pp);
    ParameterParser* first = records.next();
    if (first == nullptr) return ERROR_parameter_not_found;
    uint64_t h = 0;
    uint64_t lastPos = first->getParamAsUInt64("last_pos", h);
    if (first->getErrorCode()) return first->getErrorCode();
    uint64_t fileSize = first->getParamAsUInt64("file_size", h);
    if (first->getErrorCode()) return first->getErrorCode();
    for (ParameterParser* rec = first; rec != nullptr; rec = records.next()) {
        std::string line = paramTextAsString(*rec, "l");
        if (rec->getErrorCode()) return rec->getErrorCode();
        raise(VMX_EXTRA_SLOT(onServerLogEvent), m_serverConnectionHandlerID, line.c_str());
    }
    raise(VMX_EXTRA_SLOT(onServerLogFinishedEvent), m_serverConnectionHandlerID, lastPos, fileSize);
    return 0;
}
