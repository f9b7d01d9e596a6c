/*
 * Looks up, creates and forgets inbox windows by connection handler id. The table holds weak
 * pointers, so an entry whose inbox was destroyed reads as null and the next showOfflineMessages
 * builds a fresh one. Composers are opened without being entered, so a connection can have several
 * at once.
 */
#include "chat/offlinemessages/offlinemessagesdialogmanager.h"

#include "chat/offlinemessages/offlinemessagesdialog.h"
#include "chat/offlinemessages/offlinemessagesnew.h"
#include "serverview/serverview.h"


OfflineMessagesDialogManager::OfflineMessagesDialogManager() = default;

OfflineMessagesDialogManager::~OfflineMessagesDialogManager() = default;

OfflineMessagesDialog* OfflineMessagesDialogManager::dialog(uint64 scHandlerID) const {
    return m_dialogs.value(scHandlerID).data();
}

void OfflineMessagesDialogManager::refreshList(uint64 scHandlerID) {
    if (OfflineMessagesDialog* open = dialog(scHandlerID)) open->refreshList();
}

OfflineMessagesDialog* OfflineMessagesDialogManager::showOfflineMessages(ServerView* view) {
    if (view == nullptr) return nullptr;
    const uint64 id = view->getServerConnectionHandlerID();
    if (OfflineMessagesDialog* open = dialog(id)) {
        open->showDialog(true);
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* inbox = new OfflineMessagesDialog(view, nullptr);
    // Entered before it is shown, so that a lookup made while it loads already finds it instead of
    // creating a second inbox.
    insert(id, inbox);
    inbox->showDialog(false);
    return inbox;
}

void OfflineMessagesDialogManager::openCompose(uint64 scHandlerID, const QString& nickname,
                                               const QString& uniqueID) {
    OfflineMessagesNew::openCompose(scHandlerID, nickname, uniqueID);
}

void OfflineMessagesDialogManager::insert(uint64 scHandlerID, OfflineMessagesDialog* dialog) {
    m_dialogs.insert(scHandlerID, dialog);
}

void OfflineMessagesDialogManager::remove(uint64 scHandlerID, const OfflineMessagesDialog* dialog) {
    // A newer inbox of the same connection keeps its entry.
    auto it = m_dialogs.find(scHandlerID);
    // A null entry is left from a destroyed inbox and may go whoever asks.
    if (it != m_dialogs.end() && (it->isNull() || it->data() == dialog)) m_dialogs.erase(it);
}
