/*
 * Lists the clients in a server's database page by page, or shows the result of a search in the
 * same table. Records arrive one by one and collect in m_entries; the finished notice hands that
 * list to the model, which sits behind a sorting proxy. The window owns the entries and the model
 * merely points to them, so the model must be given a new list before an entry is deleted.
 * m_isSearching tells the two modes apart and keeps the button for more clients off while search
 * results are shown.
 */
#include "clientdatabaselistviewer.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QTimerEvent>
#include <QToolTip>

#include <vmxclient/vmxclient.h>

#include "adminhost.h"
#include "adminlog.h"
#include "bridge/ecbdata.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/bbcodetext.h"
#include "foundation/iconmanager.h"
#include "foundation/mimeclientitem.h"
#include "foundation/settings/settingsdatabase.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svpermissions.h"
#include "serverview/seams/svtoolwindows.h"
#include "serverview/serverview.h"
#include "ui_clientdatabaselistviewer.h"
#include "widgets/dialogprompts.h"
#include "widgets/focusshortcut.h"

namespace {

// Settings section and keys of the sort column and order, read in the constructor and written in
// the destructor.
const QString kMisc = QStringLiteral("Misc");
const QString kSortColumn = QStringLiteral("ClientListSortCol");
const QString kSortOrder = QStringLiteral("ClientListSortOrder");
// Format of dragged rows: mimeTypes() announces it and mimeData() fills it.
const QString kMimeType = QStringLiteral("vmx/clientUIDList");

// Codes that get their own treatment, compared with what a request returns or with ECBData::error.
constexpr unsigned int kNotConnected = 0x0702;
constexpr unsigned int kEmptyResult = 0x0501;
constexpr unsigned int kClientIsOnline = 0x020b;

}  // namespace

// ---------------------------------------------------------------- model

ClientDatabaseListModel::ClientDatabaseListModel(QObject* parent) : QAbstractTableModel(parent)
{
    // The window's texts: the headers are translated where they are shown.
    m_headers = {QCoreApplication::translate("ClientDatabaseListViewer", "Last Nickname"),
                 QCoreApplication::translate("ClientDatabaseListViewer", "Unique Identifier"),
                 QCoreApplication::translate("ClientDatabaseListViewer", "Created"),
                 QCoreApplication::translate("ClientDatabaseListViewer", "Last"),
                 QCoreApplication::translate("ClientDatabaseListViewer", "Total"),
                 QCoreApplication::translate("ClientDatabaseListViewer", "Last IP"),
                 QCoreApplication::translate("ClientDatabaseListViewer", "Description")};
}

// Deletes no entries, since they belong to the window.
ClientDatabaseListModel::~ClientDatabaseListModel() = default;

// Copies the list of pointers, not the entries. What the window appends to its own list later
// stays invisible until the next call, and the old entries must stay alive until this one has run.
// The reset also drops the view's selection and invalidates model indexes held elsewhere.
void ClientDatabaseListModel::setEntries(const QList<ClientDatabaseEntry*>& entries)
{
    beginResetModel();
    m_entries = entries;
    endResetModel();
}

