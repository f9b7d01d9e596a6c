/*
 * Shows the complaints stored on one server as a two-level tree, with a row for each client
 * complained about and the single complaints under it, and lets the user delete them or ban one of
 * the people involved. A window is found through a static table keyed by connection, asks for the
 * list in its constructor and waits hidden for the answer. The complaints come one by one through
 * a signal of the server view and are grouped by database ID; the table of target items must
 * change together with the model. Deletions are asynchronous too: a row goes once the server has
 * confirmed, so the callbacks hold persistent indexes and check them before use.
 */
#include "complainview.h"

#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QStandardItemModel>
#include <QTimer>

#include <vmxclient/vmxclient.h>

#include "adminlog.h"
#include "bandialog.h"
#include "bookmarks/areyousuredialog.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/bbcodetext.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "serverview/seams/svpermissions.h"
#include "serverview/serverview.h"
#include "ui_complainview.h"
#include "widgets/windowcloseshortcut.h"

namespace {

// The settings section for the column layout. The constructor reads and the destructor writes
// under the same section and key, so both must change together.
const QString kGlobal = QStringLiteral("Global");
// The type of success notices in the server tab.
constexpr int kSuccessMessage = 19;

// Makes a cell the user can't edit in place, which a QStandardItem otherwise allows. The item has
// no owner until the caller puts it into a row of the model.
QStandardItem* fixed(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    return item;
}

}  // namespace

// Holds plain pointers, at most one window per connection. An entry lives from the constructor to
// the destructor, so a lookup never yields a deleted window.
QHash<uint64, ComplainView*> ComplainView::m_dialogs;

// The view must not be null, as its connection ID is read at once; showComplainView checks that
// first. The ID is kept as a copy because the destructor needs it even when the view is already
// gone.
ComplainView::ComplainView(ServerView* view)
    : ImprovedWidget(nullptr),
      m_ui(new Ui::ComplainView),
      m_serverView(view),
      m_scHandlerID(view->getServerConnectionHandlerID())
{
    // Has to come first: it creates the widgets used below and gives the window the object name
    // that forms the settings key.
    m_ui->setupUi(this);
    // Closing destroys the window, and the destructor then saves the columns and frees the
    // connection's place in m_dialogs.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_send_complaint.png")));
    m_ui->complainRemoveButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_delete.png")));

    connect(view, &ServerView::connectionLost, this, &ComplainView::onServerViewConnectionLost);
    // The window outlives the view until the event loop runs the deferred delete. m_serverView is
    // null in that interval, which is why the methods that use it test it first.
    connect(view, &QObject::destroyed, this, &QObject::deleteLater);
    connect(view, &ServerView::serverViewConnectionEstablished, this, &ComplainView::onServerViewConnected);
    connect(view, &ServerView::complainList, this, &ComplainView::onComplainList);
    connect(m_ui->pushButtonReload, &QPushButton::clicked, this, &ComplainView::onReloadComplainView);
    connect(m_ui->complainRemoveButton, &QToolButton::clicked, this, qOverload<>(&ComplainView::onDeleteComplain));

    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels({tr("Target Nickname"), tr("From Nickname"), tr("Reason")});
    m_ui->complainTreeView->header()->setSectionsMovable(false);
    m_ui->complainTreeView->setModel(m_model);
    m_model->setSortRole(Qt::DisplayRole);
    // The header state is binary and is stored as hex text. It is restored after setModel, since
    // the header gets its three columns from the model; with nothing stored the default layout
    // stays.
    const QByteArray state = QByteArray::fromHex(
        SettingsDatabase::instance()->getValue(kGlobal, objectName() + QStringLiteral("State")).toString().toLatin1());
    if (!state.isEmpty()) m_ui->complainTreeView->header()->restoreState(state);

    connect(m_ui->complainTreeView, &QTreeView::expanded, this, &ComplainView::onExpandCollapse);
    connect(m_ui->complainTreeView, &QTreeView::collapsed, this, &ComplainView::onExpandCollapse);
    connect(m_ui->complainTreeView, &QWidget::customContextMenuRequested, this,
            &ComplainView::onCustomContextMenuRequested);
    new WindowCloseShortcut(this);
    restoreGeometry();

    if (m_dialogs.contains(m_scHandlerID)) adminlog::assertion(QStringLiteral("!m_dialogs.contains(m_scHandlerID)"));
    m_dialogs.insert(m_scHandlerID, this);
    m_ui->complainTreeView->installEventFilter(this);
    requestComplainList();
}

