/*
 * Shows a client's server groups as a checkable list and turns each toggle into a request to add
 * or remove the client. The list is never patched after a change: signals from the view, a
 * finished group list and each answer to a request lead to onServerGroupsUpdated, which rebuilds
 * it from the client's current data. Because itemChanged is what sends requests, the flag
 * m_updating marks the changes made by the code itself. Open dialogs sit in a static table keyed
 * by connection and client, so each pair reuses its dialog.
 */
#include "servergroupclientchange.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <vmxclient/vmxclient.h>

#include "adminlog.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/bbcodetext.h"
#include "foundation/clienthelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/groupsortkey.h"
#include "foundation/textformat.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svpermissions.h"
#include "serverview/serverview.h"

QHash<QPair<uint64, anyID>, ServerGroupClientChange*> ServerGroupClientChange::m_dialogs;

namespace {

// Only groups of this type get a row; all others are skipped when the list is built.
constexpr int kRegularGroup = 1;
// Also the key under which the size is saved and restored, so all these dialogs share one size.
const char kObjectName[] = "ServerGroupsDialog";

// Stands in for a missing icon at 16 by 16 pixels, so that the names of rows with and without an
// icon line up.
QIcon transparentIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}

}  // namespace

// The view may be null: the dialog then has no parent, connects to no view signals and shows an
// empty list.
ServerGroupClientChange::ServerGroupClientChange(uint64 serverConnectionID, anyID clientID, ServerView* view)
    : QDialog(view), m_scHandlerID(serverConnectionID), m_clientID(clientID), m_serverView(view)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Server Groups"));
    setObjectName(QLatin1String(kObjectName));

    m_heading = new QLabel(this);
    m_heading->setWordWrap(true);
    m_heading->setAlignment(Qt::AlignHCenter);
    m_warning = new QLabel(this);
    m_warning->setWordWrap(true);
    m_listView = new QListView(this);
    m_listView->setObjectName(QStringLiteral("ServerGroupsListView"));
    m_model = new QStandardItemModel(this);
    m_model->setSortRole(SortRole);
    m_listView->setModel(m_model);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_warning);
    layout->addWidget(m_listView);
    layout->addWidget(buttons);

    // Kept for the dialog's lifetime as the identity of the client. It must be read before the
    // first onServerGroupsUpdated, which compares the current value with it.
    m_clientDatabaseID = getClientVariableAsUInt64(m_scHandlerID, m_clientID, client_database_id);
    if (view != nullptr && view->getOwnClientID() == m_clientID) {
        m_heading->setText(QStringLiteral(
            "<p style=\"font-weight:bold;font-size:large;color:red;text-align:center;\">%1</p>")
                               .arg(tr("Changing own groups")));
        m_warning->setText(QStringLiteral("<p>%1</p>")
                               .arg(tr("You are about to change your own groups. If you leave a group, you might "
                                       "not be able to get it back on your own!")));
    } else {
        const QString name = getClientVariableAsQString(m_scHandlerID, m_clientID, client_nickname);
        // The label renders markup, so the nickname, which its owner chooses, is escaped before it
        // goes between the tags.
        m_heading->setText(tr("Changing groups of <b>%1</b>").arg(escapeHtml(closeDirectionOverrides(name))));
        m_warning->hide();
    }

    m_dialogs.insert({m_scHandlerID, m_clientID}, this);
    // The first fill comes before itemChanged is connected, so building the initial rows cannot
    // reach the request code.
    onServerGroupsUpdated();

    connect(m_listView, &QListView::activated, this, &ServerGroupClientChange::onItemActivated);
    connect(m_model, &QStandardItemModel::itemChanged, this, &ServerGroupClientChange::onItemChanged);
    if (view != nullptr) {
        // The signal's database ID is dropped and 0 passed instead; the slot compares only
        // connection and client ID.
        connect(view, &ServerView::serverGroupsChanged, this,
                [this](uint64 scHandlerID, uint64 /*clientDatabaseID*/, anyID clientID) {
                    onServerGroupChanged(scHandlerID, 0, clientID);
                });
        // The needed permissions decide which rows are enabled, so a change in them calls for a
        // rebuild just as a group change does.
        connect(view, &ServerView::clientNeededPermissionsChanged, this,
                &ServerGroupClientChange::onServerGroupsUpdated);
        // Deletion is deferred, so the dialog is not destroyed while the view is still emitting
        // the signal.
        connect(view, &ServerView::connectionLost, this, &QObject::deleteLater);
        if (SvPermissionsManager* manager = view->permissionsManager())
            connect(manager, &SvPermissionsManager::serverGroupListFinished, this,
                    &ServerGroupClientChange::onServerGroupsUpdated);
    }
    // The guarded pointer becomes null when the dialog dies, so an icon that arrives later is
    // ignored.
    QPointer<ServerGroupClientChange> self(this);
    ServerViewSeams::current().fileTransfer->onIconAvailable(
        this, [self](const QString& uid, quint32 iconID, uint64 tag1, int tag2, const QString& path) {
            if (self) self->onIconAvailable(uid, iconID, tag1, tag2, path);
        });

    int w = 0, h = 0;
    // Without a stored size the dialog keeps the one its layout gives it.
    if (restoreGlobalSize(objectName(), w, h)) resize(w, h);
}

