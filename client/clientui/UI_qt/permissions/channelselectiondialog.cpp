/*
 * Shows, for one channel group of one server connection, which clients hold that group in the
 * channel selected in the tree, and lets the user add and remove them. Making a channel current
 * requests its client list; the answers arrive as signals that add rows by database ID, and names
 * are filled in after that. Clients to add come as typed text or dropped unique identifiers, are
 * turned into database IDs, at once or when an answer arrives, and are then assigned the group.
 * Removing assigns the default channel group instead, and the row goes only when the server
 * confirms it.
 */
#include "channelselectiondialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vmxclient/vmxclient.h>

#include "permlog.h"
#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/clienthelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "permaddclientdialog.h"
#include "permchunks.h"
#include "permissionsmanager.h"
#include "permissionsprompts.h"
#include "permseams.h"
#include "serverview/serverview.h"
#include "shell/searchframe.h"
#include "tree/treeitem.h"

namespace {
// The first three are compared with the error of a server answer; the last two select the variable
// read by getClientVariableAsQString.
constexpr unsigned int kErrorInvalidClientID = 0x0200;
constexpr unsigned int kErrorEmptyResult = 0x0501;
constexpr unsigned int kErrorDuplicate = 0x0a01;
constexpr int kClientUniqueIdentifier = 0;
constexpr int kClientNickname = 1;
}  // namespace

// One dialog for each pair of connection and channel group. The pointers do not own the dialogs:
// the constructor enters each one and the destructor takes it out.
QHash<ChannelSelectionDialog::Key, ChannelSelectionDialog*>& ChannelSelectionDialog::registry() {
    static QHash<Key, ChannelSelectionDialog*> dialogs;
    return dialogs;
}

