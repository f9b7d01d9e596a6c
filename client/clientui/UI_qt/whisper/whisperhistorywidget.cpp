// The whisper history window of a connection: entries by unique id, their
// icons, the fade-out of old entries, and the menu of actions on a client.
#include "whisper/whisperhistorywidget.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTime>
#include <QTimerEvent>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_properties.h>

#include "bridge/errorcallbacklist.h"
#include "chat/offlinemessages/offlinemessagesnew.h"
#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "foundation/guardedmodal.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/clientidcallbacks.h"
#include "serverview/serverview.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "widgets/windowcloseshortcut.h"

// Windows by connection handler. The constructor enters a window and the destructor takes it out,
// so a lookup finds only windows that still exist, and instance() makes a new one when it gets
// null.
QHash<uint64, WhisperHistoryWidget*> WhisperHistoryWidget::m_instances;

namespace {

// Used both for the sound and for the printed line of a sent poke, so the two are reported as the
// same event.
constexpr int kOtherSentPoke = 0xA007;
// Counted in QString characters, not bytes: a reason of 100 umlauts passes and becomes 200 bytes
// of UTF-8.
constexpr int kPokeReasonMaxLength = 100;

// Empty until a test sets it. Being local to the function, it is built on first use and does not
// depend on the order in which globals are initialised.
std::function<qint64()>& historyClock() {
    static std::function<qint64()> c;
    return c;
}
// Milliseconds for measuring age only. The steady timer starts on the first call, so a value means
// nothing by itself and only differences count; changing the system time neither ages nor renews
// an entry.
qint64 nowMs() {
    if (historyClock()) return historyClock()();
    static QElapsedTimer steady;
    if (!steady.isValid()) steady.start();
    return steady.elapsed();
}
// Minutes an entry may stay without news. While no source is set, checkRemoval() takes 10.
std::function<int()>& removeDelay() {
    static std::function<int()> d;
    return d;
}
std::function<int()>& allowMode() {
    static std::function<int()> m;
    return m;
}

// Takes over a string the library allocated: copies it, then frees it, also when the call reported
// an error. A null text gives an empty string, so callers test for empty rather than for an error.
QString libraryText(unsigned int error, char* text) {
    QString out = error == 0 && text ? QString::fromUtf8(text) : QString();
    if (text) vmxclient_freeMemory(text);
    return out;
}

// The first main window that has a view manager decides, even when its answer is null. The slower
// scan over the widgets is reached only when there is no such main window. Callers must expect
// null.
ServerView* findView(uint64 handler) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<MainWindow*>(widget);
        if (!window || !window->serverViewManager()) continue;
        return dynamic_cast<ServerView*>(window->serverViewManager()->getServerView(handler));
    }
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = qobject_cast<ServerView*>(widget); view && view->getServerConnectionHandlerID() == handler)
            return view;
    return nullptr;
}

// The contact list's own display name, as the tree shows it: in its
// default mode (custom name and nickname) a contact shown there as
// "Bob Robert" is "Bob Robert" here too, not "Robert".
QString displayName(const QString& uid, const QString& nickname) {
    // Without an identity store, or for a whisperer without a unique id, the plain nickname has to
    // do.
    const auto identities = ServerViewSeams::current().identities;
    if (!identities || uid.isEmpty()) return nickname;
    return identities->getDisplayName(uid, nickname);
}

// An unknown uid and a missing store both lead to a result the caller must check: found tells a
// real contact from a default one.
SvIdentities::WhisperContact contactOf(const QString& uid) {
    const auto identities = ServerViewSeams::current().identities;
    return identities && !uid.isEmpty() ? identities->whisperContact(uid) : SvIdentities::WhisperContact{};
}

}  // namespace

void WhisperHistoryWidget::setClockForTesting(std::function<qint64()> c) { historyClock() = std::move(c); }
// The source is asked again at each check, so a changed setting also applies to entries already in
// the list.
void WhisperHistoryWidget::setRemoveDelaySource(std::function<int()> minutes) { removeDelay() = std::move(minutes); }
void WhisperHistoryWidget::setAllowModeSource(std::function<int()> mode) { allowMode() = std::move(mode); }