int ClientDatabaseListModel::rowCount(const QModelIndex& parent) const
{
    // Rows of a table have no children, so a valid parent has to give 0.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int ClientDatabaseListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString ClientDatabaseListModel::timeText(uint64 seconds)
{
    // The server's times are 32-bit; anything above is taken modulo 2^32.
    const QDateTime time = QDateTime::fromSecsSinceEpoch(static_cast<quint32>(seconds));
    // Example: 4294967301 is cut to 5 and shows as five seconds past the epoch, in local time.
    return QLocale().toString(time, QLocale::ShortFormat);
}

// Serves display, sorting and dragging. The roles for database ID, unique identifier and nickname
// ignore the column, so any cell answers for its whole row. Display and sort values differ only
// for the two time columns.
QVariant ClientDatabaseListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_entries.size() || index.column() < 0 ||
        index.column() >= ColumnCount)
        return {};
    const ClientDatabaseEntry* entry = m_entries.at(index.row());
    if (entry == nullptr) return {};
    switch (role) {
    case DatabaseIdRole: return QVariant::fromValue<quint64>(entry->clientDatabaseID);
    case UniqueIdRole: return entry->uniqueIdentifier;
    case NicknameRole: return entry->nickname;
    case Qt::TextAlignmentRole:
        if (index.column() == Total) return QVariant::fromValue<int>(Qt::AlignCenter);
        return {};
    case Qt::DisplayRole:
    case SortRole:
        switch (index.column()) {
        case Nickname: return entry->nickname;
        case UniqueId: return entry->uniqueIdentifier;
        case Created:
            // Sorting compares raw seconds; the localised text would be ordered by its characters
            // instead of by time.
            if (role == SortRole) return QVariant::fromValue<quint64>(entry->created);
            // A creation time of 0 gives an empty cell instead of the date of the epoch.
            return entry->created == 0 ? QString() : timeText(entry->created);
        case Last:
            if (role == SortRole) return QVariant::fromValue<quint64>(entry->lastConnected);
            return timeText(entry->lastConnected);
        // Returned as a number, so that 9 sorts before 10.
        case Total: return QVariant::fromValue<quint64>(entry->totalConnections);
        case LastIp: return entry->lastIp;
        case Description: return entry->description;
        default: return {};
        }
    default: return {};
    }
}

QVariant ClientDatabaseListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section >= 0 && section < m_headers.size() ? m_headers.at(section) : QVariant();
    return section;
}

QStringList ClientDatabaseListModel::mimeTypes() const { return {kMimeType}; }

// Nickname and identifier are read through roles, so the column of an index does not matter. The
// caller takes ownership of the returned object, as Qt expects.
QMimeData* ClientDatabaseListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<ClientMimeItem> items;
    for (const QModelIndex& index : indexes) {
        if (!index.isValid()) continue;
        ClientMimeItem item;
        item.id = 0;  // a database entry has no client ID
        item.name = data(index, NicknameRole).toString();
        item.uniqueIdentifier = data(index, UniqueIdRole).toString();
        items.append(item);
    }
    auto* mime = new QMimeData;
    mime->setData(kMimeType, ClientMimeItem::encode(items));
    return mime;
}

Qt::ItemFlags ClientDatabaseListModel::flags(const QModelIndex& index) const
{
    // The root is no row: nothing to select or drag.
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
}

// ---------------------------------------------------------------- window

QHash<uint64, ClientDatabaseListViewer*> ClientDatabaseListViewer::m_dialogs;

