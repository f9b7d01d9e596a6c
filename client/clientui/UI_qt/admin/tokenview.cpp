#include "tokenview.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QShortcut>
#include <QShowEvent>
#include <QStandardItemModel>

#include <vmxclient/vmxclient.h>

#include "adminlog.h"
#include "bridge/errorcallbacklist.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "invitationdialog.h"
#include "serverview/seams/svpermissions.h"
#include "serverview/serverview.h"
#include "tree/treeitem.h"
#include "ui_tokenadd.h"
#include "ui_tokenview.h"

QHash<uint64, TokenView*> TokenView::m_dialogs;
QHash<uint64, TokenAdd*> TokenAdd::m_dialogs;
std::function<qint64()> TokenAdd::now = [] { return QDateTime::currentSecsSinceEpoch(); };

namespace {

constexpr int kServerGroupKey = 0;
constexpr int kChannelGroupKey = 1;
constexpr int kRegularGroup = 1;

QByteArray utf8(const QString& text) { return text.toUtf8(); }

const char* const kNoListRightText =
    QT_TRANSLATE_NOOP("TokenView", "You have insufficient client permissions to view the privilege key list.");

}  // namespace

// ---------------------------------------------------------------- TokenView

TokenView::TokenView(ServerView* view, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(new Ui::TokenView),
      m_serverView(view),
      m_scHandlerID(view->getServerConnectionHandlerID())
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_token.png")));
    m_ui->tokenAddButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_add.png")));
    m_ui->tokenTreeView->header()->setSectionsMovable(false);

    connect(view, &ServerView::tokenList, this, &TokenView::onTokenList);
    connect(view, &ServerView::tokenListFinished, this, &TokenView::onTokenListFinished);
    connect(m_ui->tokenAddButton, &QPushButton::clicked, this, &TokenView::onAddToken);
    connect(m_ui->tokenReloadButton, &QPushButton::clicked, this, &TokenView::onReloadList);
    connect(m_ui->tokenRemoveButton, &QPushButton::clicked, this, &TokenView::onDelToken);

    m_model = new QStandardItemModel(0, ColumnCount, this);
    const QStringList headers{tr("Privilege Key"), tr("Type"),    tr("Group"),
                              tr("Channel"),       tr("Created"), tr("Description")};
    for (int column = 0; column < ColumnCount; ++column)
        m_model->setHeaderData(column, Qt::Horizontal, headers.at(column), Qt::EditRole);
    m_ui->tokenTreeView->setModel(m_model);
    m_ui->tokenTreeView->setEmptyText(tr(kNoListRightText));

    auto* shortcut = new QShortcut(QKeySequence::Delete, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &TokenView::onDelToken);
    connect(m_ui->tokenTreeView, &QWidget::customContextMenuRequested, this,
            &TokenView::onCustomContextMenuRequested);
    connect(view, &ServerView::connectionLost, this, &QWidget::close);
    connect(view, &QObject::destroyed, this, &QObject::deleteLater);
    connect(view, &ServerView::clientNeededPermissionsChanged, this, &TokenView::onCheckPermissions);

    onReloadList();
    onCheckPermissions();
    m_dialogs.insert(m_scHandlerID, this);
    int w = 0, h = 0;
    if (restoreGlobalSize(objectName(), w, h)) resize(w, h);
}

TokenView::~TokenView()
{
    saveGlobalSize(objectName(), width(), height());
    if (m_dialogs.value(m_scHandlerID) == this) m_dialogs.remove(m_scHandlerID);
    delete m_ui;
}

void TokenView::showTokenView(ServerView* view, QWidget* parent)
{
    if (view == nullptr) return;
    getTokenView(view, parent)->show();
}

TokenView* TokenView::getTokenView(ServerView* view, QWidget* parent)
{
    if (view == nullptr) return nullptr;
    if (TokenView* open = m_dialogs.value(view->getServerConnectionHandlerID())) return open;
    return new TokenView(view, parent);
}

