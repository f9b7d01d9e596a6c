/*
 * Composes an offline message and sends it separately to each recipient. Each recipient is a line
 * entry whose uid is kept in m_recipientUids; it comes from a contact, a completion or a nickname
 * search on the server, and is dropped as soon as the text changes. Sending makes one request per
 * entry with a uid, and the answers remove the served entries until m_pendingSends reaches zero
 * and the window closes. Answers arrive later, so they carry a guarded entry pointer that is
 * checked against the layout before use.
 */
#include "chat/offlinemessages/offlinemessagesnew.h"
#include "shell/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <vmxclient/vmxclient.h>

#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "bridge/vmxbindings.h"
#include "foundation/clienthelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "chat/offlinemessages/offlinemessagesdialogmanager.h"
#include "chat/offlinemessages/offlinemessagestext.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svidentities.h"
#include "serverview/seams/svprompts.h"
#include "serverview/serverview.h"
#include "foundation/settings/settingsdatabase.h"
#include "ui_offlinemessagesnew.h"
#include "widgets/esclineedit.h"
#include "widgets/improvedtexteditdrop.h"
#include "widgets/windowcloseshortcut.h"

namespace {

const char kGroup[] = "OfflineMessages";
// Stored for a name the server found without a uid. Lookup and sending both treat it like a
// missing uid.
const char kUnknownUid[] = "<unknown>";
constexpr int kNicknameRole = Qt::UserRole;
constexpr int kUidRole = Qt::UserRole + 1;
constexpr int kEstablished = 4;
// How long a removed entry stays alive, hidden, before onDelayedRemove deletes it.
constexpr int kDelayedRemoveMs = 100;

void logLine(int level, const QString& text) { uilog::write(level, text, QString()); }

}  // namespace

void OfflineMessagesNew::openCompose(uint64 scHandlerID, const QString& nickname, const QString& uniqueID) {
    if (scHandlerID == 0) uilog::assertion(QStringLiteral("scHandlerID"));
    auto* window = new OfflineMessagesNew(scHandlerID, nickname, uniqueID, QString(), QString());
    // The constructor has already scheduled the deletion of a window without a nickname, so it
    // must not be shown.
    if (nickname.isEmpty()) return;
    window->show();
    window->raise();
    window->activateWindow();
}

OfflineMessagesNew::OfflineMessagesNew(uint64 scHandlerID, QWidget* parent)
    : ImprovedWidget(parent), m_ui(std::make_unique<Ui::OfflineMessagesNew>()), m_scHandlerID(scHandlerID) {
    setUp(true);
    setWindowTitle(tr("New Offline Message"));
}

OfflineMessagesNew::OfflineMessagesNew(uint64 scHandlerID, const QString& nickname, const QString& uniqueID,
                                       const QString& answeredSubject, const QString& answeredText, QWidget* parent)
    : ImprovedWidget(parent), m_ui(std::make_unique<Ui::OfflineMessagesNew>()), m_scHandlerID(scHandlerID) {
    // Nothing is built here: the object goes once control returns to the event loop, and the
    // destructor therefore tests m_splitter before saving its state.
    if (nickname.isEmpty()) {
        deleteLater();
        return;
    }
    // False keeps setUp from adding a blank entry, since addRecipient below supplies the first
    // one.
    setUp(false);
    setWindowTitle(!answeredSubject.isEmpty() || !answeredText.isEmpty() ? tr("Reply Offline Message")
                                                                          : tr("New Offline Message"));
    m_watchTextKeys = true;
    m_offlineTextEdit->installEventFilter(this);
    SvIdentities* identities = ServerViewSeams::current().identities.get();
    if (!uniqueID.isEmpty() && !identities->hasContact(uniqueID)) identities->addContact(nickname, uniqueID, 2);
    if (!answeredSubject.isEmpty()) m_subjectLineEdit->setText(offlinemessagestext::replySubject(answeredSubject));
    addRecipient(nickname, uniqueID);
    if (!answeredText.isEmpty()) {
        // The quotation goes in as a whole with the limit suspended; onContentsChanged is then
        // called by hand once the limit is active again.
        m_offlineTextEdit->setLimitSuspended(true);
        const QString error = offlinemessagestext::insertReplyQuotation(m_offlineTextEdit, nickname, answeredText);
        m_offlineTextEdit->setLimitSuspended(false);
        m_offlineTextEdit->onContentsChanged();
        offlinemessagestext::showXmlError(this, error);
    }
    // Without this, text typed after the quotation could take over its character format.
    m_offlineTextEdit->setCurrentCharFormat(QTextCharFormat());
    // Must come after addRecipient, which gives the focus to the new entry.
    m_offlineTextEdit->setFocus();
}

