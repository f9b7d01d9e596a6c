#include "temppasswordwidget.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QToolTip>

#include <vmxclient/vmxclient.h>

#include "adminlog.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/channelpasswordcache.h"
#include "foundation/iconmanager.h"
#include "foundation/mimeclientitem.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/textformat.h"
#include "invitationdialog.h"
#include "serverview/serverview.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "ui_temppasswordadddialog.h"
#include "ui_temppasswordwidget.h"
#include "widgets/windowcloseshortcut.h"

QHash<uint64, TempPasswordWidget*> TempPasswordWidget::m_dialogs;

namespace {

const QString kTables = QStringLiteral("Tables");
const QString kHeaderState = QStringLiteral("TempPasswordHeader");
const QString kMisc = QStringLiteral("Misc");
const QString kLastExpiresTime = QStringLiteral("LastExpiresTime");
const QString kLastExpiresUnit = QStringLiteral("LastExpiresUnit");
// A first dialog offers six hours.
constexpr int kDefaultExpiresTime = 6;
constexpr int kDefaultExpiresUnit = 1;
// Channels start after "No target channel" and a separator.
constexpr int kFirstChannelIndex = 2;

QByteArray utf8(const QString& text) { return text.toUtf8(); }

}  // namespace

// --------------------------------------------------------- TempPasswordModel

TempPasswordModel::TempPasswordModel(ServerView* view, QObject* parent)
    : QAbstractTableModel(parent),
      m_serverView(view)
{
    m_headers = QStringList{QCoreApplication::translate("TempPasswordWidget", "Password"),
                            QCoreApplication::translate("TempPasswordWidget", "Creator"),
                            QCoreApplication::translate("TempPasswordWidget", "Channel"),
                            QCoreApplication::translate("TempPasswordWidget", "Channel Password"),
                            QCoreApplication::translate("TempPasswordWidget", "Created"),
                            QCoreApplication::translate("TempPasswordWidget", "Expires"),
                            QCoreApplication::translate("TempPasswordWidget", "Description")};
}

TempPasswordModel::~TempPasswordModel() { qDeleteAll(m_entries); }

int TempPasswordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int TempPasswordModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString TempPasswordModel::timeText(uint64 seconds)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(qint64(quint32(seconds)));
    return QLocale().toString(time, QLocale::ShortFormat);
}

QVariant TempPasswordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size() || index.column() >= ColumnCount) return {};
    const TempPasswordEntry* entry = m_entries.at(index.row());
    if (role == UniqueIdentifierRole) return entry->uniqueIdentifier;
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == CreatedColumn || index.column() == ExpiresColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (role == SortRole) {
        if (index.column() == CreatedColumn) return QVariant::fromValue<quint64>(entry->start);
        if (index.column() == ExpiresColumn) return QVariant::fromValue<quint64>(entry->end);
        return data(index, Qt::DisplayRole);
    }
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
    case PasswordColumn: return entry->password;
    case CreatorColumn: return entry->nickname;
    case ChannelColumn: {
        if (entry->channelID == 0) return {};
        const TreeItem* item =
            m_serverView && m_serverView->treeModel() ? m_serverView->treeModel()->getChannelItem(entry->channelID)
                                                      : nullptr;
        return item != nullptr ? item->getName() : QCoreApplication::translate("TempPasswordWidget", "Invalid");
    }
    case ChannelPasswordColumn: return entry->channelPassword;
    case CreatedColumn: return timeText(entry->start);
    case ExpiresColumn: return timeText(entry->end);
    case DescriptionColumn: return entry->description;
    default: return {};
    }
}

QVariant TempPasswordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return m_headers.value(section);
    return section;
}

QStringList TempPasswordModel::mimeTypes() const { return {QString::fromLatin1(clientmime::kClientUidList)}; }

QMimeData* TempPasswordModel::mimeData(const QModelIndexList& indexes) const
{
    QList<ClientMimeItem> items;
    QStringList written;
    for (const QModelIndex& index : indexes) {
        if (!index.isValid() || index.column() != CreatorColumn || index.row() >= m_entries.size()) continue;
        const TempPasswordEntry* entry = m_entries.at(index.row());
        if (written.contains(entry->uniqueIdentifier, Qt::CaseSensitive)) continue;
        written.append(entry->uniqueIdentifier);
        items.append(ClientMimeItem{0, entry->nickname, entry->uniqueIdentifier});
    }
    if (items.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(clientmime::kClientUidList), ClientMimeItem::encode(items));
    return mime;
}

