// The loopback server's script calls for chat and offline messages.
#include "loopbackserver.h"

namespace vmx::loopback {

// Takes m_mutex like every script call in this file, so the switch cannot change halfway through
// another call that holds the lock.
void LoopbackServer::setRefuseOfflineMessages(bool on)
{
    std::lock_guard lk(m_mutex);
    m_chat->refuseMessageAdd = on;
}

void LoopbackServer::setRefuseDatabaseFind(bool on)
{
    std::lock_guard lk(m_mutex);
    m_chat->refuseDatabaseFind = on;
}

uint64_t LoopbackServer::addDatabaseClient(const std::string &uid, const std::string &nickname)
{
    std::lock_guard lk(m_mutex);
    return m_chat->addDatabaseClient(uid, nickname);
}

// The store adds the message and fills out with whatever has to reach sessions because of it. That
// is delivered before the lock is released, so no other locked call can run between storing and
// sending. The ID is returned whether or not anything was sent.
uint64_t LoopbackServer::scriptOfflineMessage(const std::string &toUid, const std::string &fromUid,
                                              const std::string &subject, const std::string &body,
                                              uint64_t timestamp, bool read)
{
    std::lock_guard lk(m_mutex);
    std::vector<Outgoing> out;
    const uint64_t id = m_chat->addOfflineMessage(toUid, fromUid, subject, body, timestamp, read, *m_model, out);
    deliver(out);
    return id;
}

std::vector<StoredOfflineMessage> LoopbackServer::offlineMessages(const std::string &uid) const
{
    std::lock_guard lk(m_mutex);
    return m_chat->inbox(uid);
}

std::string LoopbackServer::uniqueIdOf(size_t session) const
{
    std::lock_guard lk(m_mutex);
    return m_model->uniqueId(session);
}

// Returns false and sends nothing when the session is not logged in. The sender's ID, name and
// identity go out as given, without a look at the model, so they need not belong to a client that
// is present.
bool LoopbackServer::scriptRawTextMessage(size_t session, int targetMode, uint16_t fromClid,
                                          const std::string &fromName, const std::string &fromUid,
                                          const std::string &msg)
{
    std::lock_guard lk(m_mutex);
    if (!m_model->loggedIn(session))
        return false;
    CommandText t("notifytextmessage");
    t.add("targetmode", (long long)targetMode).add("msg", msg);
    // Only target mode 1 names a target, which is the receiving session's own client ID. With
    // targetMode 2, for example, the record goes from msg straight to invokerid.
    if (targetMode == 1)
        t.add("target", (long long)m_model->clientId(session));
    t.add("invokerid", (long long)fromClid).add("invokername", fromName).add("invokeruid", fromUid);
    deliver({{session, t.str()}});
    return true;
}

} // namespace vmx::loopback
