/*
 * Shows the offline messages of one server connection and lets the user read, answer, mark and
 * delete them. Requests go out through vmxclient calls; the answers return as server view signals
 * or error callbacks and fill the source model. The view shows that model through a sorting proxy,
 * so a view index must be mapped before its row is used on the model. Two counters and a map of
 * deleted IDs stop a late list answer from restoring a deleted row. Questions and menus run their
 * own event loops, during which the window can be deleted.
 */
#include "chat/offlinemessages/offlinemessagesdialog.h"

#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>

#include <vmxclient/vmxclient.h>

#include "foundation/guardedmodal.h"
#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "bridge/vmxbindings.h"
#include "foundation/iconmanager.h"
#include "foundation/mimeclientitem.h"
#include "foundation/uilog.h"
#include "chat/offlinemessages/offlinemessagesdelegate.h"
#include "chat/offlinemessages/offlinemessagesdialogmanager.h"
#include "chat/offlinemessages/offlinemessagesmodel.h"
#include "chat/offlinemessages/offlinemessagesnew.h"
#include "chat/offlinemessages/offlinemessagessortproxy.h"
#include "chat/offlinemessages/offlinemessagestext.h"
#include "chat/offlinemessages/offlinemessagesview.h"
#include "ui_offlinemessagesdialog.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svidentities.h"
#include "serverview/seams/svprompts.h"
#include "serverview/serverview.h"
#include "servertabs/textbrowser.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/windowcloseshortcut.h"