void TokenView::collectChannels(const TreeItem* item, const QString& prefix, QList<QPair<uint64, QString>>& out)
{
    if (item == nullptr) return;
    for (const TreeItem* child : item->children()) {
        if (child == nullptr || child->getType() != Channel) continue;
        const QString path = prefix.isEmpty() ? child->getName() : prefix + QLatin1Char('/') + child->getName();
        out.append({child->getID(), path});
        if (child->getChildCount() > 0) collectChannels(child, path, out);
    }
}

void TokenView::refreshChannels()
{
    m_channels.clear();
    if (m_serverView) collectChannels(m_serverView->getServerItem(), QString(), m_channels);
}

QString TokenView::createdText(uint64 created)
{
    const QDateTime time = QDateTime::fromSecsSinceEpoch(qint64(quint32(created)));
    return QLocale().toString(time, QLocale::ShortFormat);
}

bool TokenView::granted(const char* right) const
{
    const SvPermissionsManager* manager = m_serverView ? m_serverView->permissionsManager() : nullptr;
    return manager != nullptr && manager->getNeededPermission(QString::fromLatin1(right)) != 0;
}

void TokenView::removeAllRows()
{
    m_model->removeRows(0, m_model->rowCount());
}

// The event is not passed on: the window keeps the place it has instead of
// being centred over its parent.
void TokenView::showEvent(QShowEvent* /*event*/)
{
    if (m_shownOnce) return;
    m_shownOnce = true;
    onReloadList();
}

void TokenView::onReloadList()
{
    if (m_listPending) return;
    m_channels.clear();
    if (!m_serverView || m_serverView->getConnectStatus() != STATUS_CONNECTION_ESTABLISHED) return;
    refreshChannels();
    requestTokenList();
}

void TokenView::requestTokenList()
{
    if (m_listPending || !m_serverView) return;
    m_listPending = true;
    if (m_serverView->permissionsManager() != nullptr && granted("b_virtualserver_token_list")) removeAllRows();
    m_received = 0;
    m_droppedWarned = false;
    const QString code =
        m_serverView->errorCallbackList()->add([this](const ECBData& data) { onTokenListResult(data); }, false, this);
    const unsigned int error = vmxclient_requestPrivilegeKeyList(m_scHandlerID, utf8(code).constData());
    if (error != ERROR_ok) {
        adminlog::info(QStringLiteral("Failed to request Privilege Key list"));
        // No answer will come: a later Reload must be able to ask again.
        m_listPending = false;
    }
}

void TokenView::onTokenListResult(const ECBData& data)
{
    m_listPending = false;
    if (data.error == ERROR_database_empty_result_set || data.error == ERROR_insufficient_client_permissions)
        data.errorMessage.clear();
}

void TokenView::onTokenList(const QString& key, int type, uint64 id1, uint64 id2, uint64 created,
                            const QString& description)
{
    if (++m_received > kMaxEntries) {
        if (!m_droppedWarned)
            adminlog::warning(QStringLiteral("Privilege key list longer than %1 entries, the rest is dropped")
                                  .arg(kMaxEntries));
        m_droppedWarned = true;
        return;
    }
    auto* keyItem = new QStandardItem(key);
    keyItem->setData(key, KeyRole);
    keyItem->setData(type, TypeRole);
    keyItem->setData(QVariant::fromValue<quint64>(id1), Id1Role);
    keyItem->setData(QVariant::fromValue<quint64>(id2), Id2Role);
    keyItem->setData(QVariant::fromValue<quint64>(created), CreatedRole);
    keyItem->setData(description, DescriptionRole);

    QString typeText, groupText, channelText;
    const SvPermissionsManager* manager = m_serverView ? m_serverView->permissionsManager() : nullptr;
    if (type == kServerGroupKey || type == kChannelGroupKey) {
        typeText = type == kServerGroupKey ? QStringLiteral("server") : QStringLiteral("channel");
        if (manager == nullptr)
            groupText = tr("Invalid");
        else
            groupText = type == kServerGroupKey ? manager->getServerGroupName(id1) : manager->getChannelGroupName(id1);
    }
    if (type == kChannelGroupKey) {
        for (const auto& channel : m_channels)
            if (channel.first == id2) channelText = channel.second;
        if (channelText.isEmpty()) channelText = tr("unknown");
    }
    QList<QStandardItem*> row{keyItem,
                              new QStandardItem(typeText),
                              new QStandardItem(groupText),
                              new QStandardItem(channelText),
                              new QStandardItem(createdText(created)),
                              new QStandardItem(description)};
    for (QStandardItem* item : row) item->setEditable(false);
    m_model->appendRow(row);
}