OfflineMessagesNew::~OfflineMessagesNew() {
    // A window deleted while it is shown closes only in the widget's own
    // teardown, after this part is gone: the focused recipient entry then
    // loses the focus and its signal would run a lookup on freed members.
    // Nothing of the children reaches this window any more.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
    // Kept as hex text, which setUp decodes again for the next composer.
    if (m_splitter != nullptr)
        SettingsDatabase::instance()->setValue(kGroup, QStringLiteral("NewSplitter"),
                                               QString::fromLatin1(m_splitter->saveState().toHex()));
}

void OfflineMessagesNew::buildForm() {
    m_ui->setupUi(this);
    m_splitter = m_ui->splitter;
    m_scrollArea = m_ui->scrollArea;
    m_scrollAreaLayout = m_ui->scrollAreaLayout;
    m_notFoundLabel = m_ui->notFoundLabel;
    m_subjectLineEdit = m_ui->subjectLineEdit;
    m_offlineTextEdit = m_ui->offlineTextEdit;
    m_contactsListView = m_ui->contactsListView;
    m_pushButtonSend = m_ui->pushButtonSend;
    m_cancelButton = m_ui->cancelButton;
}

// A missing tab is logged here. Callers for whom a missing tab is normal, such as disconnectFind,
// ask the manager directly.
ServerView* OfflineMessagesNew::findServerView() const {
    const OfflineMessagesDialogManager* manager = OfflineMessagesDialogManager::instance();
    ServerView* view = manager->serverView(m_scHandlerID);
    if (view != nullptr) return view;
    // Each piece that cannot be found is named, down to the tab: without a
    // main window there is no tab manager and no tab either.
    using Missing = OfflineMessagesDialogManager::Missing;
    // A missing main window logs three lines (mainWindow, serverViewManager, serverView), a
    // missing tab only the last one.
    switch (manager->missing(m_scHandlerID)) {
    case Missing::MainWindow:
        uilog::assertion(QStringLiteral("mainWindow"));
        [[fallthrough]];
    case Missing::ServerViewManager:
        uilog::assertion(QStringLiteral("serverViewManager"));
        [[fallthrough]];
    default:
        uilog::assertion(QStringLiteral("serverView"));
    }
    return nullptr;
}