namespace {

const char kGroup[] = "OfflineMessages";
const char kAskTable[] = "Ask";
const char kUnreadAskKey[] = "UnreadOfflineMessages";
// The connection status at which this window sends requests; connected() and onStatusChanged both
// compare with it.
constexpr int kEstablished = 4;

void logLine(int level, const QString& text) { uilog::write(level, text, QString()); }

void bringForward(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

// A null server view is accepted: the title, the connection ID and the server signals are skipped,
// and connected() then stays false, so no request is sent.
OfflineMessagesDialog::OfflineMessagesDialog(ServerView* serverView, QWidget* parent)
    : ImprovedWidget(parent), m_ui(std::make_unique<Ui::OfflineMessagesDialog>()), m_serverView(serverView) {
    buildForm();
    // Closing the window destroys it, and the destructor is where the layout and the sort order
    // are saved.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_offline_messages.png")));
    setAcceptDrops(true);
    if (serverView != nullptr) {
        setWindowTitle(tr("Offline Messages on %1").arg(serverView->getServerNameCached()));
        m_scHandlerID = serverView->getServerConnectionHandlerID();
    }

    m_delegate = new OfflineMessagesDelegate(this);
    // All five columns from the start: a column the first row added would
    // make the proxy forget its sort column (it has no row to map it by then),
    // and the list would stay unsorted.
    m_model = new OfflineMessagesModel(0, 5, this);
    m_model->setHeaderData(0, Qt::Horizontal, IconManager::getIcon(QStringLiteral("16x16_new_chat.png")),
                           Qt::DecorationRole);
    m_model->setHeaderData(1, Qt::Horizontal, tr("Subject"));
    m_model->setHeaderData(2, Qt::Horizontal, tr("Sender"));
    m_model->setHeaderData(3, Qt::Horizontal, tr("Date"));
    m_model->setHeaderData(4, Qt::Horizontal, tr("Data"));

    m_proxy = new OfflineMessagesSortProxy(this);
    // Rows move by themselves when their data changes, so a plain row number of the proxy is good
    // only until the next change to the model.
    m_proxy->setDynamicSortFilter(true);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSortLocaleAware(true);
    m_proxy->setSourceModel(m_model);
    m_view->setModel(m_proxy);
    // This column carries the message ID, the sender's UID, the text and the read flag under their
    // own roles; the other methods read them from here.
    m_view->setColumnHidden(OfflineMessagesModel::DataColumn, true);
    m_view->setItemDelegate(m_delegate);
    m_view->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_view->header()->setSectionsMovable(false);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSortingEnabled(true);
    m_view->installEventFilter(this);

    SettingsDatabase* settings = SettingsDatabase::instance();
    // Without stored values the list is sorted by the Date column, descending. Any stored order
    // other than 0 also means descending.
    const int sortColumn = settings->getValue(kGroup, QStringLiteral("SortColumn"), 3).toInt();
    const int sortOrder = settings->getValue(kGroup, QStringLiteral("SortOrder"), 1).toInt();
    m_view->sortByColumn(sortColumn, sortOrder == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);

    if (serverView != nullptr) {
        connect(serverView, &ServerView::offlineMessageList, this, &OfflineMessagesDialog::onOfflineMessageList);
        connect(serverView, &ServerView::offlineMessageGet, this, &OfflineMessagesDialog::onOfflineMessageGet);
        connect(serverView, &ServerView::clientNamefromUID, this, &OfflineMessagesDialog::onClientNamefromUID);
        connect(serverView, &ServerView::statusChanged, this, &OfflineMessagesDialog::onStatusChanged);
        // The window follows its server view, but only from the event loop, so a slot of the
        // window that is still running can finish first.
        connect(serverView, &QObject::destroyed, this, &QObject::deleteLater);
    }
    connect(m_reload, &QPushButton::clicked, this, &OfflineMessagesDialog::onClickedReload);
    connect(m_delete, &QPushButton::clicked, this, &OfflineMessagesDialog::onClickedDelete);
    connect(m_reply, &QPushButton::clicked, this, &OfflineMessagesDialog::onClickedReply);
    connect(m_new, &QPushButton::clicked, this, &OfflineMessagesDialog::onClickedNew);
    connect(m_view, &QAbstractItemView::clicked, this, &OfflineMessagesDialog::onMessageItemClicked);
    // Has to come after setModel, which gives the view a new selection model; a connection to the
    // earlier one would hear nothing of this list.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &OfflineMessagesDialog::onMessageItemSelectionChanged);
    connect(m_view, &QWidget::customContextMenuRequested, this,
            &OfflineMessagesDialog::onCustomContextMessagesMenuRequested);
    new WindowCloseShortcut(this);
    auto shortcut = [this](const QString& keys, void (OfflineMessagesDialog::*slot)()) {
        auto* sc = new QShortcut(QKeySequence(keys), this);
        // The keys work wherever the focus is inside this window, the message text included.
        sc->setContext(Qt::WindowShortcut);
        connect(sc, &QShortcut::activated, this, slot);
    };
    shortcut(tr("Ctrl+N"), &OfflineMessagesDialog::onClickedNew);
    shortcut(tr("Ctrl+R"), &OfflineMessagesDialog::onClickedReply);
    shortcut(tr("F5"), &OfflineMessagesDialog::onClickedReload);

    m_actionReply = new QAction(tr("Reply to message"), this);
    connect(m_actionReply, &QAction::triggered, this, &OfflineMessagesDialog::onClickedReply);
    // Left without a text, because the wording depends on the number of selected rows and is set
    // each time the menu opens.
    m_actionDelete = new QAction(this);
    connect(m_actionDelete, &QAction::triggered, this, &OfflineMessagesDialog::onClickedDelete);
    m_actionReload = new QAction(tr("Reload messages"), this);
    connect(m_actionReload, &QAction::triggered, this, &OfflineMessagesDialog::onClickedReload);

    // Does nothing without a connection; the list is then requested by onStatusChanged once the
    // connection is established.
    onClickedReload();

    // The splitter state is binary and is stored as hexadecimal text. An empty setting, as on the
    // first run, leaves the form's own layout.
    const QByteArray splitter = QByteArray::fromHex(
        settings->getValue(kGroup, QStringLiteral("DialogSplitter"), QString()).toString().toLatin1());
    if (!splitter.isEmpty()) m_splitter->restoreState(splitter);
    restoreGeometry();
}

// The child widgets and the proxy can still be read here, since QObject deletes its children only
// after this body. Receivers of closed() must not keep using the window.
OfflineMessagesDialog::~OfflineMessagesDialog() {
    OfflineMessagesDialogManager::instance()->remove(m_scHandlerID, this);
    SettingsDatabase* settings = SettingsDatabase::instance();
    settings->setValue(kGroup, QStringLiteral("DialogSplitter"), QString::fromLatin1(m_splitter->saveState().toHex()));
    settings->setValue(kGroup, QStringLiteral("SortColumn"), m_proxy->sortColumn());
    settings->setValue(kGroup, QStringLiteral("SortOrder"), static_cast<int>(m_proxy->sortOrder()));
    emit closed();
}

// The form owns these widgets and the members are just shorter names for them. It has to run
// before the rest of the constructor, which uses them throughout.
void OfflineMessagesDialog::buildForm() {
    m_ui->setupUi(this);
    m_splitter = m_ui->splitter;
    m_new = m_ui->pushButtonNewMessage;
    m_reply = m_ui->pushButtonReply;
    m_delete = m_ui->pushButtonDelete;
    m_reload = m_ui->pushButtonReload;
    m_view = m_ui->messagesTreeView;
    m_subject = m_ui->subjectLineEdit;
    m_browser = m_ui->offlineBrowser;
}

bool OfflineMessagesDialog::connected() const {
    return m_serverView != nullptr && m_serverView->connectionStatus() == kEstablished;
}

// Returns proxy indexes in the order shown, taking a row as selected when its first cell is. They
// are persistent because the callers change or remove rows while going through them: each index
// follows its row when the list is sorted again and turns invalid when the row goes.
QList<QPersistentModelIndex> OfflineMessagesDialog::selectedRows() const {
    QList<QPersistentModelIndex> rows;
    QItemSelectionModel* selection = m_view->selectionModel();
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const QModelIndex index = m_proxy->index(row, 0);
        if (selection->isSelected(index)) rows << QPersistentModelIndex(index);
    }
    return rows;
}

// Sets the automatic widths: a fixed first column, sender and date as wide as their contents, and
// the subject taking what is left. Callers follow it with letColumnsBeResized, which hands the
// widths over to the user.
void OfflineMessagesDialog::layOutHeader() {
    QHeaderView* header = m_view->header();
    m_view->setColumnWidth(0, 25);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(3, QHeaderView::ResizeToContents);
}

// resizeSections is a protected slot of the header, hence the call by name. The direct connection
// makes it finish before the modes are switched below.
void OfflineMessagesDialog::letColumnsBeResized() {
    // The header applies its modes later on its own; by then they would all
    // be interactive and the subject column would keep its default width.
    // Sized now, the widths the modes give stay for the user to change.
    QMetaObject::invokeMethod(m_view->header(), "resizeSections", Qt::DirectConnection);
    m_view->header()->setSectionResizeMode(QHeaderView::Interactive);
}

// With reload false the rows already loaded stay as they are. The widths are worked out again
// after show(), when the view has been given its real size.
void OfflineMessagesDialog::showDialog(bool reload) {
    layOutHeader();
    m_view->setColumnHidden(4, true);
    if (reload) onClickedReload();
    show();
    letColumnsBeResized();
}

// Asks for the list without emptying the model first. Messages already shown are skipped as the
// answers arrive, so a refresh only adds rows that are absent.
void OfflineMessagesDialog::refreshList() {
    if (!connected()) return;
    // Success too: the end of each answer tells which deleted rows no
    // answer still on its way can bring back.
    const QString returnCode = m_serverView->errorCallbackList()->add(
        VMXBindings::bind(this, &OfflineMessagesDialog::onMessageListError), true, this);
    const unsigned int error = vmxclient_requestMessageList(m_scHandlerID, returnCode.toUtf8().constData());
    if (error != ERROR_ok) {
        logLine(LogLevel_WARNING, QStringLiteral("Failed to list offline messages %1").arg(error));
        return;
    }
    // Counted only when the request went out, because onMessageListError counts one answer for
    // each; counting a failed one would leave the two numbers apart.
    ++m_listsAsked;
}

void OfflineMessagesDialog::onClickedReload() {
    if (!connected()) return;
    m_reply->setEnabled(false);
    m_delete->setEnabled(false);
    {
        // The selection handler takes a change that only deselects for a click and would select
        // the old rows again, so it must not hear of this one.
        const QSignalBlocker blocker(m_view->selectionModel());
        m_view->selectionModel()->clearSelection();
    }
    m_model->removeRows(0, m_model->rowCount());
    refreshList();
}

void OfflineMessagesDialog::onOfflineMessageList(uint64 messageID, const QString& fromUID, const QString& subject,
                                                 uint64 timestamp, int flagRead) {
    // Two overlapping list answers can name the same message; the row already there is kept and no
    // second one is added.
    if (m_model->rowOfMessage(messageID) >= 0) return;
    // An answer asked for before this message was deleted still lists it.
    if (m_deletedWhileListing.contains(messageID)) return;
    const QString date = QLocale().toString(
        QDateTime::fromSecsSinceEpoch(static_cast<qint64>(timestamp)), QLocale::ShortFormat);
    // The sender's name is looked for in the names already known, then among the contacts, and
    // only then asked from the server.
    if (!m_clientNames.contains(fromUID)) {
        for (const SvIdentities::Contact& contact : ServerViewSeams::current().identities->contacts()) {
            if (contact.uniqueIDs.contains(fromUID)) {
                m_clientNames.insert(fromUID, contact.nickname);
                break;
            }
        }
    }
    // Until the server answers, the UID stands in the sender column; onClientNamefromUID finds the
    // rows to rename by that text.
    QString sender = fromUID;
    if (m_clientNames.contains(fromUID)) {
        sender = m_clientNames.value(fromUID);
    } else if (m_serverView != nullptr) {
        const QString returnCode = m_serverView->errorCallbackList()->add(
            VMXBindings::bind(this, &OfflineMessagesDialog::onClientNameError), false, this);
        const unsigned int error = vmxclient_requestClientNamefromUID(m_scHandlerID, fromUID.toUtf8().constData(),
                                                                       returnCode.toUtf8().constData());
        if (error != ERROR_ok)
            logLine(LogLevel_WARNING, QStringLiteral("Failed to get client name from UID %1").arg(error));
    }
    const QList<QStandardItem*> row =
        OfflineMessagesModel::makeRow(messageID, subject, sender, fromUID, timestamp, date, flagRead);
    layOutHeader();
    m_model->appendRow(row);
    // The new row is the last one of the source model, wherever the proxy sorts it in the view.
    m_model->setReadLook(m_model->rowCount() - 1, flagRead != 0 ? 1 : 0);
    m_view->setColumnHidden(4, true);
    letColumnsBeResized();
}

// Runs for a text coming from the server and also, called by onMessageItemClicked, for one already
// stored in the row.
void OfflineMessagesDialog::onOfflineMessageGet(uint64 messageID, const QString&, const QString& subject,
                                                const QString& message, uint64) {
    m_subject->setText(subject.isEmpty() ? OfflineMessagesModel::noSubjectText() : subject);
    const offlinemessagestext::Conversion shown = offlinemessagestext::displayHtml(message);
    const QPointer<OfflineMessagesDialog> self(this);
    offlinemessagestext::showXmlError(this, shown.xmlError);
    // The box runs its own loop: closing the server tab meanwhile deletes
    // this window, and a late answer leaves it alone.
    if (self.isNull()) return;
    m_browser->setBBCodeText(shown.html);
    // Looked up only now, since the row may have moved or gone while the box was open. The stored
    // text lets the next click show the message without asking the server.
    const int row = m_model->rowOfMessage(messageID);
    if (row >= 0) m_model->item(row, OfflineMessagesModel::DataColumn)->setData(message, OfflineMessagesModel::MessageTextRole);
}

void OfflineMessagesDialog::onClientNamefromUID(const QString& uid, uint64, const QString& name) {
    m_clientNames.insert(uid, name);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* sender = m_model->item(row, OfflineMessagesModel::SenderColumn);
        // Renames only rows that still show the bare UID; one sender may have several.
        if (sender != nullptr && sender->text() == uid) sender->setText(name);
    }
}