void TokenView::onTokenListFinished()
{
    for (int column = 0; column < ColumnCount; ++column) m_ui->tokenTreeView->resizeColumnToContents(column);
    m_listPending = false;
}

void TokenView::onTokenCreated(const QString& key, int type, uint64 id1, uint64 id2, uint64 created,
                               const QString& description)
{
    onTokenList(key, type, id1, id2, created, description);
    onTokenListFinished();
}

void TokenView::onCheckPermissions()
{
    if (!m_serverView || m_serverView->permissionsManager() == nullptr) return;
    m_ui->tokenAddButton->setEnabled(granted("b_virtualserver_token_add"));
    m_ui->tokenRemoveButton->setEnabled(granted("b_virtualserver_token_delete"));
    const bool canList = granted("b_virtualserver_token_list");
    if (canList != m_canList) {
        m_canList = canList;
        if (canList) {
            m_ui->tokenTreeView->setEmptyText(QString());
        } else {
            removeAllRows();
            m_ui->tokenTreeView->setEmptyText(tr(kNoListRightText));
        }
        requestTokenList();
    }
    m_ui->tokenReloadButton->setEnabled(m_canList);
}

void TokenView::onAddToken()
{
    TokenAdd::showTokenAdd(m_serverView, this, false);
}

void TokenView::onDelToken()
{
    if (!m_serverView) return;
    QList<QPersistentModelIndex> rows;
    QItemSelectionModel* selection = m_ui->tokenTreeView->selectionModel();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        if (selection->isSelected(index)) rows.append(QPersistentModelIndex(index));
    }
    for (const QPersistentModelIndex& index : rows) {
        if (!index.isValid()) continue;
        const QString key = index.data(KeyRole).toString();
        // The row goes when the server has deleted the key: a refused delete
        // must not hide a key that still works.
        const QString code = m_serverView->errorCallbackList()->add(
            [this, key](const ECBData& data) { onTokenDeleteResult(data, key); }, true, this);
        const unsigned int error =
            vmxclient_requestPrivilegeKeyDelete(m_scHandlerID, utf8(key).constData(), utf8(code).constData());
        if (error != ERROR_ok) adminlog::info(QStringLiteral("Failed to delete Privilege Key: %1").arg(error));
    }
}

void TokenView::onTokenDeleteResult(const ECBData& data, const QString& key)
{
    if (data.error != ERROR_ok) return;  // the server tab reports it; the row stays
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->index(row, 0).data(KeyRole).toString() == key) {
            m_model->removeRow(row);
            return;
        }
}

void TokenView::onCustomContextMenuRequested(const QPoint& pos)
{
    if (!m_ui->tokenTreeView->indexAt(pos).isValid()) return;
    if (m_contextMenu == nullptr) {
        m_contextMenu = new QMenu(this);
        m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_add.png")), tr("Create"), this,
                                 &TokenView::onAddToken);
        m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_delete.png")), tr("Remove"), this,
                                 &TokenView::onDelToken);
        m_contextMenu->addSeparator();
        m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_check_update.png")), tr("Reload"), this,
                                 &TokenView::onReloadList);
        m_contextMenu->addSeparator();
        m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_copy.png")),
                                 tr("Copy Privilege Key to clipboard"), this, &TokenView::onCopyToken);
        m_contextMenu->addAction(IconManager::getIcon(QStringLiteral("16x16_player_chat.png")),
                                 tr("Use Privilege Key as invitation"), this, &TokenView::onCopyInvitationToken);
    }
    m_contextMenu->popup(m_ui->tokenTreeView->viewport()->mapToGlobal(pos));
}

void TokenView::onCopyToken()
{
    const QModelIndex current = m_ui->tokenTreeView->currentIndex();
    if (!current.isValid()) return;
    QGuiApplication::clipboard()->setText(current.siblingAtColumn(0).data(KeyRole).toString(), QClipboard::Clipboard);
}