Qt::DropActions TempPasswordModel::supportedDropActions() const { return Qt::CopyAction; }

Qt::ItemFlags TempPasswordModel::flags(const QModelIndex& index) const
{
    // The table's empty area is no item: Qt's views take flags there as
    // drop permissions.
    if (!index.isValid()) return Qt::NoItemFlags;
    if (index.column() == CreatorColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void TempPasswordModel::clear()
{
    beginResetModel();
    qDeleteAll(m_entries);
    m_entries.clear();
    endResetModel();
}

void TempPasswordModel::addEntry(TempPasswordEntry* entry)
{
    if (entry == nullptr) return;
    const int row = int(m_entries.size());
    beginInsertRows(QModelIndex(), row, row);
    m_entries.append(entry);
    endInsertRows();
}

void TempPasswordModel::removeByPassword(const QString& password)
{
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row)->password != password) continue;
        beginRemoveRows(QModelIndex(), row, row);
        delete m_entries.takeAt(row);
        endRemoveRows();
        return;
    }
}

const TempPasswordEntry* TempPasswordModel::entryAt(int row) const
{
    return row >= 0 && row < m_entries.size() ? m_entries.at(row) : nullptr;
}

// -------------------------------------------------------- TempPasswordWidget

TempPasswordWidget::TempPasswordWidget(ServerView* view)
    : ImprovedWidget(nullptr),
      m_ui(new Ui::TempPasswordWidget),
      m_serverView(view),
      m_scHandlerID(view->getServerConnectionHandlerID())
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_temp_server_password.png")));
    m_ui->passwordAddButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_add.png")));
    m_ui->passwordRemoveButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_delete.png")));
    m_ui->createInvitationButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_player_chat.png")));
    onSetWindowTitle(m_scHandlerID, view->getServerNameCached());

    ClientDragTableView* table = m_ui->passwordsTableView;
    connect(table, &ImprovedTableView::selectedRow, m_ui->passwordRemoveButton, &QWidget::setEnabled);
    connect(table, &ImprovedTableView::selectedRow, m_ui->createInvitationButton, &QWidget::setEnabled);
    m_ui->passwordRemoveButton->setEnabled(false);
    m_ui->createInvitationButton->setEnabled(false);

    m_model = new TempPasswordModel(view, this);
    m_proxyModel = new QSortFilterProxyModel(this);
    m_proxyModel->setSourceModel(m_model);
    m_proxyModel->setSortRole(TempPasswordModel::SortRole);
    m_proxyModel->setSortCaseSensitivity(Qt::CaseInsensitive);
    table->setModel(m_proxyModel);
    table->setSortingEnabled(true);
    table->sortByColumn(TempPasswordModel::PasswordColumn, Qt::AscendingOrder);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setDragEnabled(true);
    table->setClientColumns(TempPasswordModel::CreatorColumn, TempPasswordModel::CreatorColumn,
                            TempPasswordModel::UniqueIdentifierRole);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);

    QHeaderView* header = table->horizontalHeader();
    const QByteArray state =
        QByteArray::fromHex(SettingsDatabase::instance()->getValue(kTables, kHeaderState).toString().toLatin1());
    if (!state.isEmpty() && header->restoreState(state)) {
        m_columnsSized = true;
    } else {
        header->setSortIndicator(TempPasswordModel::PasswordColumn, Qt::AscendingOrder);
        header->setSectionsMovable(true);
    }

    connect(view, &ServerView::connectionLost, this, &QWidget::close);
    connect(view, &QObject::destroyed, this, &QWidget::close);
    connect(view, &ServerView::serverTemporaryPasswordList, this, &TempPasswordWidget::onServerTemporaryPasswordList);
    connect(view, &ServerView::refreshServerTempPasswordList, this, &TempPasswordWidget::on_reloadButton_clicked);
    connect(view, &ServerView::serverNameChanged, this, &TempPasswordWidget::onSetWindowTitle);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, &TempPasswordWidget::onContextMenu);
    new WindowCloseShortcut(this);
    auto* add = new QShortcut(QKeySequence::New, this);
    add->setContext(Qt::WindowShortcut);
    connect(add, &QShortcut::activated, this, &TempPasswordWidget::on_passwordAddButton_clicked);
    auto* remove = new QShortcut(QKeySequence::Delete, this);
    remove->setContext(Qt::WindowShortcut);
    connect(remove, &QShortcut::activated, this, &TempPasswordWidget::on_passwordRemoveButton_clicked);

    restoreGeometry();
    m_dialogs.insert(m_scHandlerID, this);
    on_reloadButton_clicked();
}