void OfflineMessagesDialog::onMessageItemClicked(const QModelIndex& index) {
    if (!connected()) return;
    // The index comes from the view and so counts sorted rows; the model needs its own row number.
    const QModelIndex source = m_proxy->mapToSource(index);
    const int row = source.row();
    QStandardItem* data = row >= 0 ? m_model->item(row, OfflineMessagesModel::DataColumn) : nullptr;
    // A missing row or item gives an empty UID, so the return below also covers the later uses of
    // data.
    const QString uid = data != nullptr ? data->data(OfflineMessagesModel::SenderUidRole).toString() : QString();
    m_lastOpenedSenderUid = uid;
    if (uid.isEmpty()) return;
    const uint64 messageID = data->data(OfflineMessagesModel::MessageIdRole).toULongLong();
    const QString text = data->data(OfflineMessagesModel::MessageTextRole).toString();
    // An empty text means that none has been stored yet. The request's answer then arrives later
    // in onOfflineMessageGet.
    if (text.isEmpty()) {
        m_reply->setEnabled(selectedRowCount() == 1);
        const unsigned int error = vmxclient_requestMessageGet(m_scHandlerID, messageID, nullptr);
        if (error != ERROR_ok) {
            logLine(LogLevel_WARNING, QStringLiteral("Failed to get offline message %1").arg(error));
            return;
        }
    } else {
        onOfflineMessageGet(messageID, uid, m_model->item(row, OfflineMessagesModel::SubjectColumn)->text(), text,
                            data->data(OfflineMessagesModel::TimestampRole).toULongLong());
    }
    // Opening an unread message marks it as read on the server. The row changes its look as soon
    // as the request has gone out; a refusal arriving later is only logged by onUpdateFlagError.
    if (data->data(OfflineMessagesModel::ReadFlagRole).toInt() == 0) {
        const QString returnCode = m_serverView->errorCallbackList()->add(
            VMXBindings::bind(this, &OfflineMessagesDialog::onUpdateFlagError), false, this);
        const unsigned int error =
            vmxclient_requestMessageUpdateFlag(m_scHandlerID, messageID, 1, returnCode.toUtf8().constData());
        if (error == ERROR_ok)
            m_model->setReadLook(row, 1);
        else
            logLine(LogLevel_WARNING, QStringLiteral("Failed to update message flag%1").arg(error));
    }
}