// The view is used in the initializer list already, so it must not be null; showDialog checks that
// first.
ChannelSelectionDialog::ChannelSelectionDialog(ServerView* view, uint64 channelGroupID, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowSystemMenuHint), m_scHandlerID(view->getServerConnectionHandlerID()),
      m_channelGroupID(channelGroupID), m_serverView(view) {
    // The object name is also the key under which the size is stored, so the dialogs of all groups
    // share one size.
    setObjectName(QStringLiteral("ChannelSelectionDialog"));
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_permissions_channel_groups.png")));
    setAttribute(Qt::WA_DeleteOnClose);

    // Created without a parent, like the tree below; adding them to the layout makes the dialog
    // their owner.
    m_searchFrame = new SearchFrame(SearchFrame::GeneralMode);
    m_searchFrame->setSearchAllVisible(false);
    auto* find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, m_searchFrame, &SearchFrame::showFrame);
    connect(m_searchFrame, &SearchFrame::find, this, &ChannelSelectionDialog::onFindText);
    m_searchFrame->hide();

    m_channelsTreeWidget = new QTreeWidget;
    m_channelsTreeWidget->setColumnCount(1);
    m_channelsTreeWidget->header()->hide();
    m_channelsTreeWidget->setExpandsOnDoubleClick(false);
    m_channelsTreeWidget->header()->setStretchLastSection(false);
    m_channelsTreeWidget->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_clientsList = PermSeams::current().makeClientsList(this);
    QListView* list = m_clientsList->view();
    list->setAcceptDrops(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Lets eventFilter see the Delete key before the list does.
    list->installEventFilter(this);
    connect(m_channelsTreeWidget, &QTreeWidget::currentItemChanged, this,
            &ChannelSelectionDialog::onCurrentItemChanged);

    auto* layout = new QVBoxLayout(this);
    auto* panes = new QHBoxLayout;
    panes->addWidget(m_channelsTreeWidget);
    panes->addWidget(list);
    layout->addLayout(panes);
    layout->addWidget(m_searchFrame);
    auto* row = new QHBoxLayout;
    auto* reload = new QPushButton(tr("Reload"));
    reload->setObjectName(QStringLiteral("reloadButton"));
    auto* add = new QPushButton(tr("Add"));
    add->setObjectName(QStringLiteral("addButton"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    row->addWidget(reload);
    row->addStretch();
    row->addWidget(add);
    row->addWidget(buttons);
    layout->addLayout(row);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    connect(reload, &QPushButton::clicked, this, &ChannelSelectionDialog::onReload);
    connect(add, &QPushButton::clicked, this, &ChannelSelectionDialog::onAddClientButton);

    connect(view, &ServerView::channelGroupClientList, this, &ChannelSelectionDialog::onChannelGroupClientList);
    connect(view, &ServerView::clientNamefromDBID, this, &ChannelSelectionDialog::onClientNamefromDBID);

    // Without a stored size the dialog opens at its sizeHint.
    int w = 0, h = 0;
    if (restoreGlobalSize(objectName(), w, h)) resize(w, h);

    // The list comes from a factory and is known here only as a QListView, so its extra signals
    // are looked up by name and connected by string. The test spares a runtime warning for a list
    // that lacks them; the signatures must match exactly, including the parameter types.
    if (list->metaObject()->indexOfSignal("addDroppedClients(QStringList)") >= 0)
        connect(list, SIGNAL(addDroppedClients(QStringList)), this, SLOT(onAddDroppedClients(QStringList)));
    if (list->metaObject()->indexOfSignal("requestAddClient()") >= 0)
        connect(list, SIGNAL(requestAddClient()), this, SLOT(onAddClientButton()));
    if (list->metaObject()->indexOfSignal("requestDeleteClient()") >= 0)
        connect(list, SIGNAL(requestDeleteClient()), this, SLOT(onRemoveClientAction()));

    if (PermissionsManager::hasInstance(m_scHandlerID))
        connect(PermissionsManager::instance(m_scHandlerID), &PermissionsManager::clientDBIDfromUIDReceived, this,
                &ChannelSelectionDialog::onClientDBIDFromUIDReceived);

    // The fill comes last: it makes the first channel current, which at once requests a client
    // list, so the list, the view pointer and the signal connections must be in place by then.
    registry().insert({m_scHandlerID, m_channelGroupID}, this);
    fillChannels(view->getServerItem(), nullptr);
}

ChannelSelectionDialog::~ChannelSelectionDialog() {
    saveGlobalSize(objectName(), width(), height());
    const Key key{m_scHandlerID, m_channelGroupID};
    // The entry is removed only if it is this dialog's own, so another dialog under the same key
    // would stay registered.
    if (registry().value(key) == this) registry().remove(key);
}

QSize ChannelSelectionDialog::sizeHint() const {
    return {400, 240};
}

ChannelSelectionDialog* ChannelSelectionDialog::showDialog(ServerView* view, uint64 channelGroupID,
                                                           const QString& groupName, QWidget* parent) {
    if (view == nullptr) return nullptr;
    ChannelSelectionDialog* dialog = dialogOf(view->getServerConnectionHandlerID(), channelGroupID);
    if (dialog == nullptr) dialog = new ChannelSelectionDialog(view, channelGroupID, parent);
    // The title is set on each call, so a dialog that is already open takes on the group name
    // passed now. The parent matters only when a new dialog is made.
    dialog->setWindowTitle(tr("Channel Group: %1").arg(groupName));
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

// Called with the server item and a null parent, it fills the top level and calls itself for each
// channel's children. Children that are not channels are skipped.
void ChannelSelectionDialog::fillChannels(TreeItem* node, QTreeWidgetItem* parent) {
    if (node == nullptr) return;
    for (TreeItem* child : node->children()) {
        if (child == nullptr || child->getType() != Channel) continue;
        auto* item = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_channelsTreeWidget);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setText(0, markTextDirection(child->getName()));
        item->setData(0, Qt::UserRole, QVariant::fromValue<quint64>(child->getID()));
        fillChannels(child, item);
    }
    // The inner calls have a parent item and stop here, so the selection and the expanding below
    // happen once, after the whole tree is built.
    if (parent != nullptr || node->getType() != Server) return;
    if (m_channelsTreeWidget->topLevelItemCount() == 0) {
        // 0 stands for no channel; onUpdateCurrentChannel sends no request for it.
        m_currentChannelID = 0;
    } else {
        QTreeWidgetItem* first = m_channelsTreeWidget->topLevelItem(0);
        m_currentChannelID = first->data(0, Qt::UserRole).toULongLong();
        // Changing the current item runs onCurrentItemChanged, which requests the first channel's
        // clients.
        m_channelsTreeWidget->setCurrentItem(first);
    }
    m_channelsTreeWidget->expandAll();
}

void ChannelSelectionDialog::onReload() {
    // clear() deletes the items, so the remembered search hit must be forgotten first or it would
    // point to a deleted item.
    m_lastFoundItem = nullptr;
    m_channelsTreeWidget->clear();
    if (m_serverView) fillChannels(m_serverView->getServerItem(), nullptr);
}

void ChannelSelectionDialog::onCurrentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* /*previous*/) {
    // No item is current, for instance while the tree is being cleared; the last channel ID is
    // kept.
    if (current == nullptr) return;
    m_currentChannelID = current->data(0, Qt::UserRole).toULongLong();
    onUpdateCurrentChannel();
}

void ChannelSelectionDialog::onUpdateCurrentChannel() {
    if (m_currentChannelID == 0 || !m_serverView) return;
    // The code returned by add travels with the request and ties the server's answer to this
    // handler. An empty result is no failure here, so its message text is blanked.
    const QString code = m_serverView->errorCallbackList()->add(
        [](const ECBData& data) {
            if (data.error == kErrorEmptyResult) data.errorMessage.clear();
        },
        false, this);
    // A return of 0 means the request was sent. Only then are the old rows dropped, to be replaced
    // by those that onChannelGroupClientList adds; if sending fails the old list stays.
    if (vmxclient_requestChannelGroupClientList(m_scHandlerID, m_currentChannelID, 0, m_channelGroupID,
                                                code.toUtf8().constData()) == 0)
        m_clientsList->model()->clear();
    else
        permlog::warning(QStringLiteral("Error requesting channelgroup client list"));
}

void ChannelSelectionDialog::onChannelGroupClientList(uint64 channelID, uint64 clientDatabaseID,
                                                      uint64 channelGroupID) {
    // The signal covers the whole connection, so answers for other groups are ignored, and so are
    // late ones for a channel that is no longer current.
    if (channelID != m_currentChannelID || channelGroupID != m_channelGroupID) return;
    QStandardItemModel* model = m_clientsList->model();
    // Overlapping requests for one channel may report a client twice; its database ID is entered
    // only once.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->item(row)->data(Qt::UserRole).toULongLong() == clientDatabaseID) return;
    auto* item = new QStandardItem;
    item->setEditable(false);
    item->setData(QVariant::fromValue<quint64>(clientDatabaseID), Qt::UserRole);
    // The row must be in the model before its name is known, because onClientNamefromDBID finds it
    // by the database ID.
    model->appendRow(item);
    // A client that is found on the connection has its name at hand, so no request is needed. 0
    // means not found, and the name is then asked of the server.
    const anyID clientID = PermChunkClient::findClientByDatabaseID(m_scHandlerID, clientDatabaseID);
    if (clientID != 0) {
        onClientNamefromDBID(getClientVariableAsQString(m_scHandlerID, clientID, kClientUniqueIdentifier),
                             clientDatabaseID, getClientVariableAsQString(m_scHandlerID, clientID, kClientNickname));
        return;
    }
    if (vmxclient_requestClientNamefromDBID(m_scHandlerID, clientDatabaseID, nullptr) != 0) {
        permlog::warning(QStringLiteral("Error requesting client name from databaseID"));
        // No answer will come, so the ID stands in for the name: database ID 42 shows as "Unknown
        // (42)".
        item->setText(tr("Unknown") + QStringLiteral(" (") + QString::number(clientDatabaseID) + QLatin1Char(')'));
    }
}

void ChannelSelectionDialog::onClientNamefromDBID(const QString& uid, uint64 clientDatabaseID,
                                                  const QString& nickname) {
    QStandardItemModel* model = m_clientsList->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStandardItem* item = model->item(row);
        // Names requested elsewhere on the connection arrive here too; those without a row change
        // nothing.
        if (item->data(Qt::UserRole).toULongLong() != clientDatabaseID) continue;
        item->setText(markTextDirection(nickname));
        // Each row keeps its database ID under Qt::UserRole and the unique identifier one role
        // above it.
        item->setData(uid, Qt::UserRole + 1);
    }
}