// Gives the connection's window, making it if needed, and brings its entries in line with the
// contact list before handing it out. The view's signals are connected only when the window is
// made, so repeated calls do not stack up connections.
WhisperHistoryWidget* WhisperHistoryWidget::instance(uint64 scHandlerID, bool show) {
    WhisperHistoryWidget* window = m_instances.value(scHandlerID);
    ServerView* view = findView(scHandlerID);
    if (!window) {
        window = new WhisperHistoryWidget(scHandlerID);
        if (view) {
            connect(view, &ServerView::postConnected, window, &WhisperHistoryWidget::onSetClientServerInfo);
            connect(view, &ServerView::connectionLost, window, &WhisperHistoryWidget::onSetClientServerInfo);
            // The window has no parent widget, so nothing else ties its life to the view. The
            // deletion is deferred: until the event loop gets to it, the window is still found in
            // m_instances.
            connect(view, &QObject::destroyed, window, &QObject::deleteLater);
            connect(view, &ServerView::clientNicknameChanged, window, &WhisperHistoryWidget::onClientNicknameChanged);
            connect(view, &ServerView::statusChanged, window, &WhisperHistoryWidget::onServerViewStatusChanged);
        }
    }
    const auto mainWindow = ServerViewSeams::current().mainWindow;
    // A fullscreen program in front keeps the window from popping up over it. The window is still
    // made and filled, and one already open stays open.
    if (mainWindow && mainWindow->isForegroundWindowFullscreen()) show = false;
    if (view) {
        // Contacts may have been changed elsewhere since the last call, so the flags are read
        // again here. The stamp also renews the age of the entries, so the removal delay counts
        // from the latest call and not only from an entry's own last whisper.
        for (int row = 0; row < window->whisperHistoryListWidget->count(); ++row) {
            QListWidgetItem* item = window->whisperHistoryListWidget->item(row);
            const QString uid = item->data(UniqueIdRole).toString();
            const SvIdentities::WhisperContact contact = contactOf(uid);
            if (!contact.found) {
                item->setData(MutedRole, false);
                item->setData(BlockedRole, false);
                item->setData(WhisperingRole, false);
            } else {
                item->setData(BlockedRole, !contact.whisperAllow);
                item->setData(MutedRole, contact.automute);
                if (!contact.whisperAllow && !contact.automute) {
                    const TreeItem* client = view->treeModel() ? view->treeModel()->getClientItemByUniqueID(uid) : nullptr;
                    item->setData(WhisperingRole, client && client->isWhispering());
                }
            }
            window->stamp(item);
            window->updateItemIcon(item);
        }
    }
    if (show && !window->isVisible()) window->show();
    return window;
}

// Works on a copy of the values, because each destructor removes its window from m_instances and
// would upset a loop running over the hash itself.
void WhisperHistoryWidget::destroyAll() {
    const auto all = m_instances.values();
    for (WhisperHistoryWidget* window : all) delete window;
}

WhisperHistoryWidget::WhisperHistoryWidget(uint64 scHandlerID)
    : ImprovedWidget(nullptr), m_serverConnectionHandlerID(scHandlerID) {
    setupUi(this);
    setObjectName(QStringLiteral("WhisperHistoryWidget"));
    setWindowIcon(IconManager::getIcon(QStringLiteral("32x32_whisperlists.png")));
    // Needed once by hand: the window may be made on a connection that is already up, whose
    // postConnected signal has passed.
    onSetClientServerInfo();
    // The icon pack holds these images under size-prefixed names only
    // ("16x16_poke.png", "24x24_poke.png"); a bare "poke.png" is a base name
    // that the sized lookups complete, and asked for as it stands it finds
    // no file, which would leave the menu without icons.
    m_allow = makeAction(tr("Allow"), QStringLiteral("16x16_add_friend.png"), &WhisperHistoryWidget::onAllowClient);
    m_block = makeAction(tr("Block"), QStringLiteral("16x16_add_foe.png"), &WhisperHistoryWidget::onBlockClient);
    m_chat = makeAction(tr("Open Text Chat"), QStringLiteral("16x16_player_chat.png"), &WhisperHistoryWidget::onOpenTextChat);
    m_offline = makeAction(tr("Send Offline Message"), QStringLiteral("16x16_offline_messages.png"),
                           &WhisperHistoryWidget::onSendOfflineMessage);
    m_poke = makeAction(tr("Poke Client"), QStringLiteral("16x16_poke.png"), &WhisperHistoryWidget::onPokeClient);
    m_complain = makeAction(tr("Make a Complaint"), QStringLiteral("16x16_send_complaint.png"),
                            &WhisperHistoryWidget::onMakeComplaint);
    m_volume = makeAction(tr("Change Volume"), QStringLiteral("16x16_volume.png"), &WhisperHistoryWidget::onChangeVolume);
    m_kick = makeAction(tr("Kick from Server"), QStringLiteral("16x16_kick_from_server.png"),
                        &WhisperHistoryWidget::onKickFromServer);
    m_ban = makeAction(tr("Ban Client"), QStringLiteral("16x16_ban_client.png"), &WhisperHistoryWidget::onBanClient);
    m_mute = makeAction(tr("Mute Client"), QStringLiteral("16x16_input_muted_local.png"), &WhisperHistoryWidget::onMuteClient);
    m_info = makeAction(tr("Client Connection Info"), QStringLiteral("16x16_info.png"),
                        &WhisperHistoryWidget::onClientConnectionInfo);
    m_join = makeAction(tr("Join Channel of Client"), QStringLiteral("16x16_channel_switch.png"),
                        &WhisperHistoryWidget::onJoinChannelOfClient);
    m_move = makeAction(tr("Move Client to own Channel"), QStringLiteral("16x16_check_update.png"),
                        &WhisperHistoryWidget::onMoveClientToOwnChannel);
    connect(whisperHistoryListWidget, &QWidget::customContextMenuRequested, this, &WhisperHistoryWidget::onContextMenu);
    // clear() deletes the items, while m_fadingItems and m_currentItem hold bare pointers to them.
    // Those are dropped first, or the next fade step or menu action would touch freed items.
    connect(clearButton, &QPushButton::clicked, this, [this] {
        m_fadingItems.clear();
        m_fadeTimer.stop();
        m_currentItem = nullptr;
        whisperHistoryListWidget->clear();
    });
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    // Runs for the whole life of the window; checkRemoval() returns at once when the list is
    // empty.
    m_removalTimer.start(kRemovalIntervalMs, this);
    new WindowCloseShortcut(this);
    restoreGeometry();
    m_instances.insert(scHandlerID, this);
}