// Wires up the table, the search field and the view's signals, restores the sort order and
// requests the first page at once. The view must not be null: the initialiser list already asks it
// for the handler ID.
ClientDatabaseListViewer::ClientDatabaseListViewer(ServerView* view)
    : ImprovedWidget(nullptr),
      m_ui(new Ui::ClientDatabaseListViewer),
      m_serverView(view),
      m_scHandlerID(view->getServerConnectionHandlerID())
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_permissions_clients.png")));
    m_ui->searchClearButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_error.png")));
    m_ui->searchGoButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_play.png")));
    // showInfo() can put a server's error message here; as plain text, any markup in it is shown
    // and not interpreted.
    m_ui->infoLabel->setTextFormat(Qt::PlainText);
    m_ui->infoLabel->hide();

    m_model = new ClientDatabaseListModel(this);
    m_proxyModel = new QSortFilterProxyModel(this);
    m_proxyModel->setSourceModel(m_model);
    m_proxyModel->setSortRole(ClientDatabaseListModel::SortRole);
    m_proxyModel->setSortCaseSensitivity(Qt::CaseInsensitive);

    ClientDragTableView* table = m_ui->clientsTableView;
    table->setClientColumns(ClientDatabaseListModel::Nickname, ClientDatabaseListModel::UniqueId,
                            ClientDatabaseListModel::UniqueIdRole);
    table->setDragDropMode(QAbstractItemView::DragOnly);
    table->setSortingEnabled(true);
    // A stored column or order this window does not have falls back to the
    // first column, ascending.
    int column = SettingsDatabase::instance()->getValue(kMisc, kSortColumn, 0).toInt();
    if (column < 0 || column >= ClientDatabaseListModel::ColumnCount) column = 0;
    const int order = SettingsDatabase::instance()->getValue(kMisc, kSortOrder, 0).toInt();
    table->horizontalHeader()->setSortIndicator(column, order == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setModel(m_proxyModel);

    connect(m_ui->moreClientsButton, &QPushButton::clicked, this, &ClientDatabaseListViewer::onRequestList);
    // These two stay connected for the life of the window, while the find signals are connected
    // for each search in onSearchEntered().
    connect(view, &ServerView::clientDatabaseList, this, &ClientDatabaseListViewer::onClientDatabaseList);
    connect(view, &ServerView::clientDatabaseListFinished, this,
            &ClientDatabaseListViewer::onClientDatabaseListFinished);
    connect(table, &QWidget::customContextMenuRequested, this,
            &ClientDatabaseListViewer::onCustomContextMenuRequested);
    connect(m_ui->searchLineEdit, &QLineEdit::returnPressed, this, &ClientDatabaseListViewer::onSearchEntered);
    connect(m_ui->searchGoButton, &QToolButton::clicked, this, &ClientDatabaseListViewer::onSearchEntered);
    connect(m_ui->searchClearButton, &QToolButton::clicked, this, &ClientDatabaseListViewer::onSearchClear);
    connect(m_ui->searchLineEdit, &DragDropEscLineEdit::addDroppedClient, this,
            &ClientDatabaseListViewer::onAddDroppedClient);
    // Escape only empties the field. Search results stay in the table until Enter in the empty
    // field or the clear button brings the list back.
    connect(m_ui->searchLineEdit, &EscLineEdit::escapePressed, m_ui->searchLineEdit, &QLineEdit::clear);
    // Closing also destroys the window through WA_DeleteOnClose, so code that runs an event loop
    // in a method here must check afterwards that the window still exists.
    connect(view, &ServerView::connectionLost, this, &QWidget::close);
    connect(view, &QObject::destroyed, this, &QObject::deleteLater);

    new FocusShortcut(m_ui->searchLineEdit);
    restoreGeometry();
    if (m_dialogs.contains(m_scHandlerID)) adminlog::assertion(QStringLiteral("!m_dialogs.contains(m_scHandlerID)"));
    // insert() replaces an entry that is already there, which is why the destructor checks that
    // the entry is its own.
    m_dialogs.insert(m_scHandlerID, this);
    onRequestList();
}

ClientDatabaseListViewer::~ClientDatabaseListViewer()
{
    // The model lets go of the pointers before they are freed; the table is still alive at this
    // point and reads through it.
    m_model->setEntries({});
    clearEntries();
    // The header has to be read while m_ui still exists.
    const QHeaderView* header = m_ui->clientsTableView->horizontalHeader();
    SettingsDatabase::instance()->setValue(kMisc, kSortColumn, header->sortIndicatorSection());
    SettingsDatabase::instance()->setValue(kMisc, kSortOrder, static_cast<int>(header->sortIndicatorOrder()));
    if (m_dialogs.value(m_scHandlerID) == this) m_dialogs.remove(m_scHandlerID);
    if (m_searchTimer.isActive()) m_searchTimer.stop();
    // Frees only the struct of pointers; the widgets are children of the window and go with it.
    delete m_ui;
}

// Reuses the connection's open window or creates one, and brings it to the front with the focus in
// the search field. Returns null only without a view.
ClientDatabaseListViewer* ClientDatabaseListViewer::showClientDatabaseList(ServerView* view)
{
    if (view == nullptr) return nullptr;
    ClientDatabaseListViewer* window = m_dialogs.value(view->getServerConnectionHandlerID());
    if (window == nullptr) window = new ClientDatabaseListViewer(view);
    window->m_ui->searchLineEdit->setFocus(Qt::OtherFocusReason);
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    return window;
}