TempPasswordWidget::~TempPasswordWidget()
{
    SettingsDatabase::instance()->setValue(
        kTables, kHeaderState,
        QString::fromLatin1(m_ui->passwordsTableView->horizontalHeader()->saveState().toHex()));
    m_model->clear();
    if (m_dialogs.value(m_scHandlerID) == this) m_dialogs.remove(m_scHandlerID);
    delete m_ui;
}

TempPasswordWidget* TempPasswordWidget::showTempPasswords(ServerView* view)
{
    if (view == nullptr) return nullptr;
    TempPasswordWidget* window = m_dialogs.value(view->getServerConnectionHandlerID());
    if (window == nullptr) window = new TempPasswordWidget(view);
    window->show();
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    return window;
}

void TempPasswordWidget::onSetWindowTitle(uint64 scHandlerID, const QString& name)
{
    if (scHandlerID != m_scHandlerID) return;
    if (name.isEmpty())
        setWindowTitle(tr("Temporary Server Passwords"));
    else
        setWindowTitle(tr("Temporary Server Passwords - %1").arg(markTextDirection(name)));
}

void TempPasswordWidget::onServerTemporaryPasswordList(const QString& nickname, const QString& uniqueIdentifier,
                                                       const QString& description, const QString& password,
                                                       uint64 start, uint64 end, uint64 channelID,
                                                       const QString& channelPassword)
{
    auto* entry = new TempPasswordEntry;
    entry->nickname = nickname;
    entry->uniqueIdentifier = uniqueIdentifier;
    entry->description = description;
    entry->password = password;
    entry->start = start;
    entry->end = end;
    entry->channelID = channelID;
    entry->channelPassword = channelPassword;
    m_model->addEntry(entry);
}

void TempPasswordWidget::on_passwordAddButton_clicked()
{
    if (!m_serverView) return;
    auto* dialog = new TempPasswordAddDialog(m_serverView, this);
    dialog->show();
}

void TempPasswordWidget::on_reloadButton_clicked()
{
    if (!m_serverView || m_serverView->getConnectStatus() != STATUS_CONNECTION_ESTABLISHED) return;
    m_model->clear();
    m_ui->passwordRemoveButton->setEnabled(false);
    m_ui->createInvitationButton->setEnabled(false);
    const QString code = m_serverView->errorCallbackList()->add(
        [this](const ECBData& data) { onPasswordListResult(data); }, true, this);
    const unsigned int error = vmxclient_requestServerTemporaryPasswordList(m_scHandlerID, utf8(code).constData());
    if (error != ERROR_ok)
        adminlog::error(QStringLiteral("Error requesting temporary server passwords list: %1").arg(error));
}

void TempPasswordWidget::onPasswordListResult(const ECBData& data)
{
    if (data.error == ERROR_database_empty_result_set) {
        data.errorMessage.clear();
        return;
    }
    if (data.error != ERROR_ok) return;
    QHeaderView* header = m_ui->passwordsTableView->horizontalHeader();
    if (!m_columnsSized) {
        for (int column = 0; column < m_model->columnCount() - 1; ++column)
            m_ui->passwordsTableView->resizeColumnToContents(column);
        m_columnsSized = true;
    }
    header->setSortIndicator(header->sortIndicatorSection(), header->sortIndicatorOrder());
}

void TempPasswordWidget::on_passwordRemoveButton_clicked()
{
    if (!m_serverView) return;
    const QItemSelectionModel* selection = m_ui->passwordsTableView->selectionModel();
    QStringList passwords;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_proxyModel->mapFromSource(m_model->index(row, 0));
        if (selection != nullptr && selection->isSelected(index)) passwords.append(index.data().toString());
    }
    for (const QString& password : passwords) {
        const QString code = m_serverView->errorCallbackList()->add(
            [this, password](const ECBData& data) { onPasswordDeleteResult(data, password); }, true, this);
        const unsigned int error =
            vmxclient_requestServerTemporaryPasswordDel(m_scHandlerID, utf8(password).constData(), utf8(code).constData());
        if (error != ERROR_ok) {
            adminlog::error(QStringLiteral("Error deleting temporary server password: %1").arg(error));
            break;
        }
    }
}

void TempPasswordWidget::onPasswordDeleteResult(const ECBData& data, const QString& password)
{
    if (data.error == ERROR_ok) m_model->removeByPassword(password);
}

const TempPasswordEntry* TempPasswordWidget::currentEntry() const
{
    const QModelIndex current = m_ui->passwordsTableView->currentIndex();
    if (!current.isValid()) return nullptr;
    return m_model->entryAt(m_proxyModel->mapToSource(current).row());
}