WhisperHistoryWidget::~WhisperHistoryWidget() {
    saveGeometry();
    m_removalTimer.stop();
    m_fadeTimer.stop();
    // Takes out only its own entry, so another window registered under the same handler would stay
    // registered.
    if (m_instances.value(m_serverConnectionHandlerID) == this) m_instances.remove(m_serverConnectionHandlerID);
}

// The actions belong to the window and are made once. A menu only borrows them, so they outlive it
// and can be shown again in the next one with a new text or enabled state.
QAction* WhisperHistoryWidget::makeAction(const QString& text, const QString& icon, void (WhisperHistoryWidget::*slot)()) {
    auto* action = new QAction(IconManager::getIcon(icon), text, this);
    connect(action, &QAction::triggered, this, slot);
    return action;
}

// Looked up on each use and not kept, because the view can go while a menu or prompt is open.
// Callers test for null.
ServerView* WhisperHistoryWidget::view() const { return findView(m_serverConnectionHandlerID); }

// Compares the whole unique id, row by row. addOrUpdate() adds an entry only when this finds none,
// which keeps one entry per id; whisperers reported with an empty id therefore share a single
// entry.
QListWidgetItem* WhisperHistoryWidget::findItem(const QString& uid) const {
    for (int row = 0; row < whisperHistoryListWidget->count(); ++row)
        if (whisperHistoryListWidget->item(row)->data(UniqueIdRole).toString() == uid)
            return whisperHistoryListWidget->item(row);
    return nullptr;
}

// Keeps two times: the time of day for the text, and the steady clock for the age. Only the second
// decides on removal.
void WhisperHistoryWidget::stamp(QListWidgetItem* item) {
    item->setData(TimeRole, QTime::currentTime());
    item->setData(StampRole, nowMs());
}

// Reads the time from the item, so stamp() must have run before. In a locale with 24-hour times,
// an entry stamped at 14:05 for Bob reads "14:05 Bob".
void WhisperHistoryWidget::setItemText(QListWidgetItem* item, const QString& name) {
    item->setText(QLocale().toString(item->data(TimeRole).toTime(), QLocale::ShortFormat) + QLatin1Char(' ') + name);
}

// Muted wins over blocked, and blocked over whispering. An entry both muted and blocked shows the
// muted icon, and one with no flag set shows the idle player.
void WhisperHistoryWidget::updateItemIcon(QListWidgetItem* item) {
    QString icon = QStringLiteral("16x16_player_off.png");
    if (item->data(MutedRole).toBool())
        icon = QStringLiteral("16x16_input_muted_local.png");
    else if (item->data(BlockedRole).toBool())
        icon = QStringLiteral("16x16_add_foe.png");
    else if (item->data(WhisperingRole).toBool())
        icon = QStringLiteral("16x16_player_whisper.png");
    item->setIcon(IconManager::getIcon(icon));
}