// A text above kInfoTextLimit characters is cut there and gets an ellipsis, so a long server
// message cannot blow up the label. An empty styleSheet takes away the red of an earlier message.
void ClientDatabaseListViewer::showInfo(const QString& text, const QString& styleSheet)
{
    m_ui->infoLabel->setStyleSheet(styleSheet);
    m_ui->infoLabel->setText(text.size() <= kInfoTextLimit ? text : text.left(kInfoTextLimit) + QChar(0x2026));
    m_ui->infoLabel->show();
}

void ClientDatabaseListViewer::restoreCursor()
{
    m_busy = false;
    unsetCursor();
}

// The delay spaces out page requests. The timer is bound to this window, so it does not fire once
// the window is deleted.
void ClientDatabaseListViewer::enableMoreLater()
{
    QTimer::singleShot(kReenableMs, this, &ClientDatabaseListViewer::onEnableMoreClientsButton);
}

// Asks for the next page of the full list, starting at the number of entries held: with 50 entries
// the request starts at 50, with none at 0. Search results would falsify that start, so
// onSearchEntered() clears them before it comes here.
void ClientDatabaseListViewer::onRequestList()
{
    if (m_serverView.isNull()) return;
    QTableView* table = m_ui->clientsTableView;
    // Brings back what a search has hidden.
    table->showColumn(ClientDatabaseListModel::Created);
    table->showColumn(ClientDatabaseListModel::Description);
    table->horizontalHeader()->setStretchLastSection(true);
    m_ui->infoLabel->hide();

    // Successes too: a page whose records the library could not read ends
    // without a finished notice, and only the answer gives the window back.
    const QString code =
        m_serverView->errorCallbackList()->add([this](const ECBData& data) { onRequestListResult(data); }, true, this);
    const unsigned int error = vmxclient_requestClientDBList(m_scHandlerID, static_cast<int>(m_entries.size()),
                                                             kPageLength, code.toUtf8().constData());
    // Mode, cursor and button change only when the request went out; a refused one leaves them as
    // they were.
    if (error == 0) {
        m_isSearching = false;
        m_busy = true;
        setCursor(Qt::BusyCursor);
        m_ui->moreClientsButton->setEnabled(false);
    } else if (error != kNotConnected) {
        adminlog::error(QStringLiteral("Error requesting client database list: %1").arg(error));
    }
}

// Takes ownership: the entry either joins m_entries or, once kMaxEntries is reached, is deleted
// here. Callers must not use it afterwards.
void ClientDatabaseListViewer::appendEntry(ClientDatabaseEntry* entry)
{
    if (m_entries.size() >= kMaxEntries) {
        if (!m_droppedWarned)
            adminlog::warning(QStringLiteral("Client database list cut at %1 entries").arg(kMaxEntries));
        // Without the flag, each further dropped entry would log another line.
        m_droppedWarned = true;
        delete entry;
        return;
    }
    m_entries.append(entry);
}

// Receives one record of a page. Nothing becomes visible yet, since the model keeps its earlier
// copy of the list until the finished notice.
void ClientDatabaseListViewer::onClientDatabaseList(uint64 clientDatabaseID, const QString& clientUniqueID,
                                                    const QString& clientNickName, uint64 clientCreated,
                                                    uint64 clientLastConnected, uint64 clientTotalConnections,
                                                    const QString& clientDescription, const QString& clientLastIP)
{
    auto* entry = new ClientDatabaseEntry;
    entry->clientDatabaseID = clientDatabaseID;
    entry->uniqueIdentifier = clientUniqueID;
    entry->nickname = clientNickName;
    entry->created = clientCreated;
    entry->lastConnected = clientLastConnected;
    entry->totalConnections = clientTotalConnections;
    entry->description = clientDescription;
    entry->lastIp = clientLastIP;
    appendEntry(entry);
}

// The counterpart for a search. A find result brings neither creation time nor description, which
// is why onSearchEntered() hides those two columns.
void ClientDatabaseListViewer::onClientFindDB(uint64 clientDatabaseID, const QString& clientUniqueID,
                                              const QString& clientNickName, uint64 clientLastConnected,
                                              uint64 clientTotalConnections, const QString& clientLastIP)
{
    auto* entry = new ClientDatabaseEntry;
    entry->clientDatabaseID = clientDatabaseID;
    entry->uniqueIdentifier = clientUniqueID;
    entry->nickname = clientNickName;
    entry->lastConnected = clientLastConnected;
    entry->totalConnections = clientTotalConnections;
    entry->lastIp = clientLastIP;
    appendEntry(entry);
}

