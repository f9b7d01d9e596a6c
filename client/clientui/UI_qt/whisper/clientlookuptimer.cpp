#include "clientlookuptimer.h"

#include <QTimer>

#include "serverview/clientidcallbacks.h"
#include "serverview/serverview.h"

namespace {
// A target out of view is asked after once every four and a half minutes:
// often enough to drop a client that left, rarely enough not to load the
// server with one request per target.
int g_intervalMs = 270000;
}  // namespace

int ClientLookupTimer::intervalMs() { return g_intervalMs; }
void ClientLookupTimer::setIntervalForTesting(int ms) { g_intervalMs = ms; }

ClientLookupTimer::ClientLookupTimer(const QString& clientUid, ServerView* view, QObject* parent)
    : QObject(parent), m_uid(clientUid), m_view(view), m_timer(new QTimer) {
    m_timer->setInterval(g_intervalMs);
    connect(m_timer, &QTimer::timeout, this, &ClientLookupTimer::onTimeout);
    m_timer->start();
}

ClientLookupTimer::~ClientLookupTimer() { delete m_timer; }

void ClientLookupTimer::restart() { m_timer->start(); }
bool ClientLookupTimer::isRunning() const { return m_timer->isActive() && m_timer->interval() == g_intervalMs; }

void ClientLookupTimer::onTimeout() {
    if (!m_view || !m_view->clientIDCallbacks()) return;
    QPointer<ClientLookupTimer> self(this);
    m_view->clientIDCallbacks()->request(
        m_view->getServerConnectionHandlerID(), m_uid,
        [self](const ClientIDCallbackData& answer) {
            if (self) self->onClientIDs(answer);
        },
        false, this);
}

void ClientLookupTimer::onClientIDs(const ClientIDCallbackData& answer) {
    ClientsList ids;
    for (const ClientIDCallbacks::ClientIDEntry& entry : answer.clients) ids.append(entry.clientID);
    emit clientLookupDone(m_uid, ids);
}
