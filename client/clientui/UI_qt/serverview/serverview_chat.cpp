// Chat of the view: received text messages and pokes, parked own private
// messages, private chat tabs that follow their partner across reconnects,
// text-message sending and offline messages.

#include "serverview.h"

#include <QPointer>
#include <QApplication>
#include <QDateTime>
#include <QTime>

#include "bridge/errorcallbacklist.h"
#include "bridge/vmxbindings.h"
#include "clientidcallbacks.h"
#include "foundation/bbcodetext.h"
#include "foundation/textformat.h"
#include "pluginsupport.h"
#include "seams/serverviewseams.h"
#include "serverviewsupport.h"
#include "shell/pokedialog.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "tree/treeview.h"

namespace {
constexpr unsigned int kErrorNotConnected = 0x0702;
constexpr unsigned int kErrorInvalidClientID = 0x0200;
constexpr unsigned int kErrorInvalidClientType = 0x0204;
// A private message refused with this code gets no line in the chat: onPrivateTextMessageAnswer
// returns at once and leaves the answer's errorMessage as it came.
constexpr unsigned int kErrorClientFlooding = 0x020C;
constexpr int kClientTypeVariable = 40;  // client_type: 1 is a server-query client
// A poke for a window put away leaves its dialog's corner this far up and
// left of the window's centre.
constexpr int kPokeDialogCentreOffset = 100;

// Notification ids of chat events.
constexpr int kChatSentMessageClient = 0x6003;
constexpr int kChatReceivedMessageClient = 0x6004;
constexpr int kChatSentMessageChannel = 0x6005;
constexpr int kChatReceivedMessageChannel = 0x6006;
constexpr int kChatSentMessageServer = 0x6007;
constexpr int kChatReceivedMessageServer = 0x6008;
constexpr int kOtherReceivedPoke = 0xa001;

// Looked up anew at each call and dereferenced unchecked, so the chat seam has to be in place
// before a handler here runs.
SvChat& chat() { return *ServerViewSeams::current().chat; }

// Server text reaches the chat as plain text: "&" first so that an entity
// in the message shows literally.
QString escapeChatText(QString text) {
    // Example: "a<b" becomes "a&lt;b". Were this replacement the last one, it would turn the fresh
    // "&lt;" into "&amp;lt;" and the reader would see the entity instead of the sign.
    text.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    text.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    text.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return text;
}

// Both name and uniqueID hold the unique identifier. The readable title is no part of the
// specifier; callers hand it to printMessage or addNewTab separately, so a changed nickname does
// not change which tab is meant.
ChatTabSpecifier privateSpecifier(uint64 h, anyID clientID, const QString& uid) {
    ChatTabSpecifier s;
    s.scHandlerID = h;
    s.mode = TextMessageTarget_CLIENT;
    s.targetID = clientID;
    s.name = uid;
    s.uniqueID = uid;
    return s;
}

// Leaves name and uniqueID unset. That suits channel and server tabs, and also a lookup of a
// private tab when nothing but the client ID is known.
ChatTabSpecifier specifierOf(uint64 h, int mode, uint64 target) {
    ChatTabSpecifier s;
    s.scHandlerID = h;
    s.mode = mode;
    s.targetID = target;
    return s;
}

// Without a plugin host this yields false, so the event goes on as unhandled. The walk runs before
// the call returns, which is why callers may capture their locals by reference.
bool pluginsHandled(const std::function<bool(PluginSupport&)>& walk) { return g_pluginSupport && walk(*g_pluginSupport); }
}  // namespace

// ---- receiving