// Statuses 1 and -1 add the entry or move it to the top. Status 0 only changes an entry that
// exists: it stays in its row, and its age starts again from the end of the whisper.
void WhisperHistoryWidget::updateWhisperStatus(anyID clientID, int status, const QString& uid, const QString& nickname) {
    const QString name = nickname.isEmpty() ? tr("Unknown") : markTextDirection(nickname);
    switch (status) {
    case -1:
        addOrUpdate(name, uid, true, clientID);
        break;
    case 1:
        addOrUpdate(name, uid, false, clientID);
        break;
    case 0:
        if (QListWidgetItem* item = findItem(uid)) {
            item->setData(WhisperingRole, false);
            stamp(item);
            item->setData(ClientIdRole, int(clientID));
            updateItemIcon(item);
        }
        break;
    default:
        uilog::write(2, QStringLiteral("Invalid whisper status in history: %1").arg(status), QString());
        break;
    }
}

void WhisperHistoryWidget::addOrUpdate(const QString& name, const QString& uid, bool blocked, anyID clientID) {
    QListWidgetItem* item = findItem(uid);
    if (item) {
        // takeItem() hands the item over without deleting it, so its roles are kept. Until
        // insertItem() below gives it back, no list owns it, so this function must not return in
        // between.
        whisperHistoryListWidget->takeItem(whisperHistoryListWidget->row(item));
    } else {
        item = new QListWidgetItem;
        item->setData(UniqueIdRole, uid);
        item->setData(NicknameRole, markTextDirection(name));
        item->setData(ClientIdRole, int(clientID));
    }
    // Must come before setItemText(), which prints the time stored here.
    stamp(item);
    setItemText(item, displayName(uid, item->data(NicknameRole).toString()));
    const SvIdentities::WhisperContact contact = contactOf(uid);
    item->setData(MutedRole, contact.found && contact.automute);
    // A muted or blocked whisperer is not heard as whispering, so the flag is not raised. One left
    // from before does no harm, since updateItemIcon() tests muted and blocked first.
    if (!blocked && !item->data(MutedRole).toBool()) item->setData(WhisperingRole, true);
    item->setData(BlockedRole, blocked);
    updateItemIcon(item);
    whisperHistoryListWidget->insertItem(0, item);
}

// To be called before an item is deleted: these are the bare pointers to it that the window keeps.
void WhisperHistoryWidget::forget(QListWidgetItem* item) {
    m_fadingItems.removeAll(item);
    if (m_currentItem == item) m_currentItem = nullptr;
}

// Only marks old entries and starts the fade; fadeStep() does the removing.
void WhisperHistoryWidget::checkRemoval() {
    if (whisperHistoryListWidget->count() == 0) return;
    const qint64 now = nowMs();
    // Widened to 64 bits before multiplying, since int milliseconds would overflow above 35791
    // minutes. The default of 10 gives 600000: an entry aged exactly 600000 ms stays, one aged
    // 600001 ms begins to fade.
    const qint64 limitMs = qint64(removeDelay() ? removeDelay()() : 10) * 60 * 1000;
    for (int row = 0; row < whisperHistoryListWidget->count(); ++row) {
        QListWidgetItem* item = whisperHistoryListWidget->item(row);
        // An entry already fading is skipped, or each check would set it back to 100 and it would
        // never go.
        if (now - item->data(StampRole).toLongLong() <= limitMs || m_fadingItems.contains(item)) continue;
        item->setData(FadeRole, 100);
        m_fadingItems.append(item);
        m_fadeTimer.start(kFadeIntervalMs, this);
    }
}

void WhisperHistoryWidget::fadeStep() {
    // Loops over a copy, because forget() takes items out of m_fadingItems on the way.
    const QList<QListWidgetItem*> fading = m_fadingItems;
    for (QListWidgetItem* item : fading) {
        // From 100 down in steps of 5: the first step gives 95, the nineteenth 5, and the
        // twentieth reaches 0 and removes the entry.
        const int v = item->data(FadeRole).toInt() - 5;
        if (v > 0) {
            QColor colour = item->background().style() == Qt::NoBrush ? QColor(Qt::black) : item->background().color();
            // Percent to alpha: 95 gives 242, 5 gives 12.
            colour.setAlpha(v * 255 / 100);
            item->setForeground(colour);
            // The conversion guarantees four bytes per pixel with colour not multiplied by alpha,
            // which the cast to QRgb and the qRgba() below rely on.
            QImage image = item->icon().pixmap(16, 16, QIcon::Normal, QIcon::Off).toImage().convertToFormat(
                QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb p = line[x];
                    if (qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0) continue;
                    // Works on the icon left by the previous step, so the fading adds up. Down to
                    // v = 70 the factor is at least 100 percent and an opaque pixel stays at 255;
                    // at 65 it becomes 242, and at 60 it is 90 percent of that, 217.
                    line[x] = qRgba(qRed(p), qGreen(p), qBlue(p), qMin(qAlpha(p) * (v + 30) / 100, 255));
                }
            }
            item->setIcon(QIcon(QPixmap::fromImage(image)));
            item->setData(FadeRole, v);
        } else {
            // First the bare pointers, then the item. takeItem() passes ownership here, so the
            // delete is needed to free it.
            forget(item);
            delete whisperHistoryListWidget->takeItem(whisperHistoryListWidget->row(item));
        }
    }
    // With nothing left to fade the timer rests until checkRemoval() starts it again.
    if (m_fadingItems.isEmpty()) m_fadeTimer.stop();
}