void TokenView::onCopyInvitationToken()
{
    const QModelIndex current = m_ui->tokenTreeView->currentIndex();
    if (!current.isValid() || !m_serverView) return;
    InvitationDialog::showInvitationDialog(m_serverView, current.siblingAtColumn(0).data(KeyRole).toString(),
                                           QString(), false);
}

// ---------------------------------------------------------------- TokenAdd

TokenAdd::TokenAdd(ServerView* view, QWidget* parent, bool invitationMode)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_ui(new Ui::TokenAdd),
      m_serverView(view),
      m_scHandlerID(view->getServerConnectionHandlerID()),
      m_invitationMode(invitationMode)
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    m_tokenView = TokenView::getTokenView(view, parent);
    m_ui->tokenCreateButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_add.png")));
    m_ui->tokenCopyButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_copy.png")));
    m_ui->tokenCopyButton->setEnabled(false);

    connect(view, &ServerView::tokenAdd, this, &TokenAdd::onTokenAdd);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    connect(m_ui->tokenCreateButton, &QPushButton::clicked, this, &TokenAdd::onCreateToken);
    connect(m_ui->tokenCopyButton, &QToolButton::clicked, this, &TokenAdd::onCopyToken);
    connect(m_ui->tokenLineEdit, &QLineEdit::textChanged, this, &TokenAdd::onTokenTextChanged);
    // A lost connection leaves the dialog open (the user may read the key it
    // made); it holds the view and the key window through guarded pointers.
    // Without the view it is of no use and goes.
    connect(view, &QObject::destroyed, this, &QObject::deleteLater);

    onTokenTypeChanged(0);
    connect(m_ui->comboBoxType, qOverload<int>(&QComboBox::currentIndexChanged), this, &TokenAdd::onTokenTypeChanged);
    connect(m_ui->comboBoxId1, qOverload<int>(&QComboBox::currentIndexChanged), this, &TokenAdd::onTokenOtherChanged);
    connect(m_ui->comboBoxId2, qOverload<int>(&QComboBox::currentIndexChanged), this, &TokenAdd::onTokenOtherChanged);
    if (m_tokenView) connect(this, &TokenAdd::tokenCreated, m_tokenView.data(), &TokenView::onTokenCreated);
    m_dialogs.insert(m_scHandlerID, this);
}

TokenAdd::~TokenAdd()
{
    if (m_dialogs.value(m_scHandlerID) == this) m_dialogs.remove(m_scHandlerID);
    delete m_ui;
}