void ServerView::onTextMessage(anyID targetMode, anyID toID, anyID fromID, const QString& fromName,
                               const QString& fromUniqueIdentifier, const QString& message) {
    // The escaped form is for the chat and the log. Plugins are given the message as it arrived.
    const QString escaped = escapeChatText(message);
    SvIdentities& identities = *ServerViewSeams::current().identities;
    bool ignored = false;
    if (targetMode == TextMessageTarget_CLIENT)
        ignored = identities.ignoresPrivateMessages(fromUniqueIdentifier);
    else if (targetMode == TextMessageTarget_CHANNEL || targetMode == TextMessageTarget_SERVER)
        ignored = identities.ignoresPublicMessages(fromUniqueIdentifier);
    // Plugins are asked about ignored messages too and learn of it through the last argument.
    // Their answer can only suppress more: an ignored message stays ignored whatever they return.
    const bool handled = pluginsHandled([&](PluginSupport& host) {
        return host.textMessageEvent(m_scHandlerID, targetMode, toID, fromID, fromName, fromUniqueIdentifier, message,
                                     ignored);
    });
    // Stands before the early returns, so an ignored, plugin-handled or empty message still
    // touches its sender.
    ServerViewSeams::current().whisper->touchClient(m_scHandlerID, fromID, false);
    if (ignored || handled) {
        svlog::info(m_scHandlerID, QStringLiteral("Ignored text message by ") + fromName + QStringLiteral(": ") + escaped);
        return;
    }
    // Tested after the plugins, so they do see empty messages; the user gets no line, sound or tab
    // mark for one.
    if (message.isEmpty()) return;

    const bool own = fromID == m_clientID;
    const QString displayName = identities.getDisplayNameWithId(fromID, fromName, fromUniqueIdentifier);
    const int kind = TextMessageType_Message;
    int notification = 0;
    switch (targetMode) {
    case TextMessageTarget_CLIENT: {
        notification = own ? kChatSentMessageClient : kChatReceivedMessageClient;
        // The tab belongs to the partner, not to the sender. With own ID 5, a message from 9 to 5
        // goes to the tab for 9 by fromID, and the echo of the reply from 5 to 9 goes to the same
        // tab by toID further down.
        if (toID == m_clientID) {
            chat().printMessage(fromName, escaped, privateSpecifier(m_scHandlerID, fromID, fromUniqueIdentifier), kind,
                                displayName, fromName);
            break;
        }
        // The server's echo of a private message this client sent.
        if (TreeItem* item = m_pTreeModel ? m_pTreeModel->getClientItem(toID) : nullptr) {
            chat().printMessage(item->getName(), escaped, privateSpecifier(m_scHandlerID, toID, item->getUniqueIdentifier()),
                                kind, displayName, fromName);
            break;
        }
        // The recipient has no item in the tree, so the unique identifier can't be read there. An
        // open tab for that client ID still knows it. An inactive tab is passed over, since its
        // partner has left and the ID no longer vouches for that person.
        const ChatTabSpecifier byId = specifierOf(m_scHandlerID, TextMessageTarget_CLIENT, toID);
        if (chat().hasTab(byId) && !chat().isInactive(byId)) {
            chat().printMessage(QString(), escaped,
                                privateSpecifier(m_scHandlerID, toID, chat().uniqueIDOfTab(byId)), kind, displayName,
                                fromName);
            break;
        }
        // With neither a tree item nor an active tab, the unique identifier has to be fetched
        // before a tab can be addressed. The notification after the switch plays right away, while
        // the text waits for the answer.
        if (own) parkPrivateMessage(toID, escaped, displayName, fromName);
        break;
    }
    case TextMessageTarget_CHANNEL: {
        notification = own ? kChatSentMessageChannel : kChatReceivedMessageChannel;
        // Channel text is filed under the channel this client is in; toID is not consulted. If the
        // tree has no such channel, no line is printed, but the notification still plays.
        if (TreeItem* channel = m_pTreeModel ? m_pTreeModel->getChannelItem(m_currentChannelID) : nullptr)
            chat().printMessage(channel->getName(), escaped,
                                specifierOf(m_scHandlerID, TextMessageTarget_CHANNEL, m_currentChannelID), kind,
                                displayName, fromName);
        break;
    }
    case TextMessageTarget_SERVER:
        notification = own ? kChatSentMessageServer : kChatReceivedMessageServer;
        chat().printMessage(getServerName(), escaped, specifierOf(m_scHandlerID, TextMessageTarget_SERVER, 0), kind,
                            displayName, fromName);
        break;
    default:
        // The server chose the mode. Logged at ERROR, not CRITICAL: a
        // CRITICAL line ends the program, so any server could end it with
        // one made-up mode. Under this connection's id, so that a log of
        // several servers names the one that sent it.
        svlog::error(m_scHandlerID, QStringLiteral("Invalid target mode in received text message: %1").arg(targetMode));
        return;
    }
    ServerViewSeams::current().notifications->playNotification(m_scHandlerID, m_soundPackName, notification);
    // Echoes of own messages do not mark the tab. For the others the state is 1 when this
    // connection's tab is the current one and 4 when another is.
    if (!own && m_pMainWindow) {
        m_tabState = ServerViewSeams::current().serverTabs->currentServerConnectionHandlerID() == m_scHandlerID ? 1 : 4;
        ServerViewSeams::current().serverTabs->markTab(m_scHandlerID);
    }
}