void OfflineMessagesNew::setUp(bool newMessage) {
    // Must run first, because it fills the widget pointers used by everything below.
    buildForm();
    // Closing deletes the window, so code that runs after a close or a prompt must not rely on its
    // members.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_edit.png")));
    m_notFoundLabel->hide();
    m_lookupRunning = false;
    m_offlineTextEdit->setMaxLength(kTextLimit);
    m_subjectLineEdit->setMaxLength(kSubjectMaxLength);
    m_pushButtonSend->setIcon(IconManager::getIcon(QStringLiteral("16x16_play.png")));
    // Stays off until onActivateSendButton finds both an entry and some text.
    m_pushButtonSend->setEnabled(false);
    connect(m_pushButtonSend, &QPushButton::clicked, this, &OfflineMessagesNew::onClickedSend);
    connect(m_offlineTextEdit, &QTextEdit::textChanged, this, &OfflineMessagesNew::onActivateSendButton);
    connect(m_offlineTextEdit, &ImprovedTextEdit::limitReached, this, &OfflineMessagesNew::onLimitReached);

    ServerView* view = findServerView();
    const QByteArray state = QByteArray::fromHex(
        SettingsDatabase::instance()->getValue(kGroup, QStringLiteral("NewSplitter"), QString()).toString().toLatin1());
    // Nothing stored yet decodes to an empty array; the default sizes then give the first pane
    // most of the space.
    if (!state.isEmpty())
        m_splitter->restoreState(state);
    else
        m_splitter->setSizes({1000, 140});
    new WindowCloseShortcut(this);
    if (view != nullptr) {
        // Remembered so that onStatusChanged can tell whether an established connection leads to
        // the same server.
        m_serverUniqueId = getServerVariableAsQString(m_scHandlerID, 0);
        connect(view, &ServerView::statusChanged, this, &OfflineMessagesNew::onStatusChanged);
    }

    // The model must exist before the first entry is added, because each entry's completer works
    // on it.
    m_contactsModel = new QStandardItemModel(this);
    m_contactsListView->setModel(m_contactsModel);
    for (const SvIdentities::Contact& contact : ServerViewSeams::current().identities->contacts()) {
        // A contact without a uid could not be addressed, so it is not offered. Of several uids
        // the first one is used.
        if (contact.uniqueIDs.isEmpty()) continue;
        auto* item = new QStandardItem(markTextDirection(contact.nickname));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setData(markTextDirection(contact.nickname), kNicknameRole);
        item->setData(contact.uniqueIDs.first(), kUidRole);
        item->setToolTip(tr("UID: ") + contact.uniqueIDs.first());
        m_contactsModel->appendRow(item);
    }
    connect(m_contactsListView, &QAbstractItemView::doubleClicked, this, &OfflineMessagesNew::onClickedAdd);
    m_scrollArea->setContentsMargins(0, 0, 0, 0);
    m_scrollArea->setFixedHeight(50);
    // An invalid index adds a blank entry, so a new message starts with one line to type in.
    if (newMessage) onClickedAdd(QModelIndex());
    // Extra width or height goes to the first pane only; the second keeps its size when the window
    // grows.
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    restoreGeometry();
}

// The layout decides what counts as a recipient. The order is top to bottom, newest first, and a
// removed entry is missing from the list at once, although its widget lives a little longer.
QList<EscLineEdit*> OfflineMessagesNew::entries() const {
    QList<EscLineEdit*> list;
    for (int i = 0; i < m_scrollAreaLayout->count(); ++i)
        if (auto* entry = qobject_cast<EscLineEdit*>(m_scrollAreaLayout->itemAt(i)->widget())) list << entry;
    return list;
}

// Compares addresses only and never reads through the pointer; null gives false.
bool OfflineMessagesNew::hasEntry(EscLineEdit* entry) const { return entry != nullptr && entries().contains(entry); }

// An entry without a uid yields an empty string here, so callers test for an empty uid first;
// otherwise any unresolved entry would match.
EscLineEdit* OfflineMessagesNew::entryWithUid(const QString& uniqueID) const {
    for (EscLineEdit* entry : entries())
        if (m_recipientUids.value(entry) == uniqueID) return entry;
    return nullptr;
}

void OfflineMessagesNew::addRecipientEntry(const QString& nickname, const QString& uniqueID) {
    auto* entry = new EscLineEdit(m_scrollArea->widget(), 2);
    entry->setContentsMargins(0, 0, 0, 0);
    // Set before textChanged is connected, so this first text does not run onTextChanged.
    entry->setText(nickname);
    entry->setFixedHeight(kEntryHeight);
    entry->installEventFilter(this);
    // QLineEdit emits returnPressed only for acceptable input, so Return in a blank entry starts
    // nothing, and a 31st character cannot be typed. Text set by code is not checked.
    static const QRegularExpression oneToThirty(QStringLiteral(".{1,30}"));
    entry->setValidator(new QRegularExpressionValidator(oneToThirty, entry));
    connect(entry, &QLineEdit::returnPressed, this, &OfflineMessagesNew::onReturnPressed);
    // Leaving the entry counts like Return; m_edited keeps the two from searching twice for the
    // same text.
    connect(entry, &EscLineEdit::doFocusOut, this, &OfflineMessagesNew::returnPressedIn);
    connect(entry, &QLineEdit::textChanged, this, &OfflineMessagesNew::onTextChanged);
    // textEdited comes only from the user's input, not from setText, so names filled in by code
    // are not marked for a search.
    connect(entry, &QLineEdit::textEdited, this, [this, entry] { m_edited.insert(entry, true); });
    connect(entry, &EscLineEdit::doEnter, this, &OfflineMessagesNew::onEnter);
    connect(entry, &EscLineEdit::doLeave, this, &OfflineMessagesNew::onLeave);
    connect(entry, &EscLineEdit::doClose, this, &OfflineMessagesNew::onClose);
    entry->setToolTip(tr("Please enter a nickname or doubleclick a contact from the contact list."));
    auto* completer = new QCompleter(m_contactsModel, entry);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches the bare nickname, not the displayed text, which for search results also carries a
    // database id.
    completer->setCompletionRole(kNicknameRole);
    entry->setCompleter(completer);
    connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            &OfflineMessagesNew::onCompleterActivated);
    m_scrollAreaLayout->insertWidget(0, entry);
    // Tab reaches the entries from the recipients area, top entry first,
    // before the subject (a new widget would join the chain at its end).
    setTabOrder(m_scrollArea, entry);
    if (!uniqueID.isEmpty()) m_recipientUids.insert(entry, uniqueID);
    entry->setFocus();
}