// Sends a request only for rows whose flag differs. The first request that fails ends the loop, so
// the rows after it keep their flag while those before it are already changed.
void OfflineMessagesDialog::markSelected(int flag) {
    for (const QPersistentModelIndex& index : selectedRows()) {
        const int row = m_proxy->mapToSource(index).row();
        QStandardItem* data = m_model->item(row, OfflineMessagesModel::DataColumn);
        if (data == nullptr || data->data(OfflineMessagesModel::ReadFlagRole).toInt() == flag) continue;
        const unsigned int error = vmxclient_requestMessageUpdateFlag(
            m_scHandlerID, data->data(OfflineMessagesModel::MessageIdRole).toULongLong(), flag, nullptr);
        if (error != ERROR_ok) {
            logLine(LogLevel_WARNING, QStringLiteral("Failed to update message flag%1").arg(error));
            return;
        }
        m_model->setReadLook(row, flag);
    }
}

void OfflineMessagesDialog::onMarkMessageAsRead() { markSelected(1); }
void OfflineMessagesDialog::onMarkMessageAsUnread() { markSelected(0); }

bool OfflineMessagesDialog::confirmUnreadDelete(const QString& subject) {
    SettingsDatabase* settings = SettingsDatabase::instance();
    // Once the user has ticked not to be asked again, "false" is stored under this key and unread
    // messages are deleted without a question.
    if (settings->getValue(kAskTable, kUnreadAskKey, QString()).toString() == QLatin1String("false")) return true;
    SvPromptRequest question;
    question.key = QString::fromLatin1(kUnreadAskKey);
    question.kind = SvPromptRequest::Question;
    question.title = tr("Unread message...");
    // The question is HTML, so the subject is escaped: one containing "<b>" is shown literally and
    // does not change the box.
    question.text = tr("Do you really want to delete the unread message<br>with subject: <strong>\"%1\"</strong>?")
                        .arg(subject.toHtmlEscaped());
    question.offerDoNotShowAgain = true;
    const SvPromptAnswer answer = ServerViewSeams::current().prompts->ask(this, question);
    if (answer.doNotShowAgain) settings->setValue(kAskTable, kUnreadAskKey, QStringLiteral("false"));
    return answer.accepted();
}