// Holds a sent private message under the recipient's client ID until the server names the unique
// identifier. onClientUIDfromClientID then prints it, while onClientUIDRequestFailed discards it.
// The text must arrive here already escaped, as it is later printed unchanged.
void ServerView::parkPrivateMessage(anyID recipient, const QString& escapedText, const QString& displayName,
                                    const QString& nickname) {
    // Stored before the request goes out, so that either answer finds the entry.
    m_pendingPrivateMessages.insert(recipient, PendingPrivateMessage{escapedText, displayName, nickname});
    const QString returnCode = m_pErrorCallbackList->add(
        VMXBindings::bind(this, &ServerView::onClientUIDRequestFailed, recipient), false, this);
    if (vmxclient_requestClientUIDfromClientID(m_scHandlerID, recipient, returnCode.toUtf8().constData()) != ERROR_ok)
        svlog::error(m_scHandlerID, QStringLiteral("Failed to request UID from ClientID: %1").arg(recipient));
}

void ServerView::onClientUIDRequestFailed(const ECBData& answer, anyID clientID) {
    m_pendingPrivateMessages.remove(clientID);
    svlog::warning(m_scHandlerID, QStringLiteral("Requesting ClientUID from clientID failed: ") + answer.errorMessage +
                                      QStringLiteral(" %1").arg(clientID));
    // Cleared last, because the warning above still reads the text.
    answer.errorMessage.clear();
}

void ServerView::onClientUIDfromClientID(anyID clientID, const QString& uniqueClientIdentifier,
                                         const QString& clientNickName) {
    // The chat learns the identifier whether or not a message is parked, and before that message
    // is printed under it.
    chat().clientUniqueIDKnown(m_scHandlerID, clientID, uniqueClientIdentifier);
    const auto pending = m_pendingPrivateMessages.find(clientID);
    if (pending != m_pendingPrivateMessages.end()) {
        // A copy, since erasing the entry ends the life of what the iterator points to, and the
        // fields are still needed for printing.
        const PendingPrivateMessage message = pending.value();
        m_pendingPrivateMessages.erase(pending);
        chat().printMessage(clientNickName, message.text, privateSpecifier(m_scHandlerID, clientID, uniqueClientIdentifier),
                            TextMessageType_Message, message.senderDisplayName, message.senderNickname);
        return;
    }
    // Reached only when no message was parked for this client: an answer used up by the chat is
    // not passed on to the whisper code.
    ServerViewSeams::current().whisper->clientUIDKnown(m_scHandlerID, clientID, uniqueClientIdentifier, clientNickName);
}

void ServerView::onClientPoke(anyID fromClientID, const QString& pokerName, const QString& pokerUniqueIdentity,
                              const QString& message) {
    // Links are marked up first, so plugins, log, chat line and dialog all work from the linked
    // text. For text messages, by contrast, plugins receive the raw message.
    const QString pokeText = autoLinkUrls(message);
    SvIdentities& identities = *ServerViewSeams::current().identities;
    const bool ignored = identities.ignoresPokes(pokerUniqueIdentity);
    const bool handled = pluginsHandled([&](PluginSupport& host) {
        return host.clientPokeEvent(m_scHandlerID, fromClientID, pokerName, pokerUniqueIdentity, pokeText, ignored);
    });
    if (ignored || handled) {
        svlog::info(m_scHandlerID, QStringLiteral("Ignored poke by ") + pokerName + QStringLiteral(": ") + pokeText);
        return;
    }
    ServerViewSeams::current().notifications->playNotification(m_scHandlerID, m_soundPackName, kOtherReceivedPoke, 0,
                                                                QString(), fromClientID, pokerName);
    const QString displayName = identities.getDisplayNameWithId(fromClientID, pokerName, pokerUniqueIdentity);
    const QString time = QTime::currentTime().toString(QStringLiteral("h:mm"));
    QString windowText;
    QString chatText;
    if (!pokeText.isEmpty()) {
        // The order matters. Escaping comes before the BBCode conversion, so markup typed by the
        // poker shows literally, while the HTML made from BBCode survives. The other way round,
        // the generated tags would be escaped as well.
        const QString body = bbcodeToHtml(escapeHtml(markTextDirection(pokeText)));
        // Time, name and body go into a single arg() call, which fills the places in one pass. A
        // poke text containing "%1" therefore stays as typed; with chained calls a later value
        // could land inside it.
        windowText = tr("<p><div class=\"TextMessage_Poke\"><span class=\"TextMessage_Time\">%1</span> - %2 pokes you: %3</div></p>")
                         .arg(time, bbcodeToHtml(displayName), body);
        chatText = tr("%1 pokes you: %2").arg(displayName, body);
    } else {
        windowText = tr("<p><div class=\"TextMessage_Poke\"><span class=\"TextMessage_Time\">%1</span> - %2 pokes you.</div></p>")
                         .arg(time, bbcodeToHtml(displayName));
        chatText = tr("%1 pokes you").arg(displayName);
    }
    printNotificationMessage(chatText, kOtherReceivedPoke, TextMessageType_Poke, fromClientID, pokerUniqueIdentity);
    // A user who is not looking at the window learns of the poke from the
    // tray, unless a full-screen program is in front.
    SvMainWindow& window = *ServerViewSeams::current().mainWindow;
    // Having no main window counts as unseen too. QApplication::activeWindow() is null when no
    // window of this program has the focus, so an open dialog of the program is enough to count as
    // looking.
    const bool unseen = m_pMainWindow == nullptr || m_pMainWindow->isHidden() || m_pMainWindow->isMinimized() ||
                        QApplication::activeWindow() == nullptr;
    if (unseen && !window.isForegroundWindowFullscreen()) {
        const QString name = identities.getDisplayName(pokerUniqueIdentity, pokerName);
        // The tray takes plain text, so BBCode is stripped here instead of being turned into HTML
        // as for the dialog.
        window.showTrayMessage(tr("You Have Been Poked"),
                               pokeText.isEmpty()
                                   ? tr("%1 - %2 pokes you.").arg(time, name)
                                   : tr("%1 - %2 pokes you: %3").arg(time, name, stripBBCode(markTextDirection(pokeText))));
    }
    // While an item in the tree is being edited, no dialog is raised and the poke is not added to
    // one. Sound, chat line and tray message have been dealt with by then.
    if (!m_pTreeView || !m_pTreeView->isEditing()) showPoke(windowText, fromClientID, pokerName);
}