void OfflineMessagesNew::adjustHeight() {
    const int count = static_cast<int>(entries().size());
    // The area grows up to three entries, to 3 * kEntryHeight + 30. From the fourth on the height
    // stays and the area scrolls.
    if (count < 4) m_scrollArea->setFixedHeight(kEntryHeight * count + 30);
}

void OfflineMessagesNew::addRecipient(const QString& nickname, const QString& uniqueID) {
    // Duplicates are recognised by uid only; a name without a uid is let through and resolved
    // later.
    if (!uniqueID.isEmpty() && entryWithUid(uniqueID) != nullptr) return;
    addRecipientEntry(nickname, uniqueID);
    adjustHeight();
    onActivateSendButton();
}

void OfflineMessagesNew::onClickedAdd(const QModelIndex& index) {
    const QString nickname = index.isValid() ? index.data(kNicknameRole).toString() : QString();
    const QString uid = index.isValid() ? index.data(kUidRole).toString() : QString();
    for (EscLineEdit* entry : entries()) {
        // A blank entry is filled before a new one is made. With an invalid index the blank one
        // simply stays, so repeated calls do not pile up empty lines.
        if (entry->text().isEmpty()) {
            // Holds back textChanged, so that filling in a contact is not handled as a change by
            // the user.
            const QSignalBlocker blocker(entry);
            entry->setText(nickname);
            if (!uid.isEmpty()) m_recipientUids.insert(entry, uid);
            return;
        }
    }
    if (!uid.isEmpty() && entryWithUid(uid) != nullptr) return;
    addRecipientEntry(nickname, uid);
    adjustHeight();
    onActivateSendButton();
}

void OfflineMessagesNew::onCompleterActivated(const QModelIndex& index) {
    // Works only as a slot: the sender is the completer, and its widget is the entry being
    // completed.
    auto* completer = qobject_cast<QCompleter*>(sender());
    auto* entry = completer != nullptr ? qobject_cast<EscLineEdit*>(completer->widget()) : nullptr;
    if (entry == nullptr) return;
    m_recipientUids.insert(entry, index.data(kUidRole).toString());
    // The uid was stored just above; without the blocker setText would run onTextChanged, which
    // removes it again.
    const QSignalBlocker blocker(entry);
    entry->setText(index.data(kNicknameRole).toString());
}

void OfflineMessagesNew::onTextChanged(const QString&) {
    auto* entry = qobject_cast<EscLineEdit*>(sender());
    if (entry == nullptr) return;
    entry->setStyleSheet(QString());
    entry->setToolTip(QString());
    // The uid belonged to the old text. If Anna was resolved and the user adds a letter, sending
    // to Anna's uid would reach the wrong person, so the entry must be resolved anew.
    m_recipientUids.remove(entry);
    m_notFoundLabel->hide();
    // Lets the next notice beep again.
    m_noticeBeeped = false;
}