void ChannelSelectionDialog::onAddClientButton() {
    if (m_channelGroupID == 0) return;
    // Made on first use and then kept as a child of this dialog, so clientEntered is connected
    // only once. reset() is called before each showing.
    if (m_addClientDialog == nullptr) {
        m_addClientDialog = new PermAddClientDialog(this);
        connect(m_addClientDialog, &PermAddClientDialog::clientEntered, this,
                &ChannelSelectionDialog::onClientEntered);
    }
    m_addClientDialog->reset();
    m_addClientDialog->show();
    m_addClientDialog->raise();
    m_addClientDialog->activateWindow();
}

// Text that reads as a decimal number is taken as a database ID, so "57" is added directly as 57.
// Other text, such as "57x", is taken as a unique identifier.
void ChannelSelectionDialog::onClientEntered(const QString& text) {
    bool isNumber = false;
    uint64 databaseID = text.toULongLong(&isNumber, 10);
    if (!isNumber) {
        if (!PermissionsManager::hasInstance(m_scHandlerID)) return;
        databaseID = PermissionsManager::instance(m_scHandlerID)->getClientDBIDFromUID(text);
        if (databaseID == 0) {
            // 0 means the ID is not known yet. The identifier waits here until
            // clientDBIDfromUIDReceived brings it.
            m_pendingUniqueIDs.insert(text);
            return;
        }
    }
    // An empty identifier marks an ID that is already resolved, so the check against the waiting
    // identifiers is passed over.
    onClientDBIDFromUIDReceived(QString(), databaseID);
}