// The dialog is looked up by connection, and the poke is added before visibility is decided, so
// pokes gather in it even while the window is put away.
void ServerView::showPoke(const QString& windowText, anyID fromClientID, const QString& pokerName) {
    PokeDialog* dialog = PokeDialog::getPokeDialog(m_scHandlerID, this);
    dialog->addPoke(windowText, fromClientID, pokerName);
    // A window the user put away is not brought back by a poke: the dialog
    // only waits in its middle and comes back with it.
    if (m_pMainWindow == nullptr || (!m_pMainWindow->isHidden() && !m_pMainWindow->isMinimized())) {
        dialog->show();
        return;
    }
    const QRect window = m_pMainWindow->geometry();
    // Example: a window at left 100, top 50, 800 wide and 600 high has right() 899 and bottom()
    // 649, as QRect counts the last pixel inside. The corner goes to 999 / 2 - 100 = 399 and 699 /
    // 2 - 100 = 249.
    dialog->move((window.left() + window.right()) / 2 - kPokeDialogCentreOffset,
                 (window.top() + window.bottom()) / 2 - kPokeDialogCentreOffset);
}

// ---- sending

bool ServerView::refusedByPermission(bool known, int value) const {
    // Once the server has told the own permissions, one it left out reads
    // as 0 and refuses. Before that nothing is known: a message typed
    // right after connecting would otherwise be refused with "You don't
    // have permissions" whatever the server grants.
    if (value != 0) return false;
    // Reached with value 0 only. If known is false and the permissions have not arrived, the
    // result is false and the server gets to decide; a missing manager counts the same way.
    return known || (m_pPermissionsManager != nullptr && m_pPermissionsManager->hasNeededPermissions());
}

// Unlike the channel and server sends, this one registers an answer handler. Target and text are
// bound to it, because onPrivateTextMessageAnswer may have to find the partner's new client ID and
// send the same text again.
void ServerView::sendPrivateTextMessage(const ChatTabSpecifier& target, const QString& text) {
    if (text.isEmpty()) return;
    const QString returnCode = m_pErrorCallbackList->add(
        VMXBindings::bind(this, &ServerView::onPrivateTextMessageAnswer, target, text), false, nullptr);
    const unsigned int error = vmxclient_requestSendPrivateTextMsg(m_scHandlerID, text.toUtf8().constData(),
                                                                  static_cast<anyID>(target.targetID),
                                                                  returnCode.toUtf8().constData());
    // A missing connection is not logged as an error here, nor in the other two sends.
    if (error != ERROR_ok && error != kErrorNotConnected) svlog::error(m_scHandlerID, "Error sending private text message");
}