void WhisperHistoryWidget::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_removalTimer.timerId())
        checkRemoval();
    else if (event->timerId() == m_fadeTimer.timerId())
        fadeStep();
}

// Runs when the window is made, after connecting and after losing the connection. If either name
// cannot be read, the label is hidden and the title falls back to the plain one, so no old server
// name stays behind.
void WhisperHistoryWidget::onSetClientServerInfo() {
    anyID own = 0;
    QString nickname;
    char* text = nullptr;
    if (vmxclient_getClientID(m_serverConnectionHandlerID, &own) == 0) {
        const unsigned int error = vmxclient_getClientVariableAsString(m_serverConnectionHandlerID, own, client_nickname, &text);
        nickname = libraryText(error, text);
    }
    // The first string has been freed by now. Without the reset, a failing call that leaves the
    // pointer alone would have it freed a second time.
    text = nullptr;
    const unsigned int error = vmxclient_getServerVariableAsString(m_serverConnectionHandlerID, virtualserver_name, &text);
    const QString server = libraryText(error, text);
    if (nickname.isEmpty() || server.isEmpty()) {
        clientServerInfoLabel->hide();
        setWindowTitle(tr("Whisper History"));
        return;
    }
    // Both names go into one arg() call, which fills the places in a single pass: a nickname
    // containing "%2" is shown as it is and not replaced by the server name.
    clientServerInfoLabel->setText(tr("%1 on %2").arg(markTextDirection(closeDirectionOverrides(nickname)),
                                                        markTextDirection(closeDirectionOverrides(server))));
    clientServerInfoLabel->show();
    setWindowTitle(tr("Whisper History") + QStringLiteral(" - ") + closeDirectionOverrides(server));
}

// The constructor does not connect this slot; its name follows Qt's on_object_signal form, by
// which setupUi() connects it. Renaming it or the button would cut the two apart.
void WhisperHistoryWidget::on_optionsButton_clicked() {
    // The click usually leaves this history window active, which is no main window, so the cast
    // gives null and the loop takes the first main window it meets.
    auto* window = qobject_cast<MainWindow*>(QApplication::activeWindow());
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (!window) window = qobject_cast<MainWindow*>(widget);
    if (!window) return;
    if (QDialog* options = window->optionsDialog())
        if (MainWindowSeams::current().options)
            MainWindowSeams::current().options->showPage(options, QStringLiteral("WhisperSetup"));
}

void WhisperHistoryWidget::onClientNicknameChanged(uint64 scHandlerID, const QString& uid, const QString& nickname) {
    if (scHandlerID != m_serverConnectionHandlerID) return;
    // Only the text changes. The entry is not stamped, so it keeps its time, its age and its row.
    if (QListWidgetItem* item = findItem(uid)) setItemText(item, nickname);
}

void WhisperHistoryWidget::onServerViewStatusChanged(uint64 scHandlerID, int status) {
    // Acts only for its own connection and only on a full disconnect. The pointers are dropped
    // before clear() deletes the items, as for the clear button.
    if (scHandlerID != m_serverConnectionHandlerID || status != STATUS_DISCONNECTED) return;
    m_fadingItems.clear();
    m_fadeTimer.stop();
    m_currentItem = nullptr;
    whisperHistoryListWidget->clear();
    close();
}

// Opens the menu at once when the stored client id still fits the identity; otherwise it waits for
// a lookup, and onInvisibleClientLookupDone() opens it. Mode 2 gives no menu at all.
void WhisperHistoryWidget::onContextMenu(const QPoint& pos) {
    if (allowMode() && allowMode()() == 2) return;
    QListWidgetItem* item = whisperHistoryListWidget->itemAt(pos);
    ServerView* v = view();
    if (!item || !v) return;
    m_currentItem = item;
    const anyID clientID = anyID(item->data(ClientIdRole).toInt());
    const QString uid = item->data(UniqueIdRole).toString();
    const TreeItem* client = v->treeModel() ? v->treeModel()->getClientItem(clientID) : nullptr;
    // The id alone is not enough: it may by now belong to somebody else, and the menu's actions
    // would then hit the wrong client.
    if (client && client->getUniqueIdentifier() == uid) {
        showContextMenu(item);
        return;
    }
    // Not in view under that id: ask the server for the identity's ids now.
    for (ClientLookup* lookup : std::as_const(m_lookups))
        if (lookup->uid() == uid) {
            // A lookup for this identity is already connected, so it is asked again. A second one
            // would answer as well and open a second menu.
            lookup->start();
            return;
        }
    auto* lookup = new ClientLookup(uid, v, this);
    connect(lookup, &ClientLookup::clientLookupDone, this, &WhisperHistoryWidget::onInvisibleClientLookupDone);
    m_lookups.append(lookup);
}