// Deletes the selected messages one by one, asking first for each unread one, then opens the next
// row. The selection is gathered once before the loop, so changes made during a question cannot
// add rows to it.
void OfflineMessagesDialog::onClickedDelete() {
    if (!connected()) return;
    const QPointer<OfflineMessagesDialog> self(this);
    for (const QPersistentModelIndex& index : selectedRows()) {
        // A question for an earlier message may have let a reload remove this row.
        if (!index.isValid()) continue;
        const int row = m_proxy->mapToSource(index).row();
        QStandardItem* data = m_model->item(row, OfflineMessagesModel::DataColumn);
        if (data == nullptr) continue;
        const uint64 messageID = data->data(OfflineMessagesModel::MessageIdRole).toULongLong();
        if (data->data(OfflineMessagesModel::ReadFlagRole).toInt() == 0) {
            const QString subject = m_model->item(row, OfflineMessagesModel::SubjectColumn)->text();
            const bool yes = confirmUnreadDelete(subject);
            // The question runs its own loop: the window, the connection or
            // the row may be gone by the answer.
            if (self.isNull() || !connected()) return;
            // Declining, or losing the row during the question, skips this message only; the
            // remaining ones are still handled.
            if (!yes || !index.isValid() || m_model->rowOfMessage(messageID) < 0) continue;
        }
        // Only the server's refusal tells that the message stays: the list
        // is then asked for again, which brings its row back.
        const QString returnCode = m_serverView->errorCallbackList()->add(
            [self, messageID](const ECBData& answer) {
                // The refusal may arrive after the window was closed, which is why the callback
                // holds a watched pointer and a copy of the ID.
                if (self.isNull()) return;
                logLine(LogLevel_WARNING,
                        QStringLiteral("Failed to delete offline message %1 (%2)").arg(messageID).arg(answer.error));
                // Must come before the refresh, or onOfflineMessageList would go on ignoring the
                // message that is to come back.
                self->m_deletedWhileListing.remove(messageID);
                self->refreshList();
            },
            false, this);
        const unsigned int error =
            vmxclient_requestMessageDel(m_scHandlerID, messageID, returnCode.toUtf8().constData());
        if (error != ERROR_ok) {
            // The message is still on the server: its row stays.
            logLine(LogLevel_WARNING, QStringLiteral("Failed to delete offline message %1").arg(error));
            continue;
        }
        // Every list answer still on its way was read before this delete.
        if (m_listsAnswered < m_listsAsked) m_deletedWhileListing.insert(messageID, m_listsAsked);
        // Found again by ID, because a question may have let the rows change since the first
        // lookup. -1 means the row is already gone.
        const int current = m_model->rowOfMessage(messageID);
        // A removed row leaves the selection without a click: that is not a
        // deselection to undo.
        m_removingRows = true;
        if (current >= 0) m_model->removeRow(current);
        m_removingRows = false;
    }
    // The panes may still show a deleted message. They are emptied here and filled again if there
    // is a next row to open.
    m_browser->clear();
    m_subject->clear();
    m_reply->setEnabled(false);
    m_delete->setEnabled(false);
    const QModelIndex next = m_view->rowBelowCurrent();
    if (!next.isValid()) return;
    m_view->selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
    // Setting the current index through the selection model selects a single cell; this extends
    // the selection over the whole row, as a click would.
    m_view->selectionModel()->select(
        QItemSelection(next, next.sibling(next.row(), m_proxy->columnCount() - 1)), QItemSelectionModel::Select);
    // The next message is opened as if clicked, so it is also marked as read.
    onMessageItemClicked(next);
}