void ChannelSelectionDialog::onAddDroppedClients(const QStringList& uids) {
    if (m_channelGroupID == 0 || !PermissionsManager::hasInstance(m_scHandlerID)) return;
    PermissionsManager* manager = PermissionsManager::instance(m_scHandlerID);
    // Each identifier is handled by itself: those already known are assigned at once, the others
    // wait for their answer.
    for (const QString& uid : uids) {
        const uint64 databaseID = manager->getClientDBIDFromUID(uid);
        if (databaseID != 0)
            onClientDBIDFromUIDReceived(QString(), databaseID);
        else
            m_pendingUniqueIDs.insert(uid);
    }
}

void ChannelSelectionDialog::onClientDBIDFromUIDReceived(const QString& uid, uint64 clientDatabaseID) {
    if (!uid.isEmpty()) {
        // remove both tests and uses up the entry. An identifier this dialog did not ask for is
        // ignored, and a second answer for the same one assigns nothing.
        if (!m_pendingUniqueIDs.remove(uid)) return;
    }
    // An ID of 0, typed or received, ends here; a waiting identifier has been dropped by then.
    if (clientDatabaseID == 0 || !m_serverView) return;
    // The handler runs later, when the answer arrives, so the identifier is captured by value.
    const QString code = m_serverView->errorCallbackList()->add(
        [this, uid](const ECBData& data) { onAddClientError(data, uid); }, false, this);
    // The request takes arrays of groups, channels and clients with one common length, here 1, so
    // each value needs an address. The channel is the one current at this moment.
    const uint64 group = m_channelGroupID, channel = m_currentChannelID;
    if (vmxclient_requestSetClientChannelGroup(m_scHandlerID, &group, &channel, &clientDatabaseID, 1,
                                               code.toUtf8().constData()) != 0)
        permlog::error(QStringLiteral("Error requesting adding client to channelgroup"));
    // Asked for after the assignment, so that the new list can include the added client.
    onUpdateCurrentChannel();
}

void ChannelSelectionDialog::onAddClientError(const ECBData& data, const QString& uid) {
    if (data.error == kErrorInvalidClientID) data.errorMessage.clear();
    // Passing 0 assigns nothing; it can only take the identifier off the waiting list. For a
    // client added by number the identifier is empty and the call has no effect.
    if (data.error != kErrorDuplicate) onClientDBIDFromUIDReceived(uid, 0);
}