void WhisperHistoryWidget::onInvisibleClientLookupDone(const QString& uid, const ClientsList& clientIDs) {
    QListWidgetItem* entry = findItem(uid);
    // The entry may have been cleared or faded out while the answer was on its way.
    if (!entry) return;
    // No ids means the identity is not online. The 0 stored then makes menuActions() offer an
    // offline message in place of chat and poke. With several ids the first one counts.
    entry->setData(ClientIdRole, clientIDs.isEmpty() ? 0 : int(clientIDs.first()));
    // The answer runs inside the connection's answer lists. Run there, the
    // menu's own event loop outlived them when the tab went while it was
    // open, and the answer returned into freed lists: it opens once the
    // answer is done, for the entry found again by its identity.
    QPointer<WhisperHistoryWidget> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, uid] {
            if (!self) return;
            if (QListWidgetItem* found = self->findItem(uid)) self->showContextMenu(found);
        },
        Qt::QueuedConnection);
}

// Builds the list for one entry and notes whom it is for: m_currentItem serves most slots, while
// setAllowed() uses the nickname and unique id. A null in the result stands for a separator.
QList<QAction*> WhisperHistoryWidget::menuActions(QListWidgetItem* item) {
    m_contextNickname = item->data(NicknameRole).toString();
    m_contextUid = item->data(UniqueIdRole).toString();
    ServerView* v = view();
    if (v && v->permissionsManager()) {
        bool known = false;
        const int bantime = v->permissionsManager()->getNeededPermission(QStringLiteral("i_client_ban_max_bantime"), &known);
        // A limit of -1 or above 0 enables the ban, 0 disables it. Without a permissions manager
        // the action keeps its last state.
        m_ban->setEnabled(bantime == -1 || bantime > 0);
    }
    m_mute->setText(contactOf(m_contextUid).automute ? tr("Unmute Client") : tr("Mute Client"));
    // The menu is for this entry, also when another was right-clicked while
    // its identity was looked up.
    m_currentItem = item;
    const anyID clientID = anyID(item->data(ClientIdRole).toInt());
    const bool blocked = item->data(BlockedRole).toBool();
    bool visible = false, sameChannel = false;
    if (v && clientID != 0) {
        visible = v->hasClient(clientID);
        const TreeItem* client = v->treeModel() ? v->treeModel()->getClientItem(clientID) : nullptr;
        const TreeItem* channel = client ? client->getParent() : nullptr;
        // The type is tested along with the id, since the parent may be another kind of tree item
        // that happens to carry the same number.
        sameChannel = channel && channel->getType() == Channel && channel->getID() == v->getCurrentChannelID();
    }
    // For an allowed client in view in another channel: block; chat, poke, complaint, volume;
    // kick, ban, mute; info; join, move. For one with id 0 only block, offline message and ban
    // remain.
    QList<QAction*> actions{blocked ? m_allow : m_block, nullptr};
    if (clientID != 0) {
        actions << m_chat << m_poke;
        if (visible) actions << m_complain << m_volume;
    } else {
        actions << m_offline;
    }
    actions << nullptr;
    if (clientID != 0) actions << m_kick;
    actions << m_ban;
    if (clientID != 0) {
        actions << m_mute << nullptr << m_info << nullptr;
        if (visible && !sameChannel) actions << m_join;
        if (!sameChannel) actions << m_move;
    }
    return actions;
}

void WhisperHistoryWidget::showContextMenu(QListWidgetItem* item) {
    // On the heap, watched: the window may go while the menu runs (its
    // connection lost), taking the menu along.
    GuardedModal<QMenu> menu(this);
    for (QAction* action : menuActions(item)) {
        if (action)
            menu->addAction(action);
        else
            menu->addSeparator();
    }
    menu.exec(QCursor::pos());
}