// Does nothing for empty text or before the connection is fully established. A permission known to
// be lacking is reported in the chat without asking the server.
void ServerView::sendChannelTextMessage(uint64 channelID, const QString& text) {
    if (text.isEmpty() || m_connectStatus != STATUS_CONNECTION_ESTABLISHED) return;
    if (m_pPermissionsManager) {
        bool known = false;
        const int value = m_pPermissionsManager->getNeededPermission(QStringLiteral("b_client_channel_textmessage_send"), &known);
        if (refusedByPermission(known, value)) {
            chat().printMessage(QString(),
                                tr("You don't have permissions to send channel chat messages, failed to send text message."),
                                specifierOf(m_scHandlerID, TextMessageTarget_CHANNEL, m_currentChannelID),
                                TextMessageType_ServerError, QString(), QString());
            return;
        }
    }
    // No return code is passed, so no answer handler of this class is tied to the message.
    const unsigned int error = vmxclient_requestSendChannelTextMsg(m_scHandlerID, text.toUtf8().constData(), channelID, nullptr);
    if (error != ERROR_ok && error != kErrorNotConnected) svlog::error(m_scHandlerID, "Error sending channel text message");
}

void ServerView::sendServerTextMessage(const QString& text) {
    if (text.isEmpty() || m_connectStatus != STATUS_CONNECTION_ESTABLISHED) return;
    bool refused = false;
    if (m_pPermissionsManager) {
        bool known = false;
        const int value = m_pPermissionsManager->getNeededPermission(QStringLiteral("b_client_server_textmessage_send"), &known);
        refused = refusedByPermission(known, value);
    }
    if (refused) {
        SvPromptRequest question;
        question.key = QStringLiteral("SendChannelChatInstead");
        question.kind = SvPromptRequest::Question;
        question.title = tr("Insufficient permissions...");
        question.text = tr("You don't have the permission to send server text messages.\nDo you want to send a channel chat message instead?");
        // The channel send makes its own permission check and may refuse as well. Switching to the
        // channel tab afterwards puts either outcome, the message or the refusal, in front of the
        // user. On No the text is dropped, and a remembered No drops it without a dialog.
        if (askRemembered(question)) {
            sendChannelTextMessage(m_currentChannelID, text);
            chat().setCurrentTab(specifierOf(m_scHandlerID, TextMessageTarget_CHANNEL, m_currentChannelID));
        }
        return;
    }
    const unsigned int error = vmxclient_requestSendServerTextMsg(m_scHandlerID, text.toUtf8().constData(), nullptr);
    if (error != ERROR_ok && error != kErrorNotConnected) svlog::error(m_scHandlerID, "Error sending server text message");
}

// The setting holds the answer itself, so a stored No keeps answering No. An empty stored string
// counts as no answer and the question is asked again.
bool ServerView::askRemembered(const SvPromptRequest& question) {
    // A stored answer under "Ask" decides without a dialog; "Do not show
    // again" stores the answer given.
    const QVariant stored = svsettings::value(QStringLiteral("Ask"), question.key, QVariant());
    if (stored.isValid() && !stored.toString().isEmpty()) return stored.toBool();
    SvPromptRequest request = question;
    request.offerDoNotShowAgain = true;
    request.rememberAnswer = true;
    const SvPromptAnswer answer = ServerViewSeams::current().prompts->ask(this, request);
    if (answer.doNotShowAgain) svsettings::setValue(QStringLiteral("Ask"), question.key, answer.accepted());
    return answer.accepted();
}

// The setting holds whether to ask, true by default, not the answer. A key must not be shared with
// askRemembered: a stored false means "go ahead" here and "No" there.
bool ServerView::askUnlessTurnedOff(const SvPromptRequest& question) {
    // "Do not show again" turns the question off, whatever the answer that
    // time: from then on the action goes ahead without asking. Replaying a
    // ticked No instead would make the action silently never happen again.
    if (!svsettings::boolValue(QStringLiteral("Ask"), question.key, true)) return true;
    SvPromptRequest request = question;
    request.offerDoNotShowAgain = true;
    const SvPromptAnswer answer = ServerViewSeams::current().prompts->ask(this, request);
    if (answer.doNotShowAgain) svsettings::setValue(QStringLiteral("Ask"), question.key, false);
    return answer.accepted();
}

// ---- private chat tabs

void ServerView::onOpenChatRequest() { onOpenChatRequest(0, QString(), QString()); }
void ServerView::onOpenChatRequest(anyID clientID) { onOpenChatRequest(clientID, QString(), QString()); }
void ServerView::onOpenChatRequest(anyID clientID, const QString& nickname) { onOpenChatRequest(clientID, nickname, QString()); }

