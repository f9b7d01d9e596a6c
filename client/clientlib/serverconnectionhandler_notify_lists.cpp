// Answers about the server's client database, bans, complaints, privilege
// keys, temporary passwords and the server-query login. Nothing of their
// content is kept: each record becomes one event. Privilege keys and
// passwords are handed on as received and never logged.

#include <mutex>
#include <string>

#include "client/clientlib/serverconnectionhandler.h"
#include "client/clientlib/serverconnectionhandler_notify.h"
#include "common/errorcodes.h"
#include "common/log/log.h"
#include "common/stringhelp.h"

using notify::raise;

namespace {

// Creation time of a privilege key, sent as a decimal text. A text that is
// not a number is logged and counts as 0.
uint64_t convertTextToUInt64(const std::string& text) {
    // Empty text gives 0 without a log entry, so a 0 in the event may stand for an empty, an
    // unreadable or a real zero time. The failing text is quoted in the log, so never pass a
    // privilege key or password through here.
    if (text.empty()) return 0;
    bool failed = false;
    uint64_t v = stringToUInt64(text, failed);
    if (failed) {
        // Server data: logged at ERROR, never on the process-ending path.
        logMessage("Failed to convert string \"" + text + "\" to uint64", LogLevel_ERROR, "StringHelpers", 0);
        return 0;
    }
    return v;
}

// A client's name looked up by unique id or by database id: both answers
// carry the same three fields.
template <typename Slot>
uint32_t clientNameAnswer(ParameterParser& pp, uint64_t handlerId, Slot slot) {
    // Reads a single record straight from the notification and takes no lock itself; both callers
    // hold m_modelLock around it.
    notify::FieldReader f(pp);
    std::string uid = f.text("cluid");
    uint64_t cldbid = f.u64("cldbid");
    std::string name = f.text("name");
    if (f.error()) return f.error();
    raise(slot, handlerId, uid.c_str(), cldbid, name.c_str());
    return 0;
}

}  // namespace