// Runs while the tree view still exists, so its header can be read before m_ui is deleted. The
// window emits closed while it is still in m_dialogs.
ComplainView::~ComplainView()
{
    SettingsDatabase::instance()->setValue(
        kGlobal, objectName() + QStringLiteral("State"),
        QString::fromLatin1(m_ui->complainTreeView->header()->saveState().toHex()));
    emit closed(m_scHandlerID);
    if (!m_dialogs.contains(m_scHandlerID)) adminlog::assertion(QStringLiteral("m_dialogs.contains(m_scHandlerID)"));
    // Removes the entry only if it is this window's own, so that another window registered under
    // the same ID would stay reachable.
    if (m_dialogs.value(m_scHandlerID) == this) m_dialogs.remove(m_scHandlerID);
    delete m_ui;
}

// Returns null for a null view. A window that exists is brought to the front with the rows it has,
// without a new request; a new one is returned while still hidden.
ComplainView* ComplainView::showComplainView(ServerView* view)
{
    if (view == nullptr) return nullptr;
    ComplainView* window = m_dialogs.value(view->getServerConnectionHandlerID());
    if (window == nullptr) return new ComplainView(view);  // shown once the list is answered
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// Sends nothing unless the connection is established. It doesn't clear the tree, so a caller that
// wants a fresh list calls clearRows first, as the reload does.
void ComplainView::requestComplainList()
{
    if (m_serverView.isNull() || m_serverView->getConnectStatus() != STATUS_CONNECTION_ESTABLISHED) return;
    // The limit and its single warning count per request, so a reload can again take the full
    // number of complaints and warn once more.
    m_complaints = 0;
    m_droppedWarned = false;
    const QString code = m_serverView->errorCallbackList()->add(
        [this](const ECBData& data) { onComplainListResult(data); }, true, this);
    if (vmxclient_requestComplainList(m_scHandlerID, 0, code.toUtf8().constData()) != ERROR_ok) {
        adminlog::warning(QStringLiteral("Failed to request complain list"));
        m_ui->complainRemoveButton->setEnabled(false);
    }
}

// Handles the end of the request, not the rows, which come through onComplainList. A server
// without complaints answers with the empty result error, and that still opens the window, with an
// empty tree. Any other error deletes the window, even one already on screen after a reload.
void ComplainView::onComplainListResult(const ECBData& data)
{
    if (data.error == ERROR_ok || data.error == ERROR_database_empty_result_set) {
        if (data.error == ERROR_database_empty_result_set) data.errorMessage.clear();
        if (isHidden()) show();
        return;
    }
    deleteLater();
}

// Writes the number of child rows into the third column of the target's row. The target must
// already be in the model, since its row number finds the cell, and the call belongs after the
// children have changed.
void ComplainView::setCount(QStandardItem* target)
{
    const int row = target->row();
    QStandardItem* count = m_model->item(row, 2);
    if (count != nullptr) count->setText(tr("has %n complaint(s)", nullptr, target->rowCount()));
}

// Called once per complaint. Two complaints against client 7, from clients 3 and 4, give one top
// row for 7 with two children: the first call creates the row, the second finds it in m_targets.
// The key is the database ID, so two clients with the same nickname stay apart.
void ComplainView::onComplainList(uint64 targetClientDatabaseID, const QString& targetClientNickName,
                                  uint64 fromClientDatabaseID, const QString& fromClientNickName,
                                  const QString& complainReason, uint64 timestamp)
{
    // Tested before counting, so exactly kMaxComplaints rows are accepted and the next one
    // triggers the warning.
    if (m_complaints >= kMaxComplaints) {
        if (!m_droppedWarned)
            adminlog::warning(QStringLiteral("Complaint list longer than %1 entries, the rest is not shown")
                                  .arg(kMaxComplaints));
        m_droppedWarned = true;
        return;
    }
    ++m_complaints;
    QStandardItem* target = m_targets.value(targetClientDatabaseID);
    if (target == nullptr) {
        target = fixed(targetClientNickName);
        target->setData(QVariant::fromValue<quint64>(targetClientDatabaseID), DatabaseIdRole);
        target->setData(targetClientNickName, TargetNameRole);
        QStandardItem* count = fixed(QString());
        count->setData(QColor(Qt::darkGray), Qt::ForegroundRole);
        // The model owns the items from here on, and m_targets keeps only a borrowed pointer to
        // the first one.
        m_model->appendRow({target, fixed(QString()), count});
        m_targets.insert(targetClientDatabaseID, target);
    }
    // Only the low 32 bits make up the shown time: 4294967297 would show as one second after the
    // epoch. TimeRole below keeps the full value.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(static_cast<quint32>(timestamp));
    QStandardItem* when = fixed(QLocale().toString(time, QLocale::ShortFormat));
    // The first cell of a complaint carries both IDs, because the deletion reads them from column
    // 0. The author cell repeats them and adds the name, which the ban reads from column 1.
    when->setData(QVariant::fromValue<quint64>(targetClientDatabaseID), DatabaseIdRole);
    when->setData(QVariant::fromValue<quint64>(fromClientDatabaseID), AuthorIdRole);
    QStandardItem* author = fixed(fromClientNickName);
    author->setData(QVariant::fromValue<quint64>(targetClientDatabaseID), DatabaseIdRole);
    author->setData(QVariant::fromValue<quint64>(fromClientDatabaseID), AuthorIdRole);
    author->setData(fromClientNickName, AuthorNameRole);
    author->setData(complainReason, ReasonRole);
    author->setData(QVariant::fromValue<quint64>(timestamp), TimeRole);
    target->appendRow({when, author, fixed(complainReason)});
    setCount(target);
    scheduleTidy();
}

void ComplainView::scheduleTidy()
{
    // A list of thousands arrives in one turn of the event loop. Sizing the
    // columns and sorting the whole tree after every row costs time that
    // grows with the square of the list, and the window froze while a long
    // list arrived: both run once after the rows of that turn.
    if (m_tidyPending) return;
    m_tidyPending = true;
    // With this as the context, the call is dropped if the window is deleted before the event loop
    // gets to it.
    QTimer::singleShot(0, this, &ComplainView::tidy);
}

void ComplainView::tidy()
{
    // Reset first, so that rows arriving in a later turn schedule another run.
    m_tidyPending = false;
    for (int column = 0; column < 3; ++column) m_ui->complainTreeView->resizeColumnToContents(column);
    QHeaderView* header = m_ui->complainTreeView->header();
    // Sorts by the column and direction the header shows, so new rows fall in with the user's
    // choice. The sort covers the complaints under each target as well.
    m_model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

// Removing the rows deletes the items, so m_targets has to be emptied with them; a pointer left
// there would be used by the next complaint against the same client.
void ComplainView::clearRows()
{
    m_model->removeRows(0, m_model->rowCount());
    m_targets.clear();
    m_complaints = 0;
}

void ComplainView::onServerViewConnectionLost(uint64 scHandlerID)
{
    if (scHandlerID != m_scHandlerID) return;
    clearRows();
    m_ui->complainRemoveButton->setEnabled(false);
}

void ComplainView::onServerViewConnected(uint64 scHandlerID)
{
    if (scHandlerID != m_scHandlerID) return;
    onReloadComplainView();
    m_ui->complainRemoveButton->setEnabled(true);
}

// The rows are cleared before the request because answers are only ever appended; otherwise each
// reload would list every complaint again.
void ComplainView::onReloadComplainView()
{
    clearRows();
    requestComplainList();
}

void ComplainView::onExpandCollapse(const QModelIndex&)
{
    for (int column = 0; column < 3; ++column) m_ui->complainTreeView->resizeColumnToContents(column);
}

void ComplainView::onDeleteComplain() { onDeleteComplain(false); }

// Selected top rows take precedence: if there is one, all complaints of those clients are deleted
// and singly selected complaints are ignored. Only without one are the selected complaints deleted
// one by one.
void ComplainView::onDeleteComplain(bool skipQuestion)
{
    if (m_serverView.isNull()) return;
    QItemSelectionModel* selection = m_ui->complainTreeView->selectionModel();
    // Persistent indexes follow their rows when the tree is sorted and turn invalid when a row is
    // removed, which can happen while the question is open.
    QList<QPersistentModelIndex> targets;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        if (selection->isSelected(index)) targets.append(index);
    }
    QPointer<ComplainView> guard(this);
    if (!targets.isEmpty()) {
        if (!skipQuestion &&
            AreYouSureDialog::ask(tr("Remove selected..."), tr("Do you really want to remove all complaints of this user?"),
                                  QStringLiteral("ComplainRemoveSelection"), this) != 1)
            return;
        // The guard is tested first because m_serverView is itself a member and can't be read once
        // the window is gone.
        if (guard.isNull() || m_serverView.isNull()) return;
        for (const QPersistentModelIndex& index : targets) {
            if (!index.isValid()) continue;
            const uint64 target = index.data(DatabaseIdRole).toULongLong();
            const QString code = m_serverView->errorCallbackList()->add(
                [this, index](const ECBData& data) { onDeleteAllComplainsResult(data, index); }, true, this);
            if (vmxclient_requestComplainDelAll(m_scHandlerID, target, code.toUtf8().constData()) != ERROR_ok)
                adminlog::warning(QStringLiteral("Failed to delete all complains for %1").arg(target));
        }
        return;
    }
    QList<QPair<QPersistentModelIndex, QPersistentModelIndex>> complaints;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex target = m_model->index(row, 0);
        for (int child = 0; child < m_model->rowCount(target); ++child) {
            const QModelIndex complaint = m_model->index(child, 0, target);
            if (selection->isSelected(complaint)) complaints.append({complaint, target});
        }
    }
    if (complaints.isEmpty()) return;
    if (!skipQuestion &&
        AreYouSureDialog::ask(tr("Remove selected..."),
                              tr("Do you really want to remove the selected complain(s)?", nullptr,
                                 static_cast<int>(complaints.size())),
                              QStringLiteral("ComplainRemoveSelection"), this) != 1)
        return;
    if (guard.isNull() || m_serverView.isNull()) return;
    for (const auto& [complaint, target] : complaints) {
        if (!complaint.isValid()) continue;
        const uint64 targetID = complaint.data(DatabaseIdRole).toULongLong();
        const uint64 authorID = complaint.data(AuthorIdRole).toULongLong();
        // Named copies, because a lambda can't capture structured bindings before C++20. They also
        // keep the indexes alive until the answer comes.
        const QPersistentModelIndex c = complaint;
        const QPersistentModelIndex t = target;
        const QString code = m_serverView->errorCallbackList()->add(
            [this, c, t](const ECBData& data) { onDeleteComplainResult(data, c, t); }, true, this);
        if (vmxclient_requestComplainDel(m_scHandlerID, targetID, authorID, code.toUtf8().constData()) != ERROR_ok)
            adminlog::warning(QStringLiteral("Failed to delete complains for %1 from %2").arg(targetID).arg(authorID));
    }
}