void TempPasswordWidget::onCopyPassword()
{
    if (const TempPasswordEntry* entry = currentEntry())
        QGuiApplication::clipboard()->setText(entry->password, QClipboard::Clipboard);
}

void TempPasswordWidget::on_createInvitationButton_clicked()
{
    const TempPasswordEntry* entry = currentEntry();
    if (entry == nullptr || !m_serverView) return;
    InvitationDialog::showInvitationDialog(m_serverView, QString(), entry->password, entry->channelID != 0);
}

QMenu* TempPasswordWidget::prepareContextMenu(const QPoint& pos)
{
    if (m_contextMenu == nullptr) {
        m_contextMenu = new QMenu(this);
        m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_add.png")), tr("Add"), this,
                                 &TempPasswordWidget::on_passwordAddButton_clicked);
        QAction* remove = m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_delete.png")),
                                                   tr("Remove"), this,
                                                   &TempPasswordWidget::on_passwordRemoveButton_clicked);
        m_contextMenu->addSeparator();
        m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_check_update.png")), tr("Reload"), this,
                                 &TempPasswordWidget::on_reloadButton_clicked);
        QAction* separator = m_contextMenu->addSeparator();
        QAction* invite = m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_player_chat.png")),
                                                   tr("Create Invitation"), this,
                                                   &TempPasswordWidget::on_createInvitationButton_clicked);
        QAction* copy = m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_copy.png")),
                                                 tr("Copy password to clipboard"), this,
                                                 &TempPasswordWidget::onCopyPassword);
        m_itemActions = {remove, separator, invite, copy};
    }
    const bool onRow = m_ui->passwordsTableView->indexAt(pos).isValid();
    for (QAction* action : m_itemActions) action->setVisible(onRow);
    return m_contextMenu;
}

void TempPasswordWidget::onContextMenu(const QPoint& pos)
{
    prepareContextMenu(pos)->exec(m_ui->passwordsTableView->viewport()->mapToGlobal(pos));
}

// ----------------------------------------------------- TempPasswordAddDialog

TempPasswordAddDialog::TempPasswordAddDialog(ServerView* view, QWidget* parent)
    : QDialog(parent),
      m_ui(new Ui::TempPasswordAddDialog),
      m_serverView(view),
      m_scHandlerID(view->getServerConnectionHandlerID())
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_temp_server_password_add.png")));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    connect(m_ui->passwordLineEdit, &QLineEdit::textEdited, this, &TempPasswordAddDialog::onPasswordTextEdited);
    connect(m_ui->channelPasswordLineEdit, &QLineEdit::textEdited, this,
            &TempPasswordAddDialog::onChannelPasswordTextEdited);
    connect(view, &ServerView::connectionLost, this, &QDialog::reject);
    connect(view, &QObject::destroyed, this, &QDialog::reject);

    fillChannels(view->getServerItem(), QString());
    m_ui->channelComboBox->insertItem(0, tr("No target channel"), QVariant::fromValue<quint64>(0));
    m_ui->channelComboBox->setItemData(0, QColor(Qt::darkGray), Qt::ForegroundRole);
    m_ui->channelComboBox->insertSeparator(1);
    const int own = m_ui->channelComboBox->findData(QVariant::fromValue<quint64>(view->getCurrentChannelID()));
    if (own >= kFirstChannelIndex) m_ui->channelComboBox->setCurrentIndex(own);
    // Connected only now: the own channel preselected above proposes no
    // password and asks for no check.
    connect(m_ui->channelComboBox, &QComboBox::currentIndexChanged, this, &TempPasswordAddDialog::onChannelChanged);

    SettingsDatabase* settings = SettingsDatabase::instance();
    m_ui->durationSpinBox->setValue(settings->getValue(kMisc, kLastExpiresTime, kDefaultExpiresTime).toInt());
    const int unit = settings->getValue(kMisc, kLastExpiresUnit, kDefaultExpiresUnit).toInt();
    if (unit >= 0 && unit < m_ui->durationUnitComboBox->count()) m_ui->durationUnitComboBox->setCurrentIndex(unit);

    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(false);
}

TempPasswordAddDialog::~TempPasswordAddDialog()
{
    SettingsDatabase* settings = SettingsDatabase::instance();
    settings->setValue(kMisc, kLastExpiresTime, m_ui->durationSpinBox->value());
    settings->setValue(kMisc, kLastExpiresUnit, m_ui->durationUnitComboBox->currentIndex());
    delete m_ui;
}