// Drops the search's connections and then shows the collected results like a finished page.
void ClientDatabaseListViewer::onClientFindDBFinished()
{
    if (!m_serverView.isNull()) {
        disconnect(m_serverView, &ServerView::clientFindDB, this, &ClientDatabaseListViewer::onClientFindDB);
        disconnect(m_serverView, &ServerView::clientFindDBFinished, this,
                   &ClientDatabaseListViewer::onClientFindDBFinished);
    }
    onClientDatabaseListFinished();
}

void ClientDatabaseListViewer::onClientDatabaseListFinished()
{
    QTableView* table = m_ui->clientsTableView;
    QScrollBar* bar = table->verticalScrollBar();
    // Taken before the reset changes the scroll range, so a user at the end of the list is at the
    // end again after a page was added.
    const bool atEnd = bar->value() == bar->maximum();
    m_model->setEntries(m_entries);
    // Description, the last column, is left out: in the full list it stretches over the remaining
    // width.
    for (int column = 0; column < ClientDatabaseListModel::Description; ++column) table->resizeColumnToContents(column);
    const QHeaderView* header = table->horizontalHeader();
    m_proxyModel->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    if (atEnd) bar->setValue(bar->maximum());
    restoreCursor();
    if (!m_isSearching) enableMoreLater();
}

// Runs on success as well as on failure. The finished notice of an ordinary page restores the
// cursor and starts the delay too; doing both does no more than doing one.
void ClientDatabaseListViewer::onRequestListResult(const ECBData& data)
{
    // An empty page means that the server has no records beyond the entries already held. The
    // label says so, and the answer's own message is emptied.
    if (data.error == kEmptyResult) {
        showInfo(tr("All clients already received"), QString());
        data.errorMessage.clear();
    }
    restoreCursor();
    if (!m_isSearching) enableMoreLater();
}

void ClientDatabaseListViewer::onEnableMoreClientsButton()
{
    // Tested again here, since a search can begin while the delay is running.
    if (!m_isSearching) m_ui->moreClientsButton->setEnabled(true);
}

// Frees the entries themselves. The model must have been given an empty list before, or it would
// point to freed memory.
void ClientDatabaseListViewer::clearEntries()
{
    qDeleteAll(m_entries);
    m_entries.clear();
}

// The length of the text decides: empty goes back from a search to the start of the full list, one
// or two characters are refused with a beep, a red field and a tooltip, and three or more start a
// search.
void ClientDatabaseListViewer::onSearchEntered()
{
    if (m_serverView.isNull()) return;
    DragDropEscLineEdit* field = m_ui->searchLineEdit;
    field->setStyleSheet(QString());
    const QString text = field->text();
    if (text.isEmpty()) {
        // Outside a search the full list is already in the table, so an empty field changes
        // nothing.
        if (m_isSearching) {
            m_model->setEntries({});
            clearEntries();
            onRequestList();
        }
        return;
    }
    if (text.size() < 3) {
        AdminHost::current().beep();
        field->setStyleSheet(QStringLiteral("background:red;"));
        QToolTip::showText(field->mapToGlobal(QPoint(0, 0)), tr("At least three characters required"), field);
        return;
    }

    m_model->setEntries({});
    clearEntries();
    QTableView* table = m_ui->clientsTableView;
    table->hideColumn(ClientDatabaseListModel::Created);
    table->hideColumn(ClientDatabaseListModel::Description);
    table->horizontalHeader()->setStretchLastSection(false);
    table->resizeColumnsToContents();
    m_ui->infoLabel->clear();
    m_ui->infoLabel->hide();

    // Field and button stay off for kReenableMs, until timerEvent() turns them on; this limits how
    // fast searches can follow each other.
    field->setEnabled(false);
    m_ui->searchGoButton->setEnabled(false);
    m_searchTimer.start(kReenableMs, this);

    // An earlier search may have left its connections in place. Connecting a second time would
    // append each result twice, so they are removed before they are made.
    disconnect(m_serverView, &ServerView::clientFindDB, this, &ClientDatabaseListViewer::onClientFindDB);
    disconnect(m_serverView, &ServerView::clientFindDBFinished, this, &ClientDatabaseListViewer::onClientFindDBFinished);
    connect(m_serverView, &ServerView::clientFindDB, this, &ClientDatabaseListViewer::onClientFindDB);
    connect(m_serverView, &ServerView::clientFindDBFinished, this, &ClientDatabaseListViewer::onClientFindDBFinished);

    const QString code =
        m_serverView->errorCallbackList()->add([this](const ECBData& data) { onFindResult(data); }, true, this);
    // Percent signs on both sides ask for a match anywhere in the value: bob goes out as %bob%.
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    const unsigned int error = vmxclient_requestClientDBFind(m_scHandlerID, pattern.toUtf8().constData(),
                                                             m_ui->searchByComboBox->currentIndex(),
                                                             code.toUtf8().constData());
    if (error == 0) {
        m_isSearching = true;
        m_busy = true;
        setCursor(Qt::BusyCursor);
        m_ui->moreClientsButton->setEnabled(false);
    } else if (error != kNotConnected) {
        adminlog::error(QStringLiteral("Error requesting to find client in database: %1").arg(error));
    }
}