// Goes by the noted nickname and unique id and finds the entry again, so it needs no item pointer
// and the contact is changed even if the entry has gone meanwhile. The notes are cleared at the
// end, so they serve one choice only.
void WhisperHistoryWidget::setAllowed(bool allowed) {
    m_currentItem = nullptr;
    if (!m_contextNickname.isEmpty() && !m_contextUid.isEmpty())
        if (const auto identities = ServerViewSeams::current().identities)
            identities->setWhisperAllow(m_contextNickname, m_contextUid, allowed);
    if (QListWidgetItem* item = findItem(m_contextUid)) {
        item->setData(BlockedRole, !allowed);
        updateItemIcon(item);
    }
    m_contextNickname.clear();
    m_contextUid.clear();
}

void WhisperHistoryWidget::onAllowClient() { setAllowed(true); }
void WhisperHistoryWidget::onBlockClient() { setAllowed(false); }

// Shared path of the simple menu actions. The selection is taken and cleared before the call, so
// each action uses it once. Id, nickname and unique id are copied out of the item for the length
// of the call, which may therefore outlast the entry.
template <typename Call>
void WhisperHistoryWidget::onCurrent(Call call) {
    m_contextNickname.clear();
    m_contextUid.clear();
    if (!m_currentItem) return;
    QListWidgetItem* item = m_currentItem;
    m_currentItem = nullptr;
    if (ServerView* v = view())
        call(v, anyID(item->data(ClientIdRole).toInt()), item->data(NicknameRole).toString(),
             item->data(UniqueIdRole).toString());
}

void WhisperHistoryWidget::onOpenTextChat() {
    onCurrent([](ServerView* v, anyID id, const QString& nick, const QString& uid) { v->onOpenChatRequest(id, nick, uid); });
}
void WhisperHistoryWidget::onSendOfflineMessage() {
    // Copied because the lambda does not capture the window. The compose window needs only the
    // handler, yet onCurrent() still does nothing when the view is gone.
    const uint64 handler = m_serverConnectionHandlerID;
    onCurrent([handler](ServerView* v, anyID, const QString& nick, const QString& uid) {
        Q_UNUSED(v);
        OfflineMessagesNew::openCompose(handler, nick, uid);
    });
}
void WhisperHistoryWidget::onMakeComplaint() {
    onCurrent([](ServerView* v, anyID id, const QString&, const QString&) { v->sendComplaint(id); });
}
void WhisperHistoryWidget::onChangeVolume() {
    onCurrent([](ServerView* v, anyID id, const QString&, const QString&) { v->onSetClientVolumeRequest(id); });
}
void WhisperHistoryWidget::onKickFromServer() {
    onCurrent([](ServerView* v, anyID id, const QString&, const QString&) { v->kickFromServer(id, false); });
}
// Also offered for id 0; then only the nickname and unique id passed along tell who is meant.
void WhisperHistoryWidget::onBanClient() {
    onCurrent([](ServerView* v, anyID id, const QString& nick, const QString& uid) { v->onClientBanRequest(id, nick, uid); });
}
void WhisperHistoryWidget::onClientConnectionInfo() {
    onCurrent([](ServerView* v, anyID id, const QString& nick, const QString&) { v->refreshClientConnectionInfo(id, nick); });
}
void WhisperHistoryWidget::onJoinChannelOfClient() {
    onCurrent([](ServerView* v, anyID id, const QString&, const QString&) { v->joinClientChannel(id); });
}
void WhisperHistoryWidget::onMoveClientToOwnChannel() {
    onCurrent([](ServerView* v, anyID id, const QString&, const QString&) { v->moveClientToOwnChannel(id); });
}

// Does not go through onCurrent(), because it has to set the item's flag and icon afterwards.
void WhisperHistoryWidget::onMuteClient() {
    QListWidgetItem* item = m_currentItem;
    m_contextNickname.clear();
    m_contextUid.clear();
    m_currentItem = nullptr;
    ServerView* v = view();
    if (!item || !v) return;
    const anyID id = anyID(item->data(ClientIdRole).toInt());
    const QString nick = item->data(NicknameRole).toString();
    const QString uid = item->data(UniqueIdRole).toString();
    // Stays 0 if the query fails; the test below then still refuses id 0. When it succeeds, it
    // keeps the user from muting himself.
    anyID own = 0;
    vmxclient_getClientID(m_serverConnectionHandlerID, &own);
    if (id == 0 || id == own || nick.isEmpty() || uid.isEmpty()) return;
    int muted = 0;
    // The library's present state decides the direction, not the entry's flag. If it cannot be
    // read, nothing is changed.
    if (vmxclient_getClientVariableAsInt(m_serverConnectionHandlerID, id, client_is_muted, &muted) != 0) {
        uilog::write(LogLevel_ERROR, QStringLiteral("Failed to query client muted state"), QString());
        return;
    }
    const auto identities = ServerViewSeams::current().identities;
    if (muted) {
        // Two steps each way: the contact store keeps the wish for this identity, and the call
        // after it acts on the client connected now. Without a store only the second happens.
        if (identities) identities->setAutomute(nick, uid, false);
        unmuteClient(m_serverConnectionHandlerID, id);
        item->setData(MutedRole, false);
    } else {
        if (identities) identities->setAutomute(nick, uid, true);
        muteClient(m_serverConnectionHandlerID, id);
        item->setData(MutedRole, true);
    }
    updateItemIcon(item);
}