int TempPasswordAddDialog::lifetimeSeconds(int value, int unit)
{
    switch (unit) {
    case 0: return value * 86400;
    case 1: return value * 3600;
    default: return value * 60;
    }
}

void TempPasswordAddDialog::fillChannels(const TreeItem* item, const QString& prefix)
{
    if (item == nullptr) return;
    for (const TreeItem* child : item->children()) {
        if (child == nullptr || child->getType() != Channel) continue;
        const QString path = prefix.isEmpty() ? child->getName() : prefix + QLatin1Char('/') + child->getName();
        m_ui->channelComboBox->addItem(path, QVariant::fromValue<quint64>(child->getID()));
        fillChannels(child, path);
    }
}

void TempPasswordAddDialog::onPasswordTextEdited(const QString& text)
{
    m_ui->passwordLineEdit->setStyleSheet(text.isEmpty() ? QStringLiteral("background:red") : QString());
    m_ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(!text.isEmpty());
}

void TempPasswordAddDialog::onChannelPasswordTextEdited(const QString& text)
{
    m_ui->channelPasswordLineEdit->setStyleSheet(text.isEmpty() && m_channelHasPassword
                                                     ? QStringLiteral("background:red")
                                                     : QString());
}

void TempPasswordAddDialog::onChannelChanged(int index)
{
    m_channelHasPassword = false;
    QString proposal;
    if (index >= kFirstChannelIndex && m_serverView) {
        const uint64 channelID = m_ui->channelComboBox->itemData(index).toULongLong();
        const TreeItem* item =
            m_serverView->treeModel() ? m_serverView->treeModel()->getChannelItem(channelID) : nullptr;
        m_channelHasPassword = item != nullptr && item->isPassword();
        proposal = ChannelPasswordCache::forServer(m_scHandlerID)->password(channelID);
    }
    m_ui->channelPasswordLineEdit->setEnabled(index >= kFirstChannelIndex);
    m_ui->channelPasswordLineEdit->setText(proposal);
    onChannelPasswordTextEdited(proposal);
}

void TempPasswordAddDialog::accept()
{
    if (m_channelHasPassword && m_serverView) {
        const uint64 channelID = m_ui->channelComboBox->currentData().toULongLong();
        const QString code = m_serverView->errorCallbackList()->add(
            [this](const ECBData& data) { onVerifyChannelPasswordResult(data); }, true, this);
        const unsigned int error = vmxclient_verifyChannelPassword(
            m_scHandlerID, channelID, utf8(m_ui->channelPasswordLineEdit->text()).constData(), utf8(code).constData());
        if (error == ERROR_ok) return;
        adminlog::warning(QStringLiteral("Failed to verify channel password"));
    }
    addPassword();
}

void TempPasswordAddDialog::onVerifyChannelPasswordResult(const ECBData& data)
{
    data.errorMessage.clear();
    if (data.error == ERROR_ok) {
        addPassword();
        return;
    }
    onChannelPasswordTextEdited(QString());
    QToolTip::showText(m_ui->channelPasswordLineEdit->mapToGlobal(QPoint(0, 0)), tr("Wrong channel password"),
                       m_ui->channelPasswordLineEdit);
}

void TempPasswordAddDialog::addPassword()
{
    const QString password = m_ui->passwordLineEdit->text();
    const QString description = m_ui->descriptionLineEdit->text();
    const uint64 channelID = m_ui->channelComboBox->currentData().toULongLong();
    const QString channelPassword = m_ui->channelPasswordLineEdit->text();
    const int lifetime = lifetimeSeconds(m_ui->durationSpinBox->value(), m_ui->durationUnitComboBox->currentIndex());
    if (password.isEmpty()) {
        onPasswordTextEdited(password);
        return;
    }
    if (!m_serverView) return;
    ServerView* view = m_serverView;
    // The view owns the answer: the list refresh must happen after this
    // dialog is gone.
    const QString code =
        view->errorCallbackList()->add([view](const ECBData& data) { view->onTempPasswordAnswer(data); }, true, view);
    const unsigned int error = vmxclient_requestServerTemporaryPasswordAdd(
        m_scHandlerID, utf8(password).constData(), utf8(description).constData(), uint64(lifetime), channelID,
        utf8(channelPassword).constData(), utf8(code).constData());
    if (error != ERROR_ok) adminlog::error(QStringLiteral("Error adding temporary server password: %1").arg(error));
    QGuiApplication::clipboard()->setText(password, QClipboard::Clipboard);
    QDialog::accept();
}