// The arguments are used only when ID, nickname and unique identifier are all given. Otherwise the
// context item decides or, without one, the selected tree item, whose name then replaces the
// nickname as title. A channel item opens the channel's tab; a server item or no item opens
// nothing.
void ServerView::onOpenChatRequest(anyID clientID, const QString& nickname, const QString& uniqueID) {
    ChatTabSpecifier specifier;
    QString title = nickname;
    bool queryClient = false;
    if (clientID != 0 && !nickname.isEmpty() && !uniqueID.isEmpty()) {
        specifier = privateSpecifier(m_scHandlerID, clientID, uniqueID);
    } else {
        TreeItem* item = m_pContextItem ? m_pContextItem : getSelectedTreeItem();
        if (!item || item->getType() == Server) return;
        if (item->getType() == Channel) {
            specifier = specifierOf(m_scHandlerID, TextMessageTarget_CHANNEL, item->getID());
        } else {
            specifier = privateSpecifier(m_scHandlerID, static_cast<anyID>(item->getID()), item->getUniqueIdentifier());
            // Known only from a tree item. When the partner came in through the arguments this
            // stays false and the ServerQuery hint is not printed.
            queryClient = item->isQueryClient();
        }
        title = item->getName();
    }
    SvServerTabs& tabs = *ServerViewSeams::current().serverTabs;
    const uint64 current = tabs.currentServerConnectionHandlerID();
    // Asked before a tab is added, so that a No leaves the chat as it was. With no current
    // connection (0), or no tab for this one, there is nothing to switch and the chat opens
    // without a question.
    if (current != 0 && current != m_scHandlerID && tabs.hasServerTab(m_scHandlerID)) {
        SvPromptRequest question;
        question.key = QStringLiteral("ChangeServerTabOnChatRequest");
        question.kind = SvPromptRequest::Question;
        question.title = tr("Open Text Chat");
        question.text = tr("This will activate another server tab.\n\nWould you like to continue?");
        if (!askUnlessTurnedOff(question)) return;
        tabs.setCurrentServerTab(m_scHandlerID);
    }
    // addNewTab may refuse because the tab exists, which is then just selected.
    bool found = chat().addNewTab(title, specifier);
    if (!found) {
        if (chat().hasTab(specifier)) {
            chat().setCurrentTab(specifier);
            found = true;
        } else {
            // The same partner may have a tab under an older client ID, say 3 while the tree now
            // shows 7. That tab is brought forward, but found stays false, since the specifier
            // with 7 names no tab the hint could be printed to.
            const QList<ChatTabSpecifier> ofUid = chat().getTabsOfServer(m_scHandlerID, specifier.uniqueID);
            if (!ofUid.isEmpty()) chat().setCurrentTab(ofUid.first());
        }
    } else {
        chat().setCurrentTab(specifier);
    }
    tabs.focusChatInput();
    if (queryClient && found)
        chat().printMessage(title,
                            tr("You are attempting to chat with a ServerQuery client. Please note that text messages will only be received if the ServerQuery registered for the private text messages event with \"servernotifyregister event=textprivate\"."),
                            specifier, TextMessageType_Connected, QString(), QString());
}

void ServerView::onClientDoubleClicked(TreeItem* item) {
    if (!item || item->getType() != Client) return;
    // A double click on oneself starts renaming. For others the open request gets no item: it
    // reads the context item or the selection.
    if (item->getID() == m_clientID)
        onClientRenameRequest(item);
    else
        onOpenChatRequest();
}

void ServerView::onClientRenameRequest() { onClientRenameRequest(nullptr); }

// Null stands for the own client. An item of another client is refused, so only the own name can
// be put into editing.
void ServerView::onClientRenameRequest(TreeItem* item) {
    if (!m_pTreeModel || !m_pTreeView) return;
    if (!item) item = m_pTreeModel->getClientItem(m_clientID);
    if (!item || item->getType() != Client || item->getID() != m_clientID) return;
    const QModelIndex index = m_pTreeModel->indexOf(item);
    if (!index.isValid()) return;
    // Scrolled to first, so that the editor opens in sight.
    m_pTreeView->scrollTo(index);
    m_pTreeView->edit(index);
}

// Gives a client that has appeared under clientID its old chat back, handling one tab at most. An
// inactive tab is revived at once and text is not used. Failing that, a tab whose partner is not
// in the tree is checked with the server, and onRejoinClientIDs finishes the work and prints text.
void ServerView::reattachPrivateChat(anyID clientID, const QString& uniqueID, const QString& nickname,
                                     const QString& text, int kind) {
    const QList<ChatTabSpecifier> tabs = chat().getTabsOfServer(m_scHandlerID, uniqueID);
    if (tabs.isEmpty()) return;
    for (const ChatTabSpecifier& tab : tabs) {
        if (chat().isInactive(tab)) {
            chat().clientRejoinedChat(tab, m_scHandlerID, clientID, nickname);
            return;
        }
    }
    for (const ChatTabSpecifier& tab : tabs) {
        const anyID partner = static_cast<anyID>(tab.targetID);
        // ID 0 names no client, and a partner still in the tree keeps its tab. Missing from the
        // tree may just mean out of view, so the IDs in use are requested before the tab is moved.
        if (partner == 0 || (m_pTreeModel && m_pTreeModel->getClientItem(partner))) continue;
        m_pClientIDCallbacks->request(m_scHandlerID, uniqueID,
                                      VMXBindings::bind(this, &ServerView::onRejoinClientIDs, clientID, text, kind),
                                      false, chat().tabOwner(tab));
        return;
    }
}