bool OfflineMessagesNew::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool isReturn = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (auto* entry = qobject_cast<EscLineEdit*>(watched)) {
            // Backspace in a blank entry removes the line, but the last one always stays for
            // typing.
            if (key->key() == Qt::Key_Backspace && entry->text().isEmpty() && entries().size() > 1) {
                removeEntry(entry, false);
                return true;
            }
            QCompleter* completer = entry->completer();
            // Return on a full match takes the uid straight from the completion and moves on to a
            // blank entry, without a server search. Completion ignores case but this comparison
            // does not: anna against Anna falls through to the normal Return handling.
            if (isReturn && !entry->text().isEmpty() && completer != nullptr &&
                entry->text() == completer->currentCompletion()) {
                m_recipientUids.insert(entry, completer->currentIndex().data(kUidRole).toString());
                onClickedAdd(QModelIndex());
                // Consumed, so the line edit does not also emit returnPressed.
                return true;
            }
        } else if (watched == m_offlineTextEdit && m_watchTextKeys && isReturn) {
            // Resets the format so that a line started below the quotation is plain. The key is
            // not consumed and still reaches the editor.
            m_offlineTextEdit->setCurrentCharFormat(QTextCharFormat());
        }
    }
    return ImprovedWidget::eventFilter(watched, event);
}

void OfflineMessagesNew::onEnter(EscLineEdit* entry) {
    // The only entry gets no close button, matching the rule in removeEntry.
    if (hasEntry(entry) && entries().size() > 1) entry->setCloseButtonVisible(true);
}

void OfflineMessagesNew::onLeave(EscLineEdit* entry) {
    if (entry != nullptr) entry->setCloseButtonVisible(false);
}

void OfflineMessagesNew::onClose(EscLineEdit* entry) { removeEntry(entry, false); }

// Takes an entry out of the recipients at once but deletes it later. Unless forced, the last entry
// stays; onSendAnswer forces it, because a recipient that was served must go even when it is the
// last.
void OfflineMessagesNew::removeEntry(EscLineEdit* entry, bool forced) {
    m_notFoundLabel->hide();
    if (!hasEntry(entry)) return;
    if (!forced && entries().size() <= 1) return;
    entry->hide();
    m_recipientUids.remove(entry);
    m_edited.remove(entry);
    m_scrollAreaLayout->removeWidget(entry);
    // The call may come from the entry's own signal or key event, so deleting it here would
    // destroy it while its code is still running.
    m_entriesToDelete << entry;
    adjustHeight();
    // The timer is bound to this window and does not fire after its destruction; waiting entries
    // then go with their parent widget.
    QTimer::singleShot(kDelayedRemoveMs, this, &OfflineMessagesNew::onDelayedRemove);
}

void OfflineMessagesNew::onDelayedRemove() {
    // The first timer to fire empties the whole queue; a later one finds nothing left to delete
    // and only sets the focus.
    qDeleteAll(m_entriesToDelete);
    m_entriesToDelete.clear();
    const QList<EscLineEdit*> list = entries();
    if (!list.isEmpty()) list.first()->setFocus();
}

void OfflineMessagesNew::onReturnPressed() { returnPressedIn(qobject_cast<EscLineEdit*>(sender())); }

// Shared by Return and by loss of focus. The first call clears the edited mark, so pressing Return
// and then leaving the entry searches once. Text below kMinLookupLength is not searched for.
void OfflineMessagesNew::returnPressedIn(EscLineEdit* entry) {
    if (entry == nullptr || !hasEntry(entry) || !m_edited.value(entry)) return;
    if (entry->text().size() >= kMinLookupLength) lookupNickname(entry->text(), entry);
    m_edited.insert(entry, false);
}