// Works on the current row, not on the selection. The message text handed over is empty if the
// server has not yet delivered it to this row.
void OfflineMessagesDialog::onClickedReply() {
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid()) return;
    const int row = m_proxy->mapToSource(current).row();
    QStandardItem* data = m_model->item(row, OfflineMessagesModel::DataColumn);
    if (data == nullptr) return;
    // The subject as the subject line shows it for this message, "<no
    // Subject>" included; taken from the row, since the subject line still
    // shows the last message opened when the current row was moved to
    // another one without opening it.
    const QString subject = m_model->item(row, OfflineMessagesModel::SubjectColumn)->text();
    bringForward(new OfflineMessagesNew(m_scHandlerID, m_model->item(row, OfflineMessagesModel::SenderColumn)->text(),
                                        data->data(OfflineMessagesModel::SenderUidRole).toString(), subject,
                                        data->data(OfflineMessagesModel::MessageTextRole).toString()));
}

void OfflineMessagesDialog::onClickedNew() {
    bringForward(new OfflineMessagesNew(m_scHandlerID));
}

// Selecting the rows again at the end calls this slot once more, now with a non-empty selected
// part. It therefore stops after one round, and the buttons end up matching the restored
// selection.
void OfflineMessagesDialog::onMessageItemSelectionChanged(const QItemSelection& selected,
                                                          const QItemSelection& deselected) {
    const int count = selectedRowCount();
    m_reply->setEnabled(connected() && count == 1);
    m_delete->setEnabled(connected() && count >= 1);
    // A Ctrl-click that only deselects selects the clicked row alone: the
    // list never ends up without a selection by a click.
    if (selected.isEmpty() && !deselected.isEmpty() && !m_removingRows)
        m_view->selectionModel()->select(deselected, QItemSelectionModel::ClearAndSelect);
}