void ServerView::onRejoinClientIDs(const ClientIDCallbackData& data, anyID clientID, const QString& text, int kind) {
    const ClientIDCallbacks::ClientIDEntry* entry = data.find(clientID);
    // The client may have gone again before the answer came; then the tabs stay as they are.
    if (!entry) return;
    for (const ChatTabSpecifier& tab : chat().getTabsOfServer(m_scHandlerID, data.uniqueIdentifier)) {
        // A tab whose ID is still online belongs to another session of the same identity. Example:
        // IDs 3 and 9 are online, the tabs aim at 3 and 5, and clientID is 9. The tab for 3 is
        // skipped and the tab for 5 moves to 9.
        if (data.find(static_cast<anyID>(tab.targetID))) continue;
        // Marked as left first, so that the rejoin starts from an inactive tab, as it does in
        // reattachPrivateChat.
        if (!chat().isInactive(tab)) chat().chatPartnerLeftView(tab);
        chat().clientRejoinedChat(tab, m_scHandlerID, clientID, entry->nickname);
        // The loop's specifier still carries the old client ID. After the rejoin the tab is
        // addressed by the new one, so the line needs a changed copy.
        ChatTabSpecifier moved = tab;
        moved.targetID = clientID;
        chat().appendMessage(moved, text, kind);
        return;
    }
}

// Each branch that deals with an error itself empties errorMessage; the early returns leave it
// filled.
void ServerView::onPrivateTextMessageAnswer(const ECBData& answer, const ChatTabSpecifier& specifier, const QString& text) {
    if (answer.error == ERROR_ok || answer.error == kErrorClientFlooding) return;
    if (answer.error == kErrorInvalidClientID) {
        // The ID is no longer valid, often because the partner reconnected. The tab is marked as
        // left, then the IDs now in use by the same identity are requested with the text bound, so
        // that partnerClientIdsAnswer can send it again. If the chat reports false, no such search
        // starts.
        if (!chat().chatPartnerLeftView(specifier)) return;
        answer.errorMessage.clear();
        m_pClientIDCallbacks->request(m_scHandlerID, specifier.uniqueID,
                                      VMXBindings::bind(this, &ServerView::partnerClientIdsAnswer, text, specifier),
                                      false, chat().tabOwner(specifier));
        return;
    }
    if (!chat().hasTab(specifier)) return;
    // The hint is meant for ServerQuery clients only. For another client type, or when the type
    // can't be read, the message is left in the answer.
    if (answer.error == kErrorInvalidClientType) {
        int type = 0;
        if (vmxclient_getClientVariableAsInt(m_scHandlerID, static_cast<anyID>(specifier.targetID), kClientTypeVariable, &type) == ERROR_ok &&
            type == 1) {
            chat().printMessage(QString(),
                                tr("This ServerQuery client did not register for the private text message event using \"servernotifyregister event=textprivate\". The text message was not received."),
                                specifier, TextMessageType_ServerError, QString(), QString());
            answer.errorMessage.clear();
        }
        return;
    }
    // Extended in a copy, with the permission's name added when the server said which one failed.
    QString line = answer.errorMessage;
    if (answer.failedPermissionID && m_pPermissionsManager)
        line += QLatin1Char(' ') + tr("(failed on %1)").arg(m_pPermissionsManager->getPermissionName(*answer.failedPermissionID));
    chat().printMessage(QString(), line, specifier, TextMessageType_ServerError, QString(), QString());
    answer.errorMessage.clear();
}