// Ends a search on the server's answer, whether good or bad. The button for more clients stays
// off, as the next page belongs to the full list and not to the results.
void ClientDatabaseListViewer::onFindResult(const ECBData& data)
{
    if (data.error == kEmptyResult) {
        showInfo(tr("No clients found"), QStringLiteral("color:red;"));
        data.errorMessage.clear();
    }
    // The finished notice never comes after an error: the find signals go.
    if (!m_serverView.isNull()) {
        disconnect(m_serverView, &ServerView::clientFindDB, this, &ClientDatabaseListViewer::onClientFindDB);
        disconnect(m_serverView, &ServerView::clientFindDBFinished, this,
                   &ClientDatabaseListViewer::onClientFindDBFinished);
    }
    restoreCursor();
}

// m_searchTimer reports here and not through a signal. It would go on ticking, so it is stopped at
// its first tick; other timers go to the base class.
void ClientDatabaseListViewer::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_searchTimer.timerId()) {
        m_ui->searchLineEdit->setEnabled(true);
        m_ui->searchGoButton->setEnabled(true);
        m_searchTimer.stop();
        return;
    }
    ImprovedWidget::timerEvent(event);
}

// Relies on onSearchEntered() to treat the empty field as the end of a search.
void ClientDatabaseListViewer::onSearchClear()
{
    m_ui->searchLineEdit->clear();
    onSearchEntered();
}

void ClientDatabaseListViewer::onAddDroppedClient(const QString& uniqueIdentifier)
{
    // The dropped text is a unique identifier, so the search is switched to entry 1 of the box;
    // the count check keeps that index in range.
    if (m_ui->searchByComboBox->count() > 1) m_ui->searchByComboBox->setCurrentIndex(1);
    m_ui->searchLineEdit->setText(uniqueIdentifier);
    // click() does nothing on a disabled button, so a drop obeys the same delay as typed searches.
    m_ui->searchGoButton->click();
}

