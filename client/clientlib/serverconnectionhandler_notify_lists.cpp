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

// Optional text of a record: the empty text when absent.
std::string optionalText(ParameterParser& rec, std::string_view key, uint64_t& hint, uint32_t& error) {
    if (!rec.hasParam(key, hint)) return std::string();
    std::string v = rec.getParamAsString(key, hint);
    error = rec.getErrorCode();
    return v;
}

// Creation time of a privilege key, sent as a decimal text. A text that is
// not a number is logged and counts as 0.
uint64_t creationTimeFromText(const std::string& text) {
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

}  // namespace

uint32_t ServerConnectionHandler::processClientDBList(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        uint64_t cldbid = rec->getParamAsUInt64("cldbid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string uid = rec->getParamAsString("client_unique_identifier", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string nick = rec->getParamAsString("client_nickname", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t created = rec->getParamAsUInt64("client_created", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t lastConnected = rec->getParamAsUInt64("client_lastconnected", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t total = rec->getParamAsUInt64("client_totalconnections", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string description = rec->getParamAsString("client_description", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint32_t err = 0;
        std::string lastIp = optionalText(*rec, "client_lastip", h, err);
        if (err) return err;
        raise(VMX_EXTRA_SLOT(onClientDatabaseListEvent), m_serverConnectionHandlerID, cldbid, uid.c_str(), nick.c_str(),
              created, lastConnected, total, description.c_str(), lastIp.c_str());
    }
    raise(VMX_EXTRA_SLOT(onClientDatabaseListFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

uint32_t ServerConnectionHandler::processClientDBFind(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        uint64_t cldbid = rec->getParamAsUInt64("cldbid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string uid = rec->getParamAsString("client_unique_identifier", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string nick = rec->getParamAsString("client_nickname", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t lastConnected = rec->getParamAsUInt64("client_lastconnected", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t total = rec->getParamAsUInt64("client_totalconnections", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint32_t err = 0;
        std::string lastIp = optionalText(*rec, "client_lastip", h, err);
        if (err) return err;
        raise(VMX_EXTRA_SLOT(onClientFindDBEvent), m_serverConnectionHandlerID, cldbid, uid.c_str(), nick.c_str(),
              lastConnected, total, lastIp.c_str());
    }
    raise(VMX_EXTRA_SLOT(onClientFindDBFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

uint32_t ServerConnectionHandler::processClientDBIDFromUID(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    uint64_t h = 0;
    std::string uid = pp.getParamAsString("cluid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    uint64_t cldbid = pp.getParamAsUInt64("cldbid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    raise(VMX_EXTRA_SLOT(onClientDBIDfromUIDEvent), m_serverConnectionHandlerID, uid.c_str(), cldbid);
    return 0;
}

uint32_t ServerConnectionHandler::processClientNameFromUID(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    uint64_t h = 0;
    std::string uid = pp.getParamAsString("cluid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    uint64_t cldbid = pp.getParamAsUInt64("cldbid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    std::string name = pp.getParamAsString("name", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    raise(VMX_EXTRA_SLOT(onClientNamefromUIDEvent), m_serverConnectionHandlerID, uid.c_str(), cldbid, name.c_str());
    return 0;
}

uint32_t ServerConnectionHandler::processClientNameFromDBID(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    uint64_t h = 0;
    std::string uid = pp.getParamAsString("cluid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    uint64_t cldbid = pp.getParamAsUInt64("cldbid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    std::string name = pp.getParamAsString("name", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    raise(VMX_EXTRA_SLOT(onClientNamefromDBIDEvent), m_serverConnectionHandlerID, uid.c_str(), cldbid, name.c_str());
    return 0;
}

uint32_t ServerConnectionHandler::processClientUIDFromClid(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    uint64_t h = 0;
    uint16_t clid = pp.getParamAsAnyID("clid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    std::string uid = pp.getParamAsString("cluid", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    uint32_t err = 0;
    std::string nick = optionalText(pp, "nickname", h, err);
    if (err) return err;
    raise(VMX_EXTRA_SLOT(onClientUIDfromClientIDEvent), m_serverConnectionHandlerID, clid, uid.c_str(), nick.c_str());
    return 0;
}

uint32_t ServerConnectionHandler::processBanList(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        uint64_t banid = rec->getParamAsUInt64("banid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        // Absent optional texts are passed as null; present ones (even empty) as text.
        bool hasIp = rec->hasParam("ip", h);
        std::string ip = hasIp ? rec->getParamAsString("ip", h) : std::string();
        if (rec->getErrorCode()) return rec->getErrorCode();
        bool hasName = rec->hasParam("name", h);
        std::string name = hasName ? rec->getParamAsString("name", h) : std::string();
        if (rec->getErrorCode()) return rec->getErrorCode();
        bool hasUid = rec->hasParam("uid", h);
        std::string uid = hasUid ? rec->getParamAsString("uid", h) : std::string();
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint32_t err = 0;
        std::string lastNick = optionalText(*rec, "lastnickname", h, err);
        if (err) return err;
        uint64_t created = rec->getParamAsUInt64("created", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t duration = 0;
        if (rec->hasParam("duration", h)) {
            duration = rec->getParamAsUInt64("duration", h);
            if (rec->getErrorCode()) return rec->getErrorCode();
        }
        std::string invokerName = rec->getParamAsString("invokername", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t invokerDbid = rec->getParamAsUInt64("invokercldbid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string invokerUid = rec->getParamAsString("invokeruid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string reason = rec->getParamAsString("reason", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        int32_t enforcements = rec->getParamAsInt("enforcements", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        raise(VMX_EXTRA_SLOT(onBanListEvent), m_serverConnectionHandlerID, banid, hasIp ? ip.c_str() : nullptr,
              hasName ? name.c_str() : nullptr, hasUid ? uid.c_str() : nullptr, created, duration, invokerName.c_str(),
              invokerDbid, invokerUid.c_str(), reason.c_str(), enforcements, lastNick.c_str());
    }
    return 0;
}

uint32_t ServerConnectionHandler::processComplainList(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        uint64_t target = rec->getParamAsUInt64("tcldbid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string targetName = rec->getParamAsString("tname", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t source = rec->getParamAsUInt64("fcldbid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string sourceName = rec->getParamAsString("fname", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string message = rec->getParamAsString("message", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t timestamp = rec->getParamAsUInt64("timestamp", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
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
        uint64_t h = 0;
        std::string token = rec->getParamAsString("token", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint16_t type = rec->getParamAsAnyID("token_type", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t id1 = rec->getParamAsUInt64("token_id1", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t id2 = rec->getParamAsUInt64("token_id2", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string createdText = rec->getParamAsString("token_created", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string description = rec->getParamAsString("token_description", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        raise(VMX_EXTRA_SLOT(onPrivilegeKeyListEvent), m_serverConnectionHandlerID, token.c_str(),
              static_cast<int>(type), id1, id2, creationTimeFromText(createdText), description.c_str());
    }
    raise(VMX_EXTRA_SLOT(onPrivilegeKeyListFinishedEvent), m_serverConnectionHandlerID);
    return 0;
}

uint32_t ServerConnectionHandler::processTokenAdd(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    uint64_t h = 0;
    std::string token = pp.getParamAsString("token", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    raise(VMX_EXTRA_SLOT(onPrivilegeKeyAddEvent), m_serverConnectionHandlerID, token.c_str());
    return 0;
}

uint32_t ServerConnectionHandler::processServerTempPasswordList(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    notify::Records records(pp);
    if (records.empty()) return ERROR_parameter_not_found;
    while (ParameterParser* rec = records.next()) {
        uint64_t h = 0;
        std::string nick = rec->getParamAsString("nickname", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string uid = rec->getParamAsString("uid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string desc = rec->getParamAsString("desc", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string password = rec->getParamAsString("pw_clear", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t start = rec->getParamAsUInt64("start", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t end = rec->getParamAsUInt64("end", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        uint64_t tcid = rec->getParamAsUInt64("tcid", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        std::string tcpw = rec->getParamAsString("tcpw", h);
        if (rec->getErrorCode()) return rec->getErrorCode();
        raise(VMX_EXTRA_SLOT(onServerTemporaryPasswordListEvent), m_serverConnectionHandlerID, nick.c_str(),
              uid.c_str(), desc.c_str(), password.c_str(), start, end, tcid, tcpw.c_str());
    }
    return 0;
}

uint32_t ServerConnectionHandler::processClientServerQueryLoginPassword(ParameterParser& pp) {
    std::lock_guard lock(m_modelLock);
    uint64_t h = 0;
    std::string password = pp.getParamAsString("client_login_password", h);
    if (pp.getErrorCode()) return pp.getErrorCode();
    raise(VMX_EXTRA_SLOT(onClientServerQueryLoginPasswordEvent), m_serverConnectionHandlerID, password.c_str());
    return 0;
}