// Moves the tab to the first client of the identity that no tab aims at yet, and sends the message
// there. Example: tabs aim at 4 and 7, and the answer lists 7 and 12; 7 is skipped, 12 gets the
// tab and the text. The repeated send has the usual answer handler, so an ID that has become
// invalid meanwhile starts the search again.
void ServerView::partnerClientIdsAnswer(const ClientIDCallbackData& data, const QString& message,
                                        const ChatTabSpecifier& tab) {
    if (m_connectStatus == STATUS_DISCONNECTED) return;
    const QList<ChatTabSpecifier> tabs = chat().getTabsOfServer(m_scHandlerID, data.uniqueIdentifier);
    if (tabs.isEmpty()) return;
    for (const ClientIDCallbacks::ClientIDEntry& entry : data.clients) {
        bool targeted = false;
        for (const ChatTabSpecifier& t : tabs) targeted = targeted || t.targetID == entry.clientID;
        if (targeted) continue;
        chat().clientRejoinedChat(tab, m_scHandlerID, entry.clientID, entry.nickname);
        ChatTabSpecifier moved = tab;
        moved.targetID = entry.clientID;
        sendPrivateTextMessage(moved, message);
        return;
    }
    // Only an empty list means the partner is offline. A tab with neither a client ID nor a unique
    // identifier has no addressee and gets no offer.
    if (data.clients.isEmpty() && !(tab.targetID == 0 && tab.uniqueID.isEmpty()))
        sendOfflineMessageIfOutOfView(data.uniqueIdentifier, message);
}

void ServerView::onChatPartnerGoneTask(const ClientIDCallbackData& data, anyID clientID) {
    // Leaving the view is not leaving the server: the tab is marked only if the ID is missing from
    // the identity's online clients.
    if (!data.find(clientID)) chat().chatPartnerLeftView(privateSpecifier(m_scHandlerID, clientID, data.uniqueIdentifier));
}

void ServerView::onChatPartnerBackTask(const ClientIDCallbackData& data, anyID clientID) {
    // The mirror case: the partner counts as back only if this very ID is still online when the
    // answer arrives.
    if (data.find(clientID)) chat().chatPartnerBack(privateSpecifier(m_scHandlerID, clientID, data.uniqueIdentifier));
}

// ---- offline messages

void ServerView::sendOfflineMessageIfOutOfView(const QString& uniqueID, const QString& text) {
    if (uniqueID.isEmpty()) return;
    // Taken before the question is shown. The user may change tabs while it is open, and the later
    // confirmation belongs to the tab that was current at the start.
    const ChatTabSpecifier current = chat().currentTab();
    if (m_connectStatus == STATUS_DISCONNECTED || m_isReconnect) {
        if (current.mode != 4)
            chat().appendMessage(current, tr("You are not connected to a server, this message has not been sent."),
                                 TextMessageType_ServerError);
        return;
    }
    SvPromptRequest question;
    question.key = QStringLiteral("sendOfflineMessage");
    question.kind = SvPromptRequest::Question;
    question.title = tr("Chat partner is out of view");
    question.text = tr("<p>Your chat partner is out of view.</p><p>Do you want to send the chat text as an offline message?</p>");
    question.defaultButton = 1;
    question.boxIcon = SvPromptRequest::WarningIcon;
    // The box has no parent: the tab may be closed while it runs.
    QPointer<ServerView> self(this);
    // The view itself may be destroyed while the question is open, so members are touched only
    // after the guard has been checked.
    if (!ServerViewSeams::current().prompts->ask(nullptr, question).accepted() || self.isNull()) return;
    // The tab owns the answer, so closing it ends the wait. In mode 4 the view is the owner
    // instead.
    const QString returnCode = m_pErrorCallbackList->add(
        VMXBindings::bind(this, &ServerView::offlineMessageAnswer, current), true,
        current.mode != 4 ? chat().tabOwner(current) : static_cast<QObject*>(this));
    // Addressed by unique identifier, as a client ID is valid only while its client is connected.
    const unsigned int error = vmxclient_requestMessageAdd(m_scHandlerID, uniqueID.toUtf8().constData(),
                                                          tr("Out of view").toUtf8().constData(),
                                                          text.toUtf8().constData(), returnCode.toUtf8().constData());
    if (error != ERROR_ok) svlog::warning(m_scHandlerID, QStringLiteral("Failed to send offline message %1").arg(error));
}

void ServerView::offlineMessageAnswer(const ECBData& answer, const ChatTabSpecifier& tab) {
    // A failure goes to the log and adds no line to the tab; errorMessage is left filled, unlike
    // in onPrivateTextMessageAnswer.
    if (answer.error != ERROR_ok) {
        svlog::warning(m_scHandlerID, QStringLiteral("Failed to send offline message %1").arg(answer.error));
        return;
    }
    // A tab closed meanwhile took the answer's owner with it: nothing reaches it.
    if (tab.mode != 4 && chat().hasTab(tab)) chat().appendMessage(tab, tr("Offline message sent."), TextMessageType_Connected);
}