// Builds the menu for the rows selected at this moment: copying, banning and deleting an avatar
// need exactly one, deleting clients is offered for any number. The menu is a child of the window,
// so it lives as long as the window unless the caller disposes of it earlier.
QMenu* ClientDatabaseListViewer::buildContextMenu()
{
    const QModelIndexList rows = m_ui->clientsTableView->selectionModel() != nullptr
                                     ? m_ui->clientsTableView->selectionModel()->selectedRows(0)
                                     : QModelIndexList();
    const int selected = static_cast<int>(rows.size());
    auto* menu = new QMenu(this);
    if (selected == 1) {
        menu->addAction(tr("Copy Nickname to clipboard"), this, &ClientDatabaseListViewer::onCopyClientNameToClipboard);
        menu->addAction(tr("Copy Unique ID to clipboard"), this, &ClientDatabaseListViewer::onCopyUidToClipboard);
        menu->addAction(tr("Copy Last IP to clipboard"), this, &ClientDatabaseListViewer::onCopyLastIPToClipboard);
        menu->addSeparator();
        // Without a connection permissions stays null, which disables both the ban and the avatar
        // action.
        const bool connected = !m_serverView.isNull() && m_serverView->connectionStatus() != STATUS_DISCONNECTED;
        const SvPermissionsManager* permissions = connected ? m_serverView->permissionsManager() : nullptr;
        QAction* ban = menu->addAction(IconManager::getIcon(QStringLiteral("16x16_ban_client.png")), tr("Ban client"),
                                       this, &ClientDatabaseListViewer::onBanClient);
        // Both -1 and a positive value allow the ban, 0 does not; a missing permissions manager
        // counts as 0.
        const int maxBanTime =
            permissions != nullptr ? permissions->getNeededPermission(QStringLiteral("i_client_ban_max_bantime")) : 0;
        ban->setEnabled(permissions != nullptr && (maxBanTime == -1 || maxBanTime > 0));
        QAction* avatar = menu->addAction(tr("Delete avatar"), this, &ClientDatabaseListViewer::onDeleteAvatar);
        avatar->setEnabled(permissions != nullptr &&
                           permissions->getNeededPermission(QStringLiteral("b_client_avatar_delete_other")) != 0);
    }
    // With nothing selected this leads nowhere: onDeleteClient() finds no rows and returns before
    // it asks.
    menu->addAction(IconManager::getIcon(QStringLiteral("16x16_delete.png")),
                    tr("Delete client(s)", nullptr, selected), this, &ClientDatabaseListViewer::onDeleteClient);
    return menu;
}

void ClientDatabaseListViewer::onCustomContextMenuRequested(const QPoint& pos)
{
    QMenu* menu = buildContextMenu();
    // popup() returns at once, so the menu cannot be deleted here; it deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_ui->clientsTableView->viewport()->mapToGlobal(pos));
}

// Reads a column of the view's current row, or gives an empty string when there is none. Sorting
// gives the view its own row numbers, so view row 0 may be model row 7, and the index has to be
// mapped before the model is asked.
QString ClientDatabaseListViewer::currentText(int column) const
{
    const QModelIndex current = m_ui->clientsTableView->currentIndex();
    if (!current.isValid()) return QString();
    const QModelIndex source = m_proxyModel->mapToSource(current);
    return m_model->index(source.row(), column).data(Qt::DisplayRole).toString();
}

void ClientDatabaseListViewer::onCopyClientNameToClipboard()
{
    QApplication::clipboard()->setText(currentText(ClientDatabaseListModel::Nickname), QClipboard::Clipboard);
}

void ClientDatabaseListViewer::onCopyUidToClipboard()
{
    QApplication::clipboard()->setText(currentText(ClientDatabaseListModel::UniqueId), QClipboard::Clipboard);
}

void ClientDatabaseListViewer::onCopyLastIPToClipboard()
{
    QApplication::clipboard()->setText(currentText(ClientDatabaseListModel::LastIp), QClipboard::Clipboard);
}

void ClientDatabaseListViewer::onBanClient()
{
    const QString uid = currentText(ClientDatabaseListModel::UniqueId);
    // The identifier is empty when there is no current row, and the view may be gone by the time
    // the menu entry is chosen.
    if (uid.isEmpty() || m_serverView.isNull()) return;
    m_serverView->showBanDialog(currentText(ClientDatabaseListModel::Nickname), uid, this);
}

void ClientDatabaseListViewer::onDeleteAvatar()
{
    const QString uid = currentText(ClientDatabaseListModel::UniqueId);
    if (uid.isEmpty()) return;
    // The avatar is addressed by unique identifier, not by database ID; without an avatar manager
    // for this connection nothing happens.
    SvToolWindows* tools = ServerViewSeams::current().toolWindows.get();
    if (tools != nullptr && tools->hasAvatarManager(m_scHandlerID)) tools->haltAvatarTransferByUid(m_scHandlerID, uid);
}