ServerGroupClientChange::~ServerGroupClientChange()
{
    saveGlobalSize(objectName(), width(), height());
    // Another dialog may have taken over the key, so only an entry that is this dialog's own is
    // removed.
    if (m_dialogs.value({m_scHandlerID, m_clientID}) == this) m_dialogs.remove({m_scHandlerID, m_clientID});
}

ServerGroupClientChange* ServerGroupClientChange::showServerGroupsDialog(uint64 serverConnectionID, anyID clientID,
                                                                         ServerView* view)
{
    // The view matters only when a dialog is created; one that is already open keeps the view it
    // was made with.
    ServerGroupClientChange* dialog = instance(serverConnectionID, clientID);
    if (dialog == nullptr) dialog = new ServerGroupClientChange(serverConnectionID, clientID, view);
    dialog->show();
    dialog->activateWindow();
    return dialog;
}

void ServerGroupClientChange::onServerGroupsUpdated()
{
    // Client IDs are reused: once another client has this one, its groups
    // are not this dialog's client's.
    const uint64 dbid = getClientVariableAsUInt64(m_scHandlerID, m_clientID, client_database_id);
    // If client ID 5 belonged to database ID 40 when the dialog opened and now reads 41, the list
    // is emptied and disabled. A later update that reads 40 again fills and enables it.
    if (dbid != m_clientDatabaseID) {
        m_updating = true;
        m_model->clear();
        m_updating = false;
        m_listView->setEnabled(false);
        return;
    }
    // Emptied before the queries, so that each early return below leaves no rows rather than
    // outdated ones.
    m_updating = true;
    m_model->clear();
    m_updating = false;

    char* text = nullptr;
    const unsigned int error = vmxclient_getClientVariableAsString(m_scHandlerID, m_clientID, client_servergroups, &text);
    if (error != ERROR_ok) {
        adminlog::warning(QStringLiteral("Failed to query client server groups: %1").arg(error));
        return;
    }
    // The variable is a comma-separated list: "6,8" becomes "6" and "8". Skipping empty parts
    // turns an empty string into an empty list instead of one blank entry.
    const QStringList members = QString::fromUtf8(text).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The library allocated the text, so it has to be released by the library's own function,
    // after the copy into the string list.
    vmxclient_freeMemory(text);

    const SvPermissionsManager* manager = m_serverView ? m_serverView->permissionsManager() : nullptr;
    if (manager == nullptr) return;
    // These are the user's own powers, compared per group with what that group demands.
    const int addPower = manager->getNeededPermission(QStringLiteral("i_group_member_add_power"));
    const int removePower = manager->getNeededPermission(QStringLiteral("i_group_member_remove_power"));
    const uint64 defaultGroup = manager->defaultServerGroup();

    QList<SvGroup> groups = manager->getServerGroups();
    std::stable_sort(groups.begin(), groups.end(), [](const SvGroup& a, const SvGroup& b) { return a.id < b.id; });
    m_updating = true;
    for (const SvGroup& group : groups) {
        if (group.type != kRegularGroup) continue;
        // Whole entries are compared, so group 1 is not taken for a member because of an entry
        // "10".
        const bool member = members.contains(QString::number(group.id));
        // A toggle can go only one way from the present state: a member can be removed, a
        // non-member added. The group's demand for that direction is the one that counts.
        const int needed = member ? group.neededMemberRemovePower : group.neededMemberAddPower;
        // Both markers in one pass: a "%1" in a name from the server stays as written.
        auto* item = new QStandardItem(QStringLiteral("%1 (%2)").arg(group.name, QString::number(group.id)));
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(member ? Qt::Checked : Qt::Unchecked);
        // With a remove power of 50, a member's row in a group that needs 75 is disabled; at
        // exactly 75 it would be enabled. The default group can never be toggled here.
        item->setEnabled(group.id != defaultGroup && (member ? removePower : addPower) >= needed);
        item->setData(int(group.iconID), IconIDRole);
        // Stored as 64 bits, matching how onItemChanged reads it back for the request.
        item->setData(QVariant::fromValue<quint64>(group.id), GroupIDRole);
        // The groups' one order (the rows go in by id, and the sort keeps
        // that order among equal keys). Widened to 64 bits unsigned, a
        // negative sort id came last instead of first.
        item->setData(int(groupSortKey(group.sortID, group.id)), SortRole);
        QIcon icon;
        if (group.iconID != 0) {
            // An empty path means there is no icon file to show yet; the row gets the transparent
            // one until onIconAvailable replaces it.
            const QString path =
                ServerViewSeams::current().fileTransfer->getIconPath(m_scHandlerID, group.iconID, group.id, -1, 0);
            if (!path.isEmpty()) icon = QIcon(path);
        }
        item->setIcon(icon.isNull() ? transparentIcon() : icon);
        m_model->appendRow(item);
    }
    m_model->sort(0, Qt::AscendingOrder);
    m_updating = false;
    // Undoes the disabling done when the client ID belonged to someone else.
    m_listView->setEnabled(true);
}

