/*
 * Shows the main window's map of subscribe modes as a two-column table and writes edits back to
 * it. The table is a copy: fillModel rebuilds it from the map on opening, on reload and after a
 * removal, and the unique identifier kept in column 0 leads from a row back to its map entry. An
 * edit goes from the delegate's combo box into the model, then by editFinished to onEditFinished,
 * which stores the mode and has the server's live views apply it. A removal also deletes the
 * server's cached subscription files.
 */
#include "subscriptionsdialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QShortcut>
#include <QStandardItemModel>

#include "foundation/configlocation.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "serverview/serverview.h"
#include "shell/mainwindow.h"
#include "shell/seams/serverviewmanager.h"

namespace {
// Set only in showDialog and cleared by the destructor. As the dialog deletes itself on close, the
// next showDialog builds a fresh one.
SubscriptionsDialog* g_instance = nullptr;

// 0 gives "All", any other value "Current". The texts are translated in the delegate's context,
// the same as the combo box entries, because setEditorData and onEditFinished match rows by this
// text.
QString modeText(int mode) {
    return mode != 0 ? SubscriptionsItemDelegate::tr("Current") : SubscriptionsItemDelegate::tr("All");
}

// The connected (or connecting) views of one server.
QList<ServerViewBase*> liveViewsOf(MainWindow* window, const QString& uniqueIdentifier) {
    QList<ServerViewBase*> out;
    ServerViewManager* tabs = window ? window->serverViewManager() : nullptr;
    if (!tabs) return out;
    for (ServerViewBase* view : tabs->serverViews())
        if (view->getConnectStatus() != ServerViewBase::Disconnected &&
            view->getServerUniqueIdentifier() == uniqueIdentifier)
            out.append(view);
    return out;
}

}  // namespace

// Only the mode column gets the combo box; other columns fall back to the standard editor.
QWidget* SubscriptionsItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const {
    if (index.column() != 1) return QStyledItemDelegate::createEditor(parent, option, index);
    auto* combo = new QComboBox(parent);
    combo->addItem(tr("All"));
    combo->addItem(tr("Current"));
    return combo;
}

void SubscriptionsItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (index.column() != 1 || !combo) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    // The row holds translated text, not the mode number, so the entry is found by exact text.
    // With no match the combo box keeps its first entry, "All".
    const int item = combo->findText(index.data(Qt::DisplayRole).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (item >= 0) combo->setCurrentIndex(item);
}

void SubscriptionsItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                             const QModelIndex& index) const {
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (index.column() != 1 || !combo) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // The model must hold the new text before the signal goes out, as onEditFinished reads the
    // mode from the row and not from the signal.
    model->setData(index, combo->currentText(), Qt::EditRole);
    // This override is const while a signal is a non-const member function, hence the cast.
    emit const_cast<SubscriptionsItemDelegate*>(this)->editFinished(index.row());
}

QString SubscriptionsDialog::uniqueIdentifierToolTip(const QString& uniqueIdentifier) {
    // A tool tip that looks like markup is laid out as rich text, and its
    // <img> would be read from the path it names: escaped inside an
    // explicit rich-text wrapper it shows exactly as the server sent it.
    return QStringLiteral("<qt>") + closeDirectionOverrides(uniqueIdentifier).toHtmlEscaped() +
           QStringLiteral("</qt>");
}

// Used for the first fill and for later renames, so that a row looks the same either way. The
// result is for display; the map keeps the name as it was.
QString SubscriptionsDialog::shownName(const QString& name) {
    return markTextDirection(closeDirectionOverrides(name));
}

void SubscriptionsDialog::showDialog(QWidget* parent, MainWindow* mainWindow) {
    // With a dialog already open both arguments are ignored and that dialog is brought to the
    // front.
    if (!g_instance) g_instance = new SubscriptionsDialog(parent, mainWindow);
    g_instance->show();
    g_instance->raise();
    g_instance->activateWindow();
}

SubscriptionsDialog* SubscriptionsDialog::instance() {
    return g_instance;
}

