/*
 * Answers questions about the current tab by asking the tab widget again on each call, so a tab
 * switch needs no update here. Handler and status come from the tab's view, the own client's id
 * and nickname from the client library, using that handler.
 */
#include "serverviewstatussource.h"

#include "serverviewmanager.h"

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_errors.h>

ServerViewStatusSource::ServerViewStatusSource(ServerViewManager* tabs, std::function<QString()> defaultIdentity)
    : ServerStatusSource(tabs), m_tabs(tabs), m_defaultIdentity(std::move(defaultIdentity)) {
    // Signal to signal: listeners of this object hear the tab widget's signals without knowing the
    // widget.
    connect(tabs, &ServerViewManager::serverStatusChanged, this, &ServerStatusSource::serverStatusChanged);
    connect(tabs, &ServerViewManager::tabsModified, this, &ServerStatusSource::tabsModified);
}

bool ServerViewStatusSource::hasCurrentTab() const {
    return m_tabs->getCurrentServerView() != nullptr;
}

uint64 ServerViewStatusSource::currentHandlerId() const {
    return m_tabs->getCurrentServerConnectionHandlerID();
}

int ServerViewStatusSource::currentStatus() const {
    const ServerViewBase* view = m_tabs->getCurrentServerView();
    return view != nullptr ? view->getConnectStatus() : ServerViewBase::Disconnected;
}

anyID ServerViewStatusSource::ownClientId() const {
    const uint64 handler = currentHandlerId();
    // A view may have a handler while disconnected, so both are checked before the library is
    // asked. 0 also stands for a failed query.
    if (handler == 0 || currentStatus() == ServerViewBase::Disconnected) return 0;
    anyID id = 0;
    if (vmxclient_getClientID(handler, &id) != ERROR_ok) return 0;
    return id;
}

QString ServerViewStatusSource::ownNickname() const {
    const uint64 handler = currentHandlerId();
    if (handler == 0 || currentStatus() == ServerViewBase::Disconnected) return {};
    char* nickname = nullptr;
    if (vmxclient_getClientSelfVariableAsString(handler, client_nickname, &nickname) != ERROR_ok) return {};
    // Copied into a QString first, because the next line releases the library's buffer.
    const QString result = nickname != nullptr ? QString::fromUtf8(nickname) : QString();
    vmxclient_freeMemory(nickname);
    return result;
}

QString ServerViewStatusSource::identityName() const {
    const ServerViewBase* view = m_tabs->getCurrentServerView();
    return view != nullptr ? view->getIdentityName() : QString();
}

// Calling an empty std::function throws, and the constructor's default argument is one, hence the
// test.
QString ServerViewStatusSource::defaultIdentityName() const { return m_defaultIdentity ? m_defaultIdentity() : QString(); }
