/*
 * Edits a disconnect message and a table of presets, and writes both back only in apply. The table
 * shows the source model through a sorting proxy, so a row number from the view must be mapped
 * before it is used on the model, and the other way round. The delegate strips line feeds from
 * combo box and line edit input. Model signals mark the page changed, and restore clears that mark
 * once it has loaded the stored values.
 */
#include "messagessetup.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QToolTip>

#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "statusmodel.h"

namespace {
const QString kTable = QStringLiteral("Messages");
const QString kDisconnectKey = QStringLiteral("Disconnect");

// Nothing takes the place of a removed line feed, so the two lines "be" and "back" become
// "beback".
QString withoutLineFeeds(QString text) {
    text.remove(QLatin1Char('\n'));
    return text;
}
}  // namespace

QWidget* MessageTableItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const {
    // Column 0 takes one of two fixed kinds, so it gets a list; the base class picks the editor
    // for the other columns.
    if (index.column() == 0) {
        auto* combo = new QComboBox(parent);
        combo->addItem(MessagesSetup::tr("Away"));
        combo->addItem(MessagesSetup::tr("Ban"));
        return combo;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Column 1 is limited to 30 characters and the columns after it to 80; an editor that is no
    // line edit gets no limit.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setMaxLength(index.column() == 1 ? MessagesSetup::kMaxPresetName : MessagesSetup::kMaxPresetMessage);
    return editor;
}

void MessageTableItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (index.column() == 0) {
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            const int item = combo->findText(index.data(Qt::DisplayRole).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
            // A stored text that matches neither entry leaves the combo on its first one.
            if (item >= 0) combo->setCurrentIndex(item);
        }
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void MessageTableItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                            const QModelIndex& index) const {
    if (index.column() == 0) {
        auto* combo = qobject_cast<QComboBox*>(editor);
        // An unchanged choice is not written, so just closing the editor doesn't mark the page
        // changed.
        if (!combo || combo->currentText() == index.data(Qt::DisplayRole).toString()) return;
        model->setData(index, withoutLineFeeds(combo->currentText()), Qt::EditRole);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, withoutLineFeeds(line->text()), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

MessagesSetup::MessagesSetup(QWidget* parent)
    : AbstractOptionsPage(tr("Messages"), IconManager::getIcon(QStringLiteral("32x32_away.png")), parent) {
    setObjectName(QStringLiteral("MessagesSetup"));
    setupUi(this);
    setDescription(tr("Personalize Messages"));
    disconnectMsgLineEdit->setMaxLength(kMaxDisconnectMessage);
    addButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_add.png")));
    deleteButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_delete.png")));

    m_model = new StatusModel(this);
    connect(m_model, &StatusModel::invalidNameEntered, this, &MessagesSetup::onInvalidNameEntered);
    m_proxy = new MessageTableProxyModel(this);
    m_proxy->setDynamicSortFilter(true);
    m_proxy->setSourceModel(m_model);
    messageTable->setModel(m_proxy);
    messageTable->setItemDelegate(new MessageTableItemDelegate(this));
    messageTable->setSortingEnabled(true);
    messageTable->sortByColumn(0, Qt::AscendingOrder);

    deleteButton->setShortcut(QKeySequence::Delete);
    addButton->setShortcut(QKeySequence::New);

    // Connected before restore, which may set these off while loading; restore resets the changed
    // mark after the loading.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &MessagesSetup::onDataChanged);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &MessagesSetup::onRowsInserted);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &MessagesSetup::onRowsRemoved);
    restore();
}

MessagesSetup::~MessagesSetup() = default;

void MessagesSetup::updateDeleteButton() {
    deleteButton->setEnabled(m_model->rowCount() > 0);
}

void MessagesSetup::restore() {
    m_model->loadPresets();
    const QString stored = SettingsDatabase::instance()->getValue(kTable, kDisconnectKey, tr("leaving")).toString();
    // Cut first, cleaned second: a stored text of 100 characters with two line feeds in its first
    // 80 shows as 78.
    disconnectMsgLineEdit->setText(withoutLineFeeds(stored.left(kMaxDisconnectMessage)));
    setChanged(false);
    updateDeleteButton();
    messageTable->resizeColumnToContents(1);
}

void MessagesSetup::apply() {
    m_model->savePresets();
    SettingsDatabase::instance()->setValue(kTable, kDisconnectKey, withoutLineFeeds(disconnectMsgLineEdit->text()));
    setChanged(false);
}

void MessagesSetup::on_addButton_clicked() {
    const QModelIndex added = m_model->addPreset(QString(), QString(), 0, -1, 0);
    // The proxy sorts, so the new row can stand anywhere in the view; selection and editor need
    // the proxy's index.
    const QModelIndex shown = m_proxy->mapFromSource(added);
    messageTable->selectRow(shown.row());
    messageTable->setFocus();
    messageTable->setCurrentIndex(shown);
    messageTable->edit(shown);
}

void MessagesSetup::on_deleteButton_clicked() {
    const QModelIndex source = m_proxy->mapToSource(messageTable->currentIndex());
    // Without a current row the mapped index is invalid and nothing is removed.
    if (source.isValid()) m_model->removeRows(source.row(), 1);
}

void MessagesSetup::onDataChanged(const QModelIndex&, const QModelIndex&) {
    setChanged(true);
}

void MessagesSetup::onRowsInserted(const QModelIndex&, int, int) {
    setChanged(true);
    updateDeleteButton();
}

void MessagesSetup::onRowsRemoved(const QModelIndex&, int, int) {
    setChanged(true);
    updateDeleteButton();
}

// textEdited fires on user edits only, so the setText in restore doesn't mark the page.
void MessagesSetup::on_disconnectMsgLineEdit_textEdited(const QString&) {
    setChanged(true);
}

void MessagesSetup::onInvalidNameEntered(const QModelIndex& index) {
    if (!index.isValid()) return;
    // The view's row is kept, not the model's, since the tooltip is placed by the view. A second
    // bad name within 100 ms replaces it.
    m_pendingTooltipRow = m_proxy->mapFromSource(index).row();
    QTimer::singleShot(kInvalidNameTooltipDelayMs, this, &MessagesSetup::onShowInvalidNameTooltip);
}

void MessagesSetup::onShowInvalidNameTooltip() {
    // Two timers may be running; the first to fire shows the hint and resets the row to -1, so the
    // second does nothing.
    if (m_pendingTooltipRow < 0) return;
    // The row's top may be 0 for the first row: a valid place, not "none".
    const QPoint at = messageTable->viewport()->mapToGlobal(QPoint(0, messageTable->rowViewportPosition(m_pendingTooltipRow)));
    const QString text = tr("The preset name already exists");
    QToolTip::showText(at, text, this);
    m_pendingTooltipRow = -1;
}