// m_modelLock is held from here to the return, so each event, the finished one included, is raised
// under it. The other methods below follow the same pattern. An empty notification is an error and
// gives no finished event.
uint32_t ServerConnectionHandler::processClientDBList(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        notify::FieldReader f(*rec);
        uint64_t cldbid = f.u64("cldbid");
        std::string uid = f.text("client_unique_identifier");
        std::string nick = f.text("client_nickname");
        uint64_t created = f.u64("client_created");
        uint64_t lastConnected = f.u64("client_lastconnected");
        uint64_t total = f.u64("client_totalconnections");
        std::string description = f.text("client_description");
        // The address may be missing without failing the record; the event then gets an empty
        // string, not null.
        std::string lastIp = f.optionalText("client_lastip");
        // One check covers all reads above and comes before the event, so a listener never sees a
        // half-read client. Clients from earlier records have already been reported.
        if (f.error()) return f.error();
        // The pointers belong to strings of this loop pass and die with it; a listener that wants
        // to keep a text has to copy it.
        raise(VMX_EXTRA_SLOT(onClientDatabaseListEvent), m_serverConnectionHandlerID, cldbid, uid.c_str(), nick.c_str(),
              created, lastConnected, total, description.c_str(), lastIp.c_str());
    }
    raise(VMX_EXTRA_SLOT(onClientDatabaseListFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

// Built like the database list, but the records have no creation time or description, and the
// results go to their own pair of events.
uint32_t ServerConnectionHandler::processClientDBFind(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        notify::FieldReader f(*rec);
        uint64_t cldbid = f.u64("cldbid");
        std::string uid = f.text("client_unique_identifier");
        std::string nick = f.text("client_nickname");
        uint64_t lastConnected = f.u64("client_lastconnected");
        uint64_t total = f.u64("client_totalconnections");
        std::string lastIp = f.optionalText("client_lastip");
        if (f.error()) return f.error();
        raise(VMX_EXTRA_SLOT(onClientFindDBEvent), m_serverConnectionHandlerID, cldbid, uid.c_str(), nick.c_str(),
              lastConnected, total, lastIp.c_str());
    }
    raise(VMX_EXTRA_SLOT(onClientFindDBFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

// Answers with one pair of unique id and database id, so it reads pp directly without walking
// records and raises no finished event.
uint32_t ServerConnectionHandler::processClientDBIDFromUID(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::FieldReader f(pp);
    std::string uid = f.text("cluid");
    uint64_t cldbid = f.u64("cldbid");
    if (f.error()) return f.error();
    raise(VMX_EXTRA_SLOT(onClientDBIDfromUIDEvent), m_serverConnectionHandlerID, uid.c_str(), cldbid);
    return 0;
}

// Differs from the lookup by database id only in the slot. The lock is taken here because the
// shared helper does not take it.
uint32_t ServerConnectionHandler::processClientNameFromUID(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    return clientNameAnswer(pp, m_serverConnectionHandlerID, VMX_EXTRA_SLOT(onClientNamefromUIDEvent));
}

uint32_t ServerConnectionHandler::processClientNameFromDBID(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    return clientNameAnswer(pp, m_serverConnectionHandlerID, VMX_EXTRA_SLOT(onClientNamefromDBIDEvent));
}

uint32_t ServerConnectionHandler::processClientUIDFromClid(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::FieldReader f(pp);
    uint16_t clid = f.anyId("clid");
    std::string uid = f.text("cluid");
    // An answer without a nickname is still valid; the listener gets an empty string.
    std::string nick = f.optionalText("nickname");
    if (f.error()) return f.error();
    raise(VMX_EXTRA_SLOT(onClientUIDfromClientIDEvent), m_serverConnectionHandlerID, clid, uid.c_str(), nick.c_str());
    return 0;
}

// One event per ban and no finished event. A ban may hold any mix of ip, name and uid, so each of
// the three has its own presence flag.
uint32_t ServerConnectionHandler::processBanList(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        notify::FieldReader f(*rec);
        uint64_t banid = f.u64("banid");
        // Absent optional texts are passed as null; present ones (even empty) as text.
        bool hasIp = f.has("ip");
        std::string ip = hasIp ? f.text("ip") : std::string();
        bool hasName = f.has("name");
        std::string name = hasName ? f.text("name") : std::string();
        bool hasUid = f.has("uid");
        std::string uid = hasUid ? f.text("uid") : std::string();
        // Unlike the three texts above, an absent last nickname arrives as an empty string. It is
        // read here but passed as the event's last argument.
        std::string lastNick = f.optionalText("lastnickname");
        uint64_t created = f.u64("created");
        // An absent duration counts as 0, the same value as a sent 0.
        uint64_t duration = f.has("duration") ? f.u64("duration") : 0;
        std::string invokerName = f.text("invokername");
        uint64_t invokerDbid = f.u64("invokercldbid");
        std::string invokerUid = f.text("invokeruid");
        std::string reason = f.text("reason");
        int32_t enforcements = f.i32("enforcements");
        if (f.error()) return f.error();
        // The conditionals hand out null by the presence flags, not by emptiness: a record with an
        // empty ip and no name gives "" for the ip and null for the name. Passing c_str() alone
        // would blur the two cases.
        raise(VMX_EXTRA_SLOT(onBanListEvent), m_serverConnectionHandlerID, banid, hasIp ? ip.c_str() : nullptr,
              hasName ? name.c_str() : nullptr, hasUid ? uid.c_str() : nullptr, created, duration, invokerName.c_str(),
              invokerDbid, invokerUid.c_str(), reason.c_str(), enforcements, lastNick.c_str());
    }
    return 0;
}

// Each record names both sides, the target with tcldbid and tname and the source with fcldbid and
// fname. All fields are required, and no finished event follows.
uint32_t ServerConnectionHandler::processComplainList(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        notify::FieldReader f(*rec);
        uint64_t target = f.u64("tcldbid");
        std::string targetName = f.text("tname");
        uint64_t source = f.u64("fcldbid");
        std::string sourceName = f.text("fname");
        std::string message = f.text("message");
        uint64_t timestamp = f.u64("timestamp");
        if (f.error()) return f.error();
        raise(VMX_EXTRA_SLOT(onComplainListEvent), m_serverConnectionHandlerID, target, targetName.c_str(), source,
              sourceName.c_str(), message.c_str(), timestamp);
    }
    return 0;
}

uint32_t ServerConnectionHandler::processTokenList(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        notify::FieldReader f(*rec);
        std::string token = f.text("token");
        // Read as an unsigned 16-bit value and widened to int for the event, so the listener sees
        // 0 to 65535 and never a negative type.
        uint16_t type = f.anyId("token_type");
        uint64_t id1 = f.u64("token_id1");
        uint64_t id2 = f.u64("token_id2");
        // Taken as text, not as a number, so an unreadable time does not fail the record: it
        // becomes 0 in the event and the rest of the list goes on.
        std::string createdText = f.text("token_created");
        std::string description = f.text("token_description");
        if (f.error()) return f.error();
        raise(VMX_EXTRA_SLOT(onPrivilegeKeyListEvent), m_serverConnectionHandlerID, token.c_str(),
              static_cast<int>(type), id1, id2, convertTextToUInt64(createdText), description.c_str());
    }
    raise(VMX_EXTRA_SLOT(onPrivilegeKeyListFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

// The answer to a new key is the key alone, in one record; its type and ids come only with the key
// list.
uint32_t ServerConnectionHandler::processTokenAdd(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::FieldReader f(pp);
    std::string token = f.text("token");
    if (f.error()) return f.error();
    raise(VMX_EXTRA_SLOT(onPrivilegeKeyAddEvent), m_serverConnectionHandlerID, token.c_str());
    return 0;
}

// Raises one event per password and no finished event. pw_clear and tcpw go to the listener as
// received, so keep both out of any log message added here.
uint32_t ServerConnectionHandler::processServerTempPasswordList(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        notify::FieldReader f(*rec);
        std::string nick = f.text("nickname");
        std::string uid = f.text("uid");
        std::string desc = f.text("desc");
        std::string password = f.text("pw_clear");
        uint64_t start = f.u64("start");
        uint64_t end = f.u64("end");
        uint64_t tcid = f.u64("tcid");
        std::string tcpw = f.text("tcpw");
        if (f.error()) return f.error();
        raise(VMX_EXTRA_SLOT(onServerTemporaryPasswordListEvent), m_serverConnectionHandlerID, nick.c_str(),
              uid.c_str(), desc.c_str(), password.c_str(), start, end, tcid, tcpw.c_str());
    }
    return 0;
}

// A single password, passed on while the lock is held. The local string ends with this call, so
// the listener must copy what it needs.
uint32_t ServerConnectionHandler::processClientServerQueryLoginPassword(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::FieldReader f(pp);
    std::string password = f.text("client_login_password");
    if (f.error()) return f.error();
    raise(VMX_EXTRA_SLOT(onClientServerQueryLoginPasswordEvent), m_serverConnectionHandlerID, password.c_str());
    return 0;
}