SubscriptionsDialog::SubscriptionsDialog(QWidget* parent, MainWindow* mainWindow)
    : QDialog(parent, Qt::WindowSystemMenuHint),
      m_mainWindow(mainWindow),
      m_model(new QStandardItemModel(this)),
      m_delegate(new SubscriptionsItemDelegate(this)) {
    // setupUi also connects on_reloadButton_clicked by its name; renaming the button or the slot
    // would silently cut that connection.
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    editButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_edit.png")));
    removeButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_delete.png")));
    serversTreeView->setModel(m_model);
    serversTreeView->setItemDelegate(m_delegate);
    m_removeAction = new QAction(IconManager::getIcon(QStringLiteral("16x16_delete.png")), tr("Remove"), this);

    connect(editButton, &QToolButton::clicked, this, &SubscriptionsDialog::onEdit);
    connect(removeButton, &QToolButton::clicked, this, &SubscriptionsDialog::onRemove);
    connect(m_removeAction, &QAction::triggered, this, &SubscriptionsDialog::onRemove);
    auto* deleteShortcut = new QShortcut(QKeySequence::Delete, this);
    deleteShortcut->setContext(Qt::WindowShortcut);
    connect(deleteShortcut, &QShortcut::activated, this, &SubscriptionsDialog::onRemove);
    connect(m_delegate, &SubscriptionsItemDelegate::editFinished, this, &SubscriptionsDialog::onEditFinished);
    connect(serversTreeView, &QWidget::customContextMenuRequested, this,
            &SubscriptionsDialog::onContextMenuRequested);
    if (m_mainWindow)
        connect(m_mainWindow, &MainWindow::serverNameChanged, this, &SubscriptionsDialog::onServerNameChanged);
    // The first fill takes the same path as the button. Without a main window the table stays
    // empty.
    on_reloadButton_clicked();
}

SubscriptionsDialog::~SubscriptionsDialog() {
    if (g_instance == this) g_instance = nullptr;
}

void SubscriptionsDialog::fillModel(QStandardItemModel* model, const QHash<QString, QPair<QString, int>>& modes) {
    // clear() drops the header labels along with the rows, so they are set again on each fill.
    model->clear();
    model->setHorizontalHeaderLabels({tr("Server"), tr("Subscribe Mode")});
    // A hash has no fixed order, so the rows may come in any order. An entry with name "Home" and
    // mode 1 becomes the row "Home", "Current".
    for (auto it = modes.cbegin(); it != modes.cend(); ++it) {
        auto* server = new QStandardItem(shownName(it.value().first));
        server->setEditable(false);
        // Names may repeat or change, so the identifier is what ties the row to its server.
        server->setData(it.key(), kUniqueIdentifierRole);
        server->setToolTip(uniqueIdentifierToolTip(it.key()));
        auto* mode = new QStandardItem(modeText(it.value().second));
        model->appendRow({server, mode});
    }
}

void SubscriptionsDialog::on_reloadButton_clicked() {
    fillModel(m_model, m_mainWindow ? m_mainWindow->subscribeModes() : QHash<QString, QPair<QString, int>>());
    // The refill resets the header, so the width is set after it and not just once in the
    // constructor.
    serversTreeView->setColumnWidth(0, width() / 2);
}

void SubscriptionsDialog::onEditFinished(int row) {
    if (!m_mainWindow) return;
    QStandardItem* server = m_model->item(row, 0);
    QStandardItem* modeItem = m_model->item(row, 1);
    if (!server || !modeItem) return;
    const QString uid = server->data(kUniqueIdentifierRole).toString();
    // This is a local copy of the map, so the entry found in it stays valid while the main
    // window's own map is changed below.
    const QHash<QString, QPair<QString, int>> modes = m_mainWindow->subscribeModes();
    const auto entry = modes.constFind(uid);
    // The server may have left the map since the table was filled; an edit does not bring it back.
    if (entry == modes.cend()) return;
    const int mode = modeItem->text() == SubscriptionsItemDelegate::tr("All") ? 0 : 1;
    // The name comes from the map entry, as the row's text has been through shownName. The mode is
    // stored before the views are told, since applySubscribeMode is not given one.
    m_mainWindow->storeSubscribeMode(uid, entry->first, mode);
    for (ServerViewBase* view : liveViewsOf(m_mainWindow, uid))
        if (view->getSubscribeMode() != mode) view->applySubscribeMode();
}