void ComplainView::onDeleteAllComplainsResult(const ECBData& data, const QPersistentModelIndex& target)
{
    if (data.error == ERROR_ok) {
        if (target.isValid()) {
            // The ID is read from the index, so the table entry goes before the row; afterwards
            // the index would be invalid. An index already invalid means the row went earlier, for
            // instance through a reload.
            m_targets.remove(target.data(DatabaseIdRole).toULongLong());
            m_model->removeRow(target.row());
        }
        return;
    }
    if (data.error == ERROR_insufficient_client_permissions) return;
    adminlog::warning(QStringLiteral("Failed to delete all complains for %1")
                          .arg(target.isValid() ? target.data(DatabaseIdRole).toULongLong() : 0));
    data.errorMessage.clear();
}

// Removes the complaint and then brings its parent up to date. With two complaints, deleting one
// leaves a count of 1; deleting the other leaves no children, and the client's row and its
// m_targets entry go too.
void ComplainView::onDeleteComplainResult(const ECBData& data, const QPersistentModelIndex& complaint,
                                          const QPersistentModelIndex& target)
{
    if (!complaint.isValid()) return;
    if (data.error == ERROR_ok) {
        m_model->removeRow(complaint.row(), complaint.parent());
        if (!target.isValid()) return;
        QStandardItem* item = m_model->itemFromIndex(target);
        if (item == nullptr) return;
        if (item->rowCount() > 0) {
            setCount(item);
            // Called only for its column sizing; the index is ignored.
            onExpandCollapse(QModelIndex());
        } else {
            m_targets.remove(target.data(DatabaseIdRole).toULongLong());
            m_model->removeRow(target.row());
        }
        return;
    }
    if (data.error == ERROR_insufficient_client_permissions) return;
    adminlog::warning(QStringLiteral("Failed to delete complains for %1 from %2")
                          .arg(complaint.data(DatabaseIdRole).toULongLong())
                          .arg(complaint.data(AuthorIdRole).toULongLong()));
    data.errorMessage.clear();
}