void OfflineMessagesNew::lookupNickname(const QString& text, EscLineEdit* entry) {
    // One search at a time: the running flag and m_lookupEntry can describe only one.
    if (m_lookupRunning) return;
    const QString known = m_recipientUids.value(entry);
    // A real uid needs no search; the marker for an unknown uid does not count as one.
    if (!known.isEmpty() && known != QLatin1String(kUnknownUid)) return;
    ServerView* view = findServerView();
    if (view == nullptr) return;
    m_lookupRunning = true;
    m_lookupEntry = entry;
    // Unique, because an earlier search may have left the connection in place; a second one would
    // handle each result twice.
    connect(view, &ServerView::clientFindDB, this, &OfflineMessagesNew::onClientFindDB, Qt::UniqueConnection);
    connect(view, &ServerView::clientFindDBFinished, this, &OfflineMessagesNew::onClientFindDBFinished,
            Qt::UniqueConnection);
    // The entry is bound as a guarded pointer, since the user may remove it before the answer
    // arrives; the pointer is then null.
    const QString returnCode = view->errorCallbackList()->add(
        VMXBindings::bind(this, &OfflineMessagesNew::onLookupAnswer, QPointer<EscLineEdit>(entry)), true, this);
    // The typed text is sent as a pattern with a percent sign at the end: Ann becomes Ann%.
    const unsigned int error = vmxclient_requestClientDBFind(m_scHandlerID, QStringLiteral("%1%").arg(text).toUtf8().constData(),
                                                             0, returnCode.toUtf8().constData());
    if (error != ERROR_ok) {
        // Being disconnected is an ordinary state here and is not logged as an error.
        if (error != ERROR_not_connected)
            logLine(LogLevel_ERROR, QStringLiteral("Error requesting to find client in database: %1").arg(error));
        // Neither an answer nor the end of results comes for a request that
        // was not sent: without this every later lookup stays blocked.
        m_lookupRunning = false;
        m_lookupEntry = nullptr;
        disconnectFind();
    }
}

void OfflineMessagesNew::disconnectFind() {
    // Asks the manager directly, so that a tab already gone is passed over without an assertion
    // line.
    ServerView* view = OfflineMessagesDialogManager::instance()->serverView(m_scHandlerID);
    if (view == nullptr) return;
    disconnect(view, &ServerView::clientFindDB, this, &OfflineMessagesNew::onClientFindDB);
    disconnect(view, &ServerView::clientFindDBFinished, this, &OfflineMessagesNew::onClientFindDBFinished);
}

void OfflineMessagesNew::onClientFindDB(uint64 clientDatabaseID, const QString& uniqueID, const QString& nickname,
                                        uint64, uint64, const QString&) {
    for (EscLineEdit* entry : entries()) {
        // Runs once per result. Only an exact match gives an entry its uid; the other results just
        // extend the list offered for completion.
        if (entry->text() == nickname) {
            m_recipientUids.insert(entry, uniqueID.isEmpty() ? QString::fromLatin1(kUnknownUid) : uniqueID);
            break;
        }
    }
    for (int row = 0; row < m_contactsModel->rowCount(); ++row) {
        const QStandardItem* item = m_contactsModel->item(row);
        // Known pairs of name and uid are skipped, so repeating a search does not add the same row
        // again.
        if (item->data(kNicknameRole).toString() == nickname && item->data(kUidRole).toString() == uniqueID) return;
    }
    // Both markers in one pass: a "%1" in a name from the server stays as written.
    auto* item = new QStandardItem(QStringLiteral("%1 (%2)").arg(nickname, QString::number(clientDatabaseID)));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // The role holds the bare name: Anna with database id 17 is listed as "Anna (17)", while
    // completion matches and fills in Anna.
    item->setData(nickname, kNicknameRole);
    item->setData(uniqueID, kUidRole);
    item->setToolTip(tr("UID: ") + uniqueID);
    m_contactsModel->appendRow(item);
}

void OfflineMessagesNew::onClientFindDBFinished() {
    disconnectFind();
    m_lookupRunning = false;
    // The entry may have been removed or deleted during the search, so both the guarded pointer
    // and the layout are checked.
    if (EscLineEdit* entry = m_lookupEntry.data(); entry != nullptr && hasEntry(entry) && entry->completer() != nullptr) {
        // The results are in the model by now; setting the prefix again makes the popup offer them
        // for the current text.
        entry->completer()->setCompletionPrefix(entry->text());
        entry->completer()->complete();
    }
    m_lookupEntry = nullptr;
}