void ChannelSelectionDialog::onRemoveClientAction() {
    QListView* list = m_clientsList->view();
    const QModelIndexList selected = list->selectionModel() ? list->selectionModel()->selectedRows() : QModelIndexList();
    if (selected.isEmpty()) {
        PermissionsPrompts::current().beep();
        return;
    }
    QTreeWidgetItem* current = m_channelsTreeWidget->currentItem();
    if (current == nullptr || !PermissionsManager::hasInstance(m_scHandlerID) || !m_serverView) return;
    const uint64 channel = current->data(0, Qt::UserRole).toULongLong();
    // A client always has some channel group in a channel, so it is taken out of this one by being
    // given the default group.
    const uint64 group = PermissionsManager::instance(m_scHandlerID)->getDefaultChannelGroupID();
    QList<uint64> databaseIDs;
    QStandardItemModel* model = m_clientsList->model();
    QSortFilterProxyModel* proxy = m_clientsList->proxy();
    for (int row = 0; row < model->rowCount(); ++row) {
        // The view selects in the proxy's rows, not the model's, so each model row is mapped
        // before it is tested. A row the proxy filters out has no valid index and is never
        // removed.
        const QModelIndex viewIndex = proxy->mapFromSource(model->index(row, 0));
        if (viewIndex.isValid() && list->selectionModel()->isSelected(viewIndex))
            databaseIDs << model->item(row)->data(Qt::UserRole).toULongLong();
    }
    // One request for each client, so that each answer belongs to one database ID and a failure
    // leaves the other removals alone.
    for (uint64 databaseID : databaseIDs) {
        // Here the answer without an error matters too, as it is what removes the row; true is
        // passed where the other requests pass false.
        const QString code = m_serverView->errorCallbackList()->add(
            [this, databaseID](const ECBData& data) { onRemoveClientAnswer(data, databaseID); }, true, this);
        if (vmxclient_requestSetClientChannelGroup(m_scHandlerID, &group, &channel, &databaseID, 1,
                                                   code.toUtf8().constData()) != 0)
            permlog::warning(QStringLiteral("Error removing client from channelgroup"));
    }
}

void ChannelSelectionDialog::onRemoveClientAnswer(const ECBData& data, uint64 clientDatabaseID) {
    // After a refusal the client still has the group, so its row stays.
    if (data.error != 0) return;
    QStandardItemModel* model = m_clientsList->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->item(row)->data(Qt::UserRole).toULongLong() == clientDatabaseID) {
            m_clientsList->removeItem(model->item(row));
            // Database IDs are unique in the list, and removing the row shifts those after it, so
            // the walk ends here.
            return;
        }
    }
}

bool ChannelSelectionDialog::eventFilter(QObject* object, QEvent* event) {
    if (object == m_clientsList->view() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        onRemoveClientAction();
        // The key is used up, so the list does not handle it as well.
        return true;
    }
    return QDialog::eventFilter(object, event);
}

// Searches channel names at all depths by their beginning and reports through found whether there
// was a match. The same text again steps to the next or previous match.
void ChannelSelectionDialog::onFindText(const QString& text, QTextDocument::FindFlags flags, bool sameText,
                                        bool /*searchAllTabs*/, bool& found) {
    Qt::MatchFlags match = Qt::MatchStartsWith | Qt::MatchRecursive;
    if (flags.testFlag(QTextDocument::FindCaseSensitively)) match |= Qt::MatchCaseSensitive;
    const QList<QTreeWidgetItem*> matches = m_channelsTreeWidget->findItems(text, match, 0);
    found = !matches.isEmpty();
    if (!found) return;
    if (!sameText) {
        m_lastFoundItem = matches.first();
    } else {
        // The position is -1 if the last hit is not among the matches, as after a reload. With
        // three matches, forward from 2 or -1 goes to the first, and backward from 0 or -1 goes to
        // the last.
        const int at = matches.indexOf(m_lastFoundItem);
        if (flags.testFlag(QTextDocument::FindBackward))
            m_lastFoundItem = at <= 0 ? matches.last() : matches.at(at - 1);
        else
            m_lastFoundItem = (at < 0 || at == matches.size() - 1) ? matches.first() : matches.at(at + 1);
    }
    // This also makes the channel current, so its client list is requested as if the user had
    // clicked it.
    m_channelsTreeWidget->setCurrentItem(m_lastFoundItem, 0, QItemSelectionModel::ClearAndSelect);
}