TokenAdd* TokenAdd::showTokenAdd(ServerView* view, QWidget* parent, bool invitationMode)
{
    if (view == nullptr) return nullptr;
    TokenAdd* dialog = m_dialogs.value(view->getServerConnectionHandlerID());
    if (dialog == nullptr) dialog = new TokenAdd(view, parent, invitationMode);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void TokenAdd::setGroup(bool serverGroup, uint64 groupID)
{
    m_ui->comboBoxType->setCurrentIndex(serverGroup ? 0 : 1);
    for (int i = 0; i < m_ui->comboBoxId1->count(); ++i)
        if (m_ui->comboBoxId1->itemData(i).toULongLong() == groupID) {
            m_ui->comboBoxId1->setCurrentIndex(i);
            return;
        }
}

QString TokenAdd::getToken() const
{
    return m_ui->tokenLineEdit->text();
}

void TokenAdd::onTokenTypeChanged(int index)
{
    const SvPermissionsManager* manager = m_serverView ? m_serverView->permissionsManager() : nullptr;
    if (manager == nullptr) return;
    const bool channel = index != 0;
    m_ui->comboBoxId1->clear();
    m_ui->comboBoxId2->setEnabled(channel);
    m_ui->id2Label->setEnabled(channel);
    if (!channel) m_ui->comboBoxId2->clear();
    QList<SvGroup> groups;
    for (const SvGroup& group : channel ? manager->getChannelGroups() : manager->getServerGroups())
        if (group.type == kRegularGroup) groups.append(group);
    sortGroups(groups);
    const uint64 defaultGroup = channel ? manager->defaultChannelGroup() : manager->defaultServerGroup();
    int current = -1;
    for (const SvGroup& group : groups) {
        if (group.id == defaultGroup) current = m_ui->comboBoxId1->count();
        m_ui->comboBoxId1->addItem(group.name, QVariant::fromValue<quint64>(group.id));
    }
    m_ui->comboBoxId1->setCurrentIndex(current);
    if (channel) {
        m_ui->comboBoxId2->clear();
        QList<QPair<uint64, QString>> channels;
        if (m_tokenView) {
            m_tokenView->refreshChannels();
            channels = m_tokenView->channels();
        } else {
            TokenView::collectChannels(m_serverView->getServerItem(), QString(), channels);
        }
        for (const auto& c : channels) m_ui->comboBoxId2->addItem(c.second, QVariant::fromValue<quint64>(c.first));
    }
    onTokenOtherChanged(0);
}

void TokenAdd::onTokenOtherChanged(int)
{
    if (!m_invitationMode) return;
    const QString groupText = m_ui->comboBoxId1->currentText();
    const QString typeText = m_ui->comboBoxType->currentText();
    const QString channelText = m_ui->comboBoxId2->isVisible() ? m_ui->comboBoxId2->currentText() : QString();
    QString result;
    if (!groupText.isEmpty()) result = tr("Invitation: %1 [%2]").arg(groupText, typeText);
    if (!channelText.isEmpty()) result = tr("Invitation: %1 [%2] %3").arg(groupText, typeText, channelText);
    m_ui->tokenDescriptionLineEdit->setText(result);
}

void TokenAdd::onTokenTextChanged(const QString& text)
{
    m_ui->tokenCopyButton->setEnabled(!text.isEmpty());
}

void TokenAdd::onCreateToken()
{
    if (!m_serverView) return;
    Request request;
    request.type = m_ui->comboBoxType->currentIndex();
    request.id1 = m_ui->comboBoxId1->currentIndex() >= 0 ? m_ui->comboBoxId1->currentData().toULongLong() : 0;
    if (request.type != 0 && m_ui->comboBoxId2->currentIndex() >= 0)
        request.id2 = m_ui->comboBoxId2->currentData().toULongLong();
    request.description = m_ui->tokenDescriptionLineEdit->text();
    request.returnCode = m_serverView->errorCallbackList()->add(
        [this](const ECBData& data) { onTokenAddResult(data); }, true, this);
    const unsigned int error =
        vmxclient_requestPrivilegeKeyAdd(m_scHandlerID, request.type, request.id1, request.id2,
                                         utf8(request.description).constData(), utf8(request.returnCode).constData());
    if (error != ERROR_ok) {
        adminlog::info(QStringLiteral("Failed to add Privilege Key: %1").arg(error));
        return;
    }
    m_requests.append(request);
}

void TokenAdd::onTokenAdd(const QString& key)
{
    // The server tells the new key before it answers the request: it
    // belongs to the oldest of this dialog's requests still waiting for one,
    // and is listed with what that request asked for. The controls may have
    // changed since Create was pressed; a row built from them would name a
    // group or channel the key does not grant. A key nobody here asked for
    // is not listed.
    for (Request& request : m_requests) {
        if (request.keyReceived) continue;
        request.keyReceived = true;
        m_ui->tokenLineEdit->setText(key);
        emit tokenCreated(key, request.type, request.id1, request.id2, uint64(now()), request.description);
        return;
    }
}

void TokenAdd::onTokenAddResult(const ECBData& data)
{
    for (int i = 0; i < m_requests.size(); ++i)
        if (m_requests.at(i).returnCode == data.returnCode) {
            m_requests.removeAt(i);
            break;
        }
    if (data.error != ERROR_ok) return;
    data.errorMessage.clear();
    if (m_invitationMode) accept();
}

void TokenAdd::onCopyToken()
{
    const QString key = m_ui->tokenLineEdit->text();
    if (m_invitationMode) accept();
    if (!key.isEmpty()) QGuiApplication::clipboard()->setText(key, QClipboard::Clipboard);
}