void SubscriptionsDialog::onEdit() {
    QModelIndex index = serversTreeView->currentIndex();
    if (!index.isValid()) return;
    // Column 0 is not editable, so with the server name current the edit moves to the mode beside
    // it.
    if (index.column() != 1) index = index.siblingAtColumn(1);
    serversTreeView->edit(index);
}

void SubscriptionsDialog::onContextMenuRequested(const QPoint& pos) {
    if (!serversTreeView->indexAt(pos).isValid()) return;
    QMenu menu;
    // The action belongs to the dialog; the menu only borrows it and does not delete it when it
    // goes out of scope.
    menu.addAction(m_removeAction);
    menu.exec(QCursor::pos());
}

void SubscriptionsDialog::removeSubscriptionFiles(const QString& uniqueIdentifier) {
    // fileNameToBase64 leaves no "/" and no "..": the folder stays inside cache/.
    const QDir folder(ConfigLocation::configPath() + QStringLiteral("cache/") + fileNameToBase64(uniqueIdentifier));
    if (!folder.exists()) return;
    // Hidden and system files are asked for explicitly, since a listing leaves them out by
    // default. The folder and files of other names stay.
    const QFileInfoList files =
        folder.entryInfoList({QStringLiteral("subscribed.dat"), QStringLiteral("subscribed_*")},
                             QDir::Files | QDir::Hidden | QDir::System);
    // Files that cannot be removed are left as they are.
    for (const QFileInfo& file : files) QFile::remove(file.filePath());
}

void SubscriptionsDialog::onRemove() {
    if (m_model->rowCount() == 0) return;
    if (m_mainWindow) {
        QStringList uids;
        const QModelIndexList rows = serversTreeView->selectionModel()->selectedRows(0);
        // The selection may list rows in the order they were picked. Walking the table outside and
        // the selection inside gives table order: rows picked as 2, 0 are handled as 0, 2. The
        // identifiers are copied out before anything is changed.
        for (int row = 0; row < m_model->rowCount(); ++row)
            for (const QModelIndex& selected : rows)
                if (selected.row() == row) uids.append(m_model->item(row, 0)->data(kUniqueIdentifierRole).toString());
        for (const QString& uid : uids) {
            removeSubscriptionFiles(uid);
            for (ServerViewBase* view : liveViewsOf(m_mainWindow, uid)) {
                // Mode 0 has no unsubscribe step. The mode is read again for the next test, after
                // the request.
                if (view->getSubscribeMode() != 0)
                    if (auto* serverView = qobject_cast<ServerView*>(view)) serverView->onUnsubscribeAllChannelRequest(false);
                if (view->getSubscribeMode() != m_mainWindow->defaultSubscribeMode()) view->applySubscribeMode();
            }
            m_mainWindow->removeSubscribeMode(uid);
        }
    }
    // Rebuilding from the map drops the removed rows; with nothing selected this is a plain
    // reload.
    on_reloadButton_clicked();
}

void SubscriptionsDialog::onServerNameChanged(uint64 serverConnectionHandlerID, const QString& name) {
    if (!m_mainWindow || !m_mainWindow->serverViewManager()) return;
    ServerViewBase* view = m_mainWindow->serverViewManager()->getServerView(serverConnectionHandlerID);
    if (!view) return;
    const QString uid = view->getServerUniqueIdentifier();
    // A row without an identifier would read as an empty string, so an empty one must not be
    // compared.
    if (uid.isEmpty()) return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* server = m_model->item(row, 0);
        // Only the shown text changes here; the map is not touched.
        if (server && server->data(kUniqueIdentifierRole).toString() == uid) server->setText(shownName(name));
    }
}