void ComplainView::onCustomContextMenuRequested(const QPoint& pos)
{
    QMenu menu;
    menu.addAction(IconManager::getIcon(QStringLiteral("16x16_check_update.png")), tr("Reload"), this,
                   &ComplainView::onReloadComplainView);
    if (m_ui->complainTreeView->indexAt(pos).isValid()) {
        menu.addSeparator();
        menu.addAction(IconManager::getIcon(QStringLiteral("16x16_delete.png")), tr("Remove"), this,
                       qOverload<>(&ComplainView::onDeleteComplain));
        if (m_ui->complainTreeView->selectionModel()->selection().size() == 1) {
            QAction* ban = menu.addAction(IconManager::getIcon(QStringLiteral("16x16_ban_client.png")),
                                          tr("Ban Client"), this, &ComplainView::onComplainBan);
            SvPermissionsManager* manager = m_serverView ? m_serverView->permissionsManager() : nullptr;
            if (manager != nullptr) {
                const int maxTime = manager->getNeededPermission(QStringLiteral("i_client_ban_max_bantime"));
                // A limit of -1 or above 0 enables the entry and 0 disables it. Without a
                // permissions manager it stays enabled.
                ban->setEnabled(maxTime == -1 || maxTime > 0);
            }
        }
    }
    QPointer<ComplainView> guard(this);
    menu.exec(m_ui->complainTreeView->viewport()->mapToGlobal(pos));
}