void ServerGroupClientChange::onServerGroupChanged(uint64 serverConnectionID, uint64, anyID clientID)
{
    if (serverConnectionID == m_scHandlerID && clientID == m_clientID) onServerGroupsUpdated();
}

void ServerGroupClientChange::onIconAvailable(const QString&, quint32 iconID, uint64, int, const QString& path)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row);
        if (item->data(IconIDRole).toUInt() != iconID) continue;
        if (path.isEmpty()) return;
        // Setting an icon emits itemChanged just as a toggle does. Without the flag, an arriving
        // icon would send a group request for its row.
        m_updating = true;
        item->setIcon(QIcon(path));
        m_updating = false;
        return;
    }
}

// Activating a row flips its box, and that change reaches onItemChanged like a click on the box
// itself. Disabled rows are refused here, since setCheckState would change them regardless.
void ServerGroupClientChange::onItemActivated(const QModelIndex& index)
{
    QStandardItem* item = m_model->itemFromIndex(index);
    if (item == nullptr || !item->isEnabled()) return;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// The box already holds the new state when this runs, so checked means add and unchecked means
// remove. Changes made under m_updating stop at the first line.
void ServerGroupClientChange::onItemChanged(QStandardItem* item)
{
    if (m_updating || item == nullptr || !m_serverView) return;
    const uint64 groupID = item->data(GroupIDRole).toULongLong();
    // The callback is registered before the request goes out, because the request has to carry the
    // code that leads the answer back to it.
    const QString code = m_serverView->errorCallbackList()->add(
        [this](const ECBData& data) { onGroupChangeAnswer(data); }, true, this);
    const QByteArray returnCode = code.toUtf8();
    if (item->checkState() != Qt::Checked) {
        // The request names the stored database ID, not the client ID, so it stays with the person
        // the dialog was opened for even if the client ID is reused.
        if (vmxclient_requestServerGroupDelClient(m_scHandlerID, groupID, m_clientDatabaseID, returnCode.constData()) !=
            ERROR_ok)
            adminlog::error(QStringLiteral("Error requesting deleting client from server group"));
    } else {
        if (vmxclient_requestServerGroupAddClient(m_scHandlerID, groupID, m_clientDatabaseID, returnCode.constData()) !=
            ERROR_ok)
            adminlog::error(QStringLiteral("Error requesting adding client to server group"));
    }
}

void ServerGroupClientChange::onGroupChangeAnswer(const ECBData& data)
{
    // For these two errors the message text is emptied; for others it stays as it came.
    if (data.error == ERROR_duplicate_entry || data.error == ERROR_empty_result_set)
        data.errorMessage.clear();
    // Runs after success and failure alike. If the server refused the change, the rebuild puts the
    // box back to the membership the client really has.
    onServerGroupsUpdated();
}