void OfflineMessagesNew::onLookupAnswer(const ECBData& answer, QPointer<EscLineEdit> entry) {
    // Released for every outcome, errors included, since the next search is refused while this is
    // set.
    m_lookupRunning = false;
    m_lookupEntry = nullptr;
    // A removed entry is left alone (it may already be deleted).
    EscLineEdit* live = hasEntry(entry.data()) ? entry.data() : nullptr;
    if (answer.error == ERROR_ok) {
        if (live != nullptr) live->setStyleSheet(QString());
    } else if (answer.error == ERROR_database_empty_result_set) {
        if (live != nullptr) showNotice(live, 0);
        // With an empty result the search ends here, so the result signals are no longer needed.
        disconnectFind();
    } else if (answer.error == ERROR_insufficient_client_permissions) {
        if (live != nullptr) showNotice(live, 1);
    }
    answer.errorMessage.clear();
}

// Marks the entry red and shows the reason in the shared label. The entry may be null when it was
// removed before the answer came; then only the label appears. Kind 2, used when sending finds no
// uid, takes the default text.
void OfflineMessagesNew::showNotice(EscLineEdit* entry, int kind) {
    if (entry != nullptr) entry->setStyleSheet(QStringLiteral("color:red;"));
    switch (kind) {
    case 0:
        m_notFoundLabel->setText(tr("The nickname is unknown on this server."));
        break;
    case 1:
        m_notFoundLabel->setText(
            tr("You have no permission to search for users on this server, so you can only use existing contacts."));
        break;
    case 3:
        m_notFoundLabel->setText(tr("You don't have the permission to send offline messages."));
        break;
    default:
        m_notFoundLabel->setText(tr("A nickname is unknown on this server or couldn't be identified."));
    }
    m_notFoundLabel->show();
    // Several failing recipients in one send beep once; typing in an entry, clearing the notice or
    // a new send rearms the beep.
    if (!m_noticeBeeped) QApplication::beep();
    m_noticeBeeped = true;
}

void OfflineMessagesNew::clearNotice(EscLineEdit* entry) {
    // Null stands for all entries.
    const QList<EscLineEdit*> targets = entry != nullptr ? QList<EscLineEdit*>{entry} : entries();
    for (EscLineEdit* e : targets) {
        e->setStyleSheet(QString());
        e->setToolTip(QString());
    }
    m_notFoundLabel->hide();
    m_noticeBeeped = false;
}

void OfflineMessagesNew::onActivateSendButton() {
    // A blank or unresolved entry is enough here; onClickedSend sorts those out.
    const bool enable = !entries().isEmpty() && !m_offlineTextEdit->toPlainText().isEmpty();
    // Notices are cleared only when the button goes from off to on. After a failed send has
    // switched it off, the next change of the text enables it and removes the red marks, while
    // typing with the button already on leaves them.
    if (enable && !m_pushButtonSend->isEnabled()) clearNotice(nullptr);
    m_pushButtonSend->setEnabled(enable);
}

void OfflineMessagesNew::onLimitReached(int limit) {
    QApplication::beep();
    QToolTip::showText(m_offlineTextEdit->mapToGlobal(QPoint(0, 0)), tr("Character limit reached (%1)").arg(limit),
                       m_offlineTextEdit);
}

void OfflineMessagesNew::onStatusChanged(uint64 scHandlerID, int status) {
    if (status == 0 && scHandlerID == m_scHandlerID) {
        m_pushButtonSend->setEnabled(false);
    } else if (status == kEstablished && getServerVariableAsQString(scHandlerID, 0) == m_serverUniqueId) {
        m_pushButtonSend->setEnabled(true);
    }
}