// Picks whom to ban from the selection: a selected top row means the client complained about,
// otherwise a selected author cell means the client who complained. An ID of 0 stands for nobody
// found, and then no dialog opens.
void ComplainView::onComplainBan()
{
    if (m_serverView.isNull()) return;
    QItemSelectionModel* selection = m_ui->complainTreeView->selectionModel();
    uint64 id = 0;
    QString name;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        if (selection->isSelected(index)) {
            id = index.data(DatabaseIdRole).toULongLong();
            name = index.data(TargetNameRole).toString();
            break;
        }
    }
    if (id == 0) {
        for (int row = 0; row < m_model->rowCount(); ++row) {
            const QModelIndex target = m_model->index(row, 0);
            for (int child = 0; child < m_model->rowCount(target); ++child) {
                const QModelIndex author = m_model->index(child, 1, target);
                if (!selection->isSelected(author)) continue;
                id = author.data(AuthorIdRole).toULongLong();
                name = author.data(AuthorNameRole).toString();
                break;
            }
        }
    }
    if (id == 0 || name.isEmpty()) return;
    // The dialog is a child of this window and goes with it. It doesn't block; the ban is sent
    // when it emits banClientByDBID.
    auto* dialog = new BanClientDialog(m_serverView, 0, name, QString(), id, this);
    connect(dialog, &BanClientDialog::banClientByDBID, this, &ComplainView::onBanClient);
    dialog->show();
}

// The name isn't part of the request. It travels in the callback, for the success notice.
void ComplainView::onBanClient(uint64 clientDatabaseID, const QString& name, uint64 seconds, const QString& reason)
{
    if (m_serverView.isNull()) return;
    const QString code = m_serverView->errorCallbackList()->add(
        [this, name](const ECBData& data) { onBanClientResult(data, name); }, true, this);
    if (vmxclient_banClientDBID(m_scHandlerID, clientDatabaseID, seconds, reason.toUtf8().constData(),
                                code.toUtf8().constData()) != ERROR_ok)
        adminlog::warning(
            QStringLiteral("Failed to ban %1 (%2) via complain view.").arg(name, QString::number(clientDatabaseID)));
}

void ComplainView::onBanClientResult(const ECBData& data, const QString& name)
{
    if (data.error != ERROR_ok || m_serverView.isNull()) return;
    // The name is the server's text: shown, never interpreted.
    m_serverView->printMessageIfThisServer(tr("Client banned: %1").arg(escapeHtml(name)), m_scHandlerID,
                                           kSuccessMessage);
}

bool ComplainView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->complainTreeView && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            // Shift+Delete skips the question. The comparison is exact, so Ctrl+Shift+Delete still
            // asks.
            onDeleteComplain(key->modifiers() == Qt::ShiftModifier);
            return true;
        }
    }
    return ImprovedWidget::eventFilter(watched, event);
}