// New and Reload depend on the connection alone; Delete also needs at least one selected row, and
// Reply exactly one.
void OfflineMessagesDialog::setControlsEnabled(bool enabled) {
    const int count = selectedRowCount();
    m_new->setEnabled(enabled);
    m_reload->setEnabled(enabled);
    m_delete->setEnabled(enabled && count >= 1);
    m_reply->setEnabled(enabled && count == 1);
}

void OfflineMessagesDialog::onCustomContextMessagesMenuRequested(const QPoint& pos) {
    setControlsEnabled(connected());
    // A right click on the empty area refreshes the buttons but opens no menu.
    if (!m_view->indexAt(pos).isValid()) return;
    const int count = selectedRowCount();
    // On the heap, watched: the window may be deleted while the menu runs
    // (a lost connection, a closed tab or the quit closing it), taking the
    // menu along.
    GuardedModal<QMenu> menu(this);
    m_actionReply->setEnabled(count == 1);
    menu->addAction(m_actionReply);
    // The count lets the translation choose its singular or plural form.
    m_actionDelete->setText(tr("Delete messages(s)", nullptr, count));
    menu->addAction(m_actionDelete);
    menu->addSeparator();
    menu->addAction(m_actionReload);
    menu->addSeparator();
    menu->addAction(tr("Mark as Read"), this, &OfflineMessagesDialog::onMarkMessageAsRead);
    menu->addAction(tr("Mark as Unread"), this, &OfflineMessagesDialog::onMarkMessageAsUnread);
    // Without a connection the menu still opens, but with all its entries disabled.
    menu->setEnabled(connected());
    menu.exec(m_view->viewport()->mapToGlobal(pos));
}

void OfflineMessagesDialog::onStatusChanged(uint64 scHandlerID, int status) {
    if (status == 0 && scHandlerID == m_scHandlerID) {
        setControlsEnabled(false);
    } else if (status == kEstablished) {
        // Answers asked for on the old connection never come.
        m_listsAnswered = m_listsAsked;
        // With the counters made equal no list answer is awaited, so the remembered IDs have done
        // their work. Both steps precede the reload, which counts a new request.
        m_deletedWhileListing.clear();
        onClickedReload();
        // Comes after the reload, which turns Reply and Delete off. They stay off here because the
        // reload also emptied the selection.
        setControlsEnabled(true);
    }
}