// Collects first, then asks, then deletes. IDs and names are copied before the question, because
// the event loop it runs can deliver a page that resets the model and the selection.
void ClientDatabaseListViewer::onDeleteClient()
{
    if (m_serverView.isNull()) return;
    QHash<uint64, QString> chosen;
    const QItemSelectionModel* selection = m_ui->clientsTableView->selectionModel();
    if (selection == nullptr) return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex source = m_model->index(row, 0);
        // The selection holds proxy indexes, so each model row is mapped to its place in the
        // sorted view.
        if (!selection->isSelected(m_proxyModel->mapFromSource(source))) continue;
        bool ok = false;
        const uint64 id = source.data(ClientDatabaseListModel::DatabaseIdRole).toULongLong(&ok);
        // Without a database ID there is nothing a delete request could name.
        if (!ok || id == 0) continue;
        // The name goes into a text with markup, so it is escaped first. The hash keeps one item
        // per ID even if the list holds a client twice.
        chosen.insert(id, escapeHtml(source.data(ClientDatabaseListModel::NicknameRole).toString()));
    }
    if (chosen.isEmpty()) return;
    const QString text =
        chosen.size() == 1
            ? tr("Permanently delete <strong>%1</strong>?<br>This operation cannot be undone.").arg(chosen.cbegin().value())
            : tr("Permanently delete <strong>all selected clients</strong>?<br>This operation cannot be undone.");
    QPointer<ClientDatabaseListViewer> guard(this);
    const auto answer = DialogPrompts::current().question(this, tr("Confirmation"), text,
                                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // The guard has to come first: if the window was deleted during the question, even reading
    // m_serverView would touch freed memory.
    if (guard.isNull() || answer != QMessageBox::Yes || m_serverView.isNull()) return;
    // Each client gets a request and an answer of its own, so one refusal does not hold up the
    // others; the captured ID leads the answer back to its entry.
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        const uint64 id = it.key();
        const QString code = m_serverView->errorCallbackList()->add(
            [this, id](const ECBData& data) { onDeleteClientResult(data, id); }, true, this);
        const unsigned int error = vmxclient_requestClientDBDelete(m_scHandlerID, id, code.toUtf8().constData());
        if (error != 0) adminlog::error(QStringLiteral("Error deleting client: %1").arg(error));
    }
}

void ClientDatabaseListViewer::onDeleteClientResult(const ECBData& data, uint64 clientDatabaseID)
{
    if (data.error == 0) {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_entries.at(i)->clientDatabaseID != clientDatabaseID) continue;
            ClientDatabaseEntry* entry = m_entries.takeAt(i);
            // takeAt() changed only the window's list, and the model still points to the entry, so
            // it gets the new list before the delete. The next page also starts one lower: 50
            // entries less one give 49.
            m_model->setEntries(m_entries);
            delete entry;
            showInfo(tr("Client deleted"), QString());
            return;
        }
        // The entry may be gone already, for example when a search has replaced the list since the
        // request.
        return;
    }
    if (data.error == kClientIsOnline)
        showInfo(tr("This client is currently online and cannot be deleted."), QStringLiteral("color:red;"));
    else
        showInfo(data.errorMessage, QStringLiteral("color:red;"));
    data.errorMessage.clear();
}

void ClientDatabaseListViewer::keyPressEvent(QKeyEvent* event)
{
    // The key is passed on after the deletion's question, as the window has
    // always done; but a lost connection closes (and deletes) this window
    // while that question runs, and passing the key on then would run on a
    // freed window. Only a window that still exists passes it on.
    QPointer<ClientDatabaseListViewer> self(this);
    // close() schedules the deletion for later, so after Escape the window still exists here and
    // the key is passed on.
    if (event->key() == Qt::Key_Escape)
        close();
    else if (event->key() == Qt::Key_Delete)
        onDeleteClient();
    if (self.isNull()) return;
    QWidget::keyPressEvent(event);
}