void OfflineMessagesNew::onClickedSend() {
    const QString subject = offlinemessagestext::subjectToSend(m_subjectLineEdit->text());
    const QString body = m_offlineTextEdit->toPlainText();
    if (body.isEmpty()) {
        QApplication::beep();
        QToolTip::showText(m_offlineTextEdit->mapToGlobal(QPoint(0, 0)), tr("Message is empty"), m_offlineTextEdit);
        return;
    }
    ServerView* view = findServerView();
    m_noticeBeeped = false;
    // A copy of the list, because removeEntry changes the layout during the loop.
    const QList<EscLineEdit*> visit = entries();
    // Counts recipients still to be served. Blank entries and successful answers lower it,
    // failures do not: with one blank, one sent and one failed entry it goes from 3 to 1 and the
    // window stays open. Another send counts only the entries that remain.
    m_pendingSends = static_cast<int>(visit.size());
    for (EscLineEdit* entry : visit) {
        if (entry->text().isEmpty()) {
            // Not forced, so a single blank entry stays as a place to type.
            removeEntry(entry, false);
            --m_pendingSends;
            continue;
        }
        const QString uid = m_recipientUids.value(entry);
        if (uid.isEmpty() || uid == QLatin1String(kUnknownUid)) {
            // Off until the text or the recipients change. The loop goes on, so the other
            // recipients still get the message.
            m_pushButtonSend->setEnabled(false);
            QApplication::beep();
            showNotice(entry, 2);
            logLine(LogLevel_INFO,
                    QStringLiteral("Failed to prepare offline message. Couldn't find uniqueID for client \"%1\"")
                        .arg(entry->text()));
            continue;
        }
        if (view == nullptr) continue;
        // Each request gets its own return code, which leads the answer back to this entry.
        const QString returnCode = view->errorCallbackList()->add(
            VMXBindings::bind(this, &OfflineMessagesNew::onSendAnswer, QPointer<EscLineEdit>(entry)), true, this);
        const unsigned int error =
            vmxclient_requestMessageAdd(m_scHandlerID, uid.toUtf8().constData(), subject.toUtf8().constData(),
                                        body.toUtf8().constData(), returnCode.toUtf8().constData());
        if (error != ERROR_ok) logLine(LogLevel_WARNING, QStringLiteral("Failed to add offline message %1").arg(error));
    }
}

void OfflineMessagesNew::onSendAnswer(const ECBData& answer, QPointer<EscLineEdit> entry) {
    // A removed entry is left alone: counted and logged without it.
    EscLineEdit* live = hasEntry(entry.data()) ? entry.data() : nullptr;
    const QString name = live != nullptr ? live->text() : QString();
    if (answer.error == ERROR_ok) {
        // Lowered even if the entry is gone, since the message was delivered to the server all the
        // same.
        --m_pendingSends;
        logLine(LogLevel_INFO, QStringLiteral("Offline message to \"%1\" was sent.").arg(name));
        // Forced, so that after the last success no entry remains and closeEvent does not ask.
        if (live != nullptr) removeEntry(live, true);
    } else if (answer.error == ERROR_invalid_clientid) {
        answer.errorMessage.clear();
        if (live != nullptr) showNotice(live, 0);
        logLine(LogLevel_INFO,
                QStringLiteral("Failed to send offline message. \"%1\" is probably not known on this server").arg(name));
    } else if (answer.error == ERROR_insufficient_client_permissions) {
        showNotice(live, 3);
        // Written before the message is cleared below, as the text would otherwise be lost from
        // the log.
        logLine(LogLevel_INFO, QStringLiteral("Failed to send offline message. %1").arg(answer.errorMessage));
        answer.errorMessage.clear();
    }
    // Reached zero only when no recipient failed. An entry filled in since the click is still
    // listed and makes closeEvent ask.
    if (m_pendingSends == 0) close();
}

void OfflineMessagesNew::closeEvent(QCloseEvent* event) {
    const QList<EscLineEdit*> list = entries();
    // The program's quit (confirmed, the main window closing the other
    // windows) closes the composer without asking: nobody is left to answer
    // at a logout's SIGTERM, and a No would keep the composer alone on
    // screen after the main window went.
    if (list.isEmpty() || MainWindow::isClosing() ||
        (list.size() == 1 && list.first()->text().isEmpty())) {
        event->accept();
        return;
    }
    SvPromptRequest question;
    question.key = QStringLiteral("offlineMessageNotSent");
    question.kind = SvPromptRequest::Question;
    question.title = tr("Please Confirm");
    question.text = tr("The list of receipients is not empty and the message has not yet been sent.\n\nDo you want to cancel?");
    question.defaultButton = 1;
    // The window may be destroyed while the question is open; then neither its members nor the
    // event may be touched.
    const QPointer<OfflineMessagesNew> self(this);
    const bool yes = ServerViewSeams::current().prompts->ask(this, question).accepted();
    if (self.isNull()) return;
    if (yes)
        event->accept();
    else
        event->ignore();
}