// Sees the list's keys before the list does. Delete is used up here, while the arrow keys are
// passed on so that the view still moves its current row.
bool OfflineMessagesDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            onClickedDelete();
            return true;
        }
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
            const QModelIndex current = m_view->currentIndex();
            // The view has not moved yet, so the target row is worked out: Up on row 3 opens row
            // 2. Up on row 0 gives -1 and Down on the last row gives the row count; both are left
            // out.
            const int row = current.row() + (key->key() == Qt::Key_Up ? -1 : 1);
            if (current.isValid() && row >= 0 && row < m_proxy->rowCount()) onMessageItemClicked(m_proxy->index(row, 0));
        }
    }
    return ImprovedWidget::eventFilter(watched, event);
}

// Accepts only dragged clients, and only while connected. The name of the first one is requested
// now, so that it can be there by the time of the drop.
void OfflineMessagesDialog::dragEnterEvent(QDragEnterEvent* event) {
    if (!connected() || !isClientMimeData(event->mimeData())) return;
    window()->raise();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    const QStringList uids = clientUidsFromMimeData(event->mimeData());
    if (uids.isEmpty() || m_clientNames.contains(uids.first())) return;
    const unsigned int error = vmxclient_requestClientNamefromUID(m_scHandlerID, uids.first().toUtf8().constData(), nullptr);
    // The empty name marks a lookup under way: further drags of this client do not ask again, and
    // onClientNamefromUID puts the real name in its place.
    if (error == ERROR_ok)
        m_clientNames.insert(uids.first(), QString());
    else
        logLine(LogLevel_WARNING, QStringLiteral("Failed to get client name from UID %1").arg(error));
}

void OfflineMessagesDialog::dropEvent(QDropEvent* event) {
    const QStringList uids = clientUidsFromMimeData(event->mimeData());
    // An unknown UID and one whose name has not arrived both give an empty name; in either case
    // the drop opens nothing.
    if (uids.isEmpty() || m_clientNames.value(uids.first()).isEmpty()) return;
    bringForward(new OfflineMessagesNew(m_scHandlerID, m_clientNames.value(uids.first()), uids.first(), QString(), QString()));
}

// Called at the end of every list answer, successful ones included, as refreshList registers it
// for both.
void OfflineMessagesDialog::onMessageListError(const ECBData& answer) {
    // Answers come in the order they were asked for (a late one of an old
    // connection is not counted twice).
    if (m_listsAnswered < m_listsAsked) ++m_listsAnswered;
    // Each entry holds the number of lists asked for when its message was deleted. With 3 asked
    // and 2 answered, a deletion is stored with 3; the third answer raises the count to 3 and
    // drops the entry, since no list requested earlier is left.
    for (auto it = m_deletedWhileListing.begin(); it != m_deletedWhileListing.end();)
        it = it.value() <= m_listsAnswered ? m_deletedWhileListing.erase(it) : std::next(it);
    // An empty inbox is reported as an error code, but it is an ordinary result and is logged as
    // information.
    if (answer.error == ERROR_database_empty_result_set) {
        logLine(LogLevel_INFO, QStringLiteral("Offlinemessages are empty"));
        answer.errorMessage.clear();
    }
}

void OfflineMessagesDialog::onUpdateFlagError(const ECBData& answer) {
    logLine(LogLevel_ERROR, QStringLiteral("Error updating offline messages flag %1").arg(answer.error));
    answer.errorMessage.clear();
}

// The sender column goes on showing the UID, as no name arrives to replace it.
void OfflineMessagesDialog::onClientNameError(const ECBData& answer) {
    logLine(LogLevel_ERROR, QStringLiteral("Error retrieving clientName from UID %1").arg(answer.error));
    answer.errorMessage.clear();
}