// Everything needed from the item is copied before the prompt, since the entry, the view or the
// whole window may be gone when it returns. The item pointer is not used after that.
void WhisperHistoryWidget::onPokeClient() {
    QListWidgetItem* item = m_currentItem;
    m_contextNickname.clear();
    m_contextUid.clear();
    m_currentItem = nullptr;
    ServerView* v = view();
    if (!item || !v) return;
    const anyID id = anyID(item->data(ClientIdRole).toInt());
    if (id == 0) return;
    const QString nick = item->data(NicknameRole).toString();
    const QString uid = item->data(UniqueIdRole).toString();
    QPointer<WhisperHistoryWidget> self(this);
    SvPromptRequest request;
    request.key = QStringLiteral("pokeReason");
    request.kind = SvPromptRequest::TextInput;
    request.title = tr("Poke");
    request.text = tr("Poke Reason:");
    // The field takes no more while typing.
    request.maxLength = kPokeReasonMaxLength;
    request.icon = QStringLiteral("16x16_poke.png");
    ServerViewSeams& seams = ServerViewSeams::current();
    // Must come before the prompt below, which uses seams.prompts without testing it.
    seams.fillStandIns();
    const SvPromptAnswer answer = seams.prompts->ask(this, request);
    // Tests self first: if the window went during the prompt, no member may be touched any more.
    // An accepted empty reason goes on and is sent.
    if (!self || !answer.accepted()) return;
    // Sent as typed: spaces the user put around the reason are theirs.
    const QString reason = answer.text.left(kPokeReasonMaxLength);
    // The view found before the prompt may no longer exist, so it is looked up again.
    v = view();
    if (!v) return;
    // The callback is registered before the request, because the request carries its code and the
    // answer is matched by it. It holds copies of the values and a guarded pointer, so an answer
    // arriving after the window has gone does nothing.
    const QString code = v->errorCallbackList()->add(
        [self, id, uid, nick, reason](const ECBData& answer) {
            if (self) self->ecbClientPokeRequest(answer, id, uid, nick, reason);
        },
        true, this);
    if (vmxclient_requestClientPoke(m_serverConnectionHandlerID, id, reason.toUtf8().constData(),
                                    code.toUtf8().constData()) != 0)
        uilog::write(LogLevel_WARNING, QStringLiteral("Error poking client"), QString());
}

// Reports the poke only once the server has confirmed it; on an error nothing is played or printed
// here.
void WhisperHistoryWidget::ecbClientPokeRequest(const ECBData& answer, anyID clientID, const QString& uid,
                                                const QString& nickname, const QString& reason) {
    ServerView* v = view();
    if (answer.error != 0 || clientID == 0 || !v) return;
    const auto identities = ServerViewSeams::current().identities;
    const QString name = identities ? identities->getDisplayNameWithId(clientID, nickname, uid) : nickname;
    const QString text =
        reason.isEmpty()
            ? tr("You poked %1.").arg(name)
            : tr("You poked %1 with message: %2").arg(name, bbcodeToHtml(escapeHtml(markTextDirection(autoLinkUrls(reason)))));
    // The sound is optional; the line in the chat is printed with or without a notifications
    // service.
    if (const auto notifications = ServerViewSeams::current().notifications)
        notifications->playNotification(m_serverConnectionHandlerID, v->getSoundPackName(), kOtherSentPoke, 0, QString(),
                                        clientID, nickname, SvNotifications::NoContact, false);
    v->printNotificationMessage(text, kOtherSentPoke, 0, clientID, uid);
}

void WhisperHistoryWindows::updateWhisperStatus(uint64 scHandlerID, bool show, anyID clientID, int status,
                                                const QString& uid, const QString& nickname) {
    // instance() refreshes all entries first and the new status is applied after it. In the other
    // order, the refresh would reset the whispering flag just set for somebody who is not a
    // contact.
    WhisperHistoryWidget::instance(scHandlerID, show)->updateWhisperStatus(clientID, status, uid, nickname);
}

bool WhisperHistoryWindows::isVisible(uint64 scHandlerID) const {
    // Uses existing() and not instance(), so merely asking does not make a window.
    const WhisperHistoryWidget* window = WhisperHistoryWidget::existing(scHandlerID);
    return window && window->isVisible();
}
