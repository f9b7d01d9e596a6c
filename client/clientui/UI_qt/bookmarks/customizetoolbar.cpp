/*
 * Keeps the main toolbar's layout as a stored list of ids, builds the toolbar from it and lets the
 * user edit it in a window. collectActions merges the ids offered by the main window and the
 * server view; loadSelection gives the chosen ones in order. In the window each id sits in the
 * available or the selected model, except the separator, which stays available. Every edit changes
 * the models, then calls saveSelection, then rebuildToolbar. That order matters, because
 * populateToolbar reads the setting and not the models.
 */
#include "customizetoolbar.h"
#include "ui_customizetoolbar.h"

#include <QPointer>
#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "customizetoolbartreeproxymodel.h"
#include "customizetreeview.h"
#include "widgets/dialogprompts.h"
#include "foundation/uilog.h"
#include "shell/mainwindow.h"
#include "shell/seams/connectionhooks.h"
#include "shell/seams/mainwindowseams.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/esclineedit.h"
#include "widgets/improvedshortcut.h"

namespace {
const QString kGroup = QStringLiteral("CustomizedToolbar");
const QString kKey = QStringLiteral("Selected");
constexpr quint32 kKindSeparator = 0;
constexpr quint32 kKindToolButton = 1;
constexpr quint32 kKindAction = 3;

// A function-local static, so the source can be set before this file's globals are initialised. It
// starts out empty, which collectActions checks for.
CustomizeToolbar::ServerViewTableSource& serverViewTableSource() {
    static CustomizeToolbar::ServerViewTableSource source;
    return source;
}
}  // namespace

// The category number is the index into the names, so their order must not change: 3 gives
// "Permissions". Numbers from 10 up give an empty string. The macro only marks the texts; they are
// translated at each call, in the language then in use.
QString CustomizeToolbar::categoryName(quint32 id) {
    static const char* const names[] = {
        QT_TRANSLATE_NOOP("CustomizeToolbar", "Separator"),   QT_TRANSLATE_NOOP("CustomizeToolbar", "Connection"),
        QT_TRANSLATE_NOOP("CustomizeToolbar", "Dialogs"),     QT_TRANSLATE_NOOP("CustomizeToolbar", "Permissions"),
        QT_TRANSLATE_NOOP("CustomizeToolbar", "Recording"),   QT_TRANSLATE_NOOP("CustomizeToolbar", "Status"),
        QT_TRANSLATE_NOOP("CustomizeToolbar", "Channel"),     QT_TRANSLATE_NOOP("CustomizeToolbar", "Client"),
        QT_TRANSLATE_NOOP("CustomizeToolbar", "Server"),      QT_TRANSLATE_NOOP("CustomizeToolbar", "Misc")};
    const quint32 category = categoryOf(id);
    if (category >= std::size(names)) return {};
    return QCoreApplication::translate("CustomizeToolbar", names[category]);
}

// The ids are written in decimal because the readers parse base 10: 0x1050006 becomes "17104902".
// A 0 is a separator and may appear more than once.
QStringList CustomizeToolbar::defaultSelection() {
    static const quint32 ids[] = {0x1050006, 0x3050009, 0x3050008, 0x105000a, 0, 0x3050004, 0, 0x3020007, 0x3090054};
    QStringList list;
    for (quint32 id : ids) list << QString::number(id);
    return list;
}

// The setting has three forms: missing or empty means the default layout, "-1" a toolbar emptied
// on purpose, and anything else one decimal id per line. The "-1" is returned as it is, so callers
// have to deal with it.
QStringList CustomizeToolbar::loadSelection() {
    const QString stored = SettingsDatabase::instance()->getValue(kGroup, kKey, QString()).toString();
    const QStringList list = stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return list.isEmpty() ? defaultSelection() : list;
}

// An id present in both tables is passed to uilog::assertion; the insert then replaces the main
// window's object with the server view's.
CustomizeToolbar::ActionTable CustomizeToolbar::collectActions(const ActionTable& mainWindowTable,
                                                               const ActionTable& serverViewTable) {
    ActionTable table = mainWindowTable;
    for (auto it = serverViewTable.constBegin(); it != serverViewTable.constEnd(); ++it) {
        if (table.contains(it.key())) uilog::assertion(QStringLiteral("!actionList.contains(it.key())"));
        table.insert(it.key(), it.value());
    }
    // A separator needs no object of its own; the id stays usable even when
    // no registrar put one in.
    if (!table.contains(0)) table.insert(0, nullptr);
    return table;
}

// Adds the entries in stored order. Text that is no number, ids not in the table and objects of
// the wrong type are skipped without disturbing the rest. The result is true for "-1" as well,
// where the toolbar is meant to stay empty.
bool CustomizeToolbar::populateToolbar(const ActionTable& table, QToolBar* toolBar) {
    const QStringList list = loadSelection();
    if (!list.isEmpty() && list.first() == QLatin1String("-1")) return true;
    for (const QString& entry : list) {
        bool ok = false;
        const quint32 id = entry.toUInt(&ok, 10);
        if (!ok) continue;
        const auto it = table.constFind(id);
        if (it == table.constEnd()) continue;
        switch (kindOf(id)) {
        case kKindSeparator:
            toolBar->addSeparator();
            break;
        case kKindToolButton:
            // addWidget hands ownership of the button to the toolbar, while addAction below leaves
            // the action with its owner. The casts also turn a null object into a skipped entry.
            if (auto* button = qobject_cast<QToolButton*>(it.value())) toolBar->addWidget(button);
            break;
        case kKindAction:
            if (auto* action = qobject_cast<QAction*>(it.value())) toolBar->addAction(action);
            break;
        default:
            break;
        }
    }
    return !list.isEmpty();
}

void CustomizeToolbar::setServerViewTableSource(ServerViewTableSource source) {
    serverViewTableSource() = std::move(source);
}

// Either half may be missing: a window of another type gives no main window actions, and an unset
// source gives no server view actions. The separator is there in any case.
CustomizeToolbar::ActionTable CustomizeToolbar::collectActions(QWidget* window) {
    auto* mainWindow = qobject_cast<MainWindow*>(window);
    const ActionTable tabTable = serverViewTableSource() ? serverViewTableSource()(window) : ActionTable();
    return collectActions(mainWindow ? mainWindow->toolbarActions() : ActionTable(), tabTable);
}

void CustomizeToolbar::installInto(MainWindowSeams& seams) {
    // Answers false, with the toolbar untouched, when either widget is not of the expected type.
    seams.placeStoredToolBarLayout = [](QWidget* window, QWidget* toolBarWidget) {
        auto* toolBar = qobject_cast<QToolBar*>(toolBarWidget);
        if (qobject_cast<MainWindow*>(window) == nullptr || toolBar == nullptr) return false;
        return populateToolbar(collectActions(window), toolBar);
    };
    connectionhooks::customizeToolbar() = [](QWidget* window) {
        if (auto* mainWindow = qobject_cast<MainWindow*>(window)) showCustomizeToolbar(mainWindow);
    };
}

// ---- the window

CustomizeToolbar* CustomizeToolbar::m_instance = nullptr;

void CustomizeToolbar::showCustomizeToolbar(MainWindow* mainWindow) {
    // The result of new is not kept because the constructor sets m_instance itself. There is no
    // parent; the window deletes itself on closing and its destructor clears the pointer, so the
    // next call builds a new one.
    if (m_instance == nullptr) new CustomizeToolbar(mainWindow, nullptr);
    m_instance->show();
    m_instance->raise();
    m_instance->activateWindow();
}

CustomizeToolbar::CustomizeToolbar(MainWindow* mainWindow, QWidget* parent)
    : ImprovedWidget(parent), m_mainWindow(mainWindow), m_ui(std::make_unique<Ui::CustomizeToolbar>()) {
    if (mainWindow == nullptr) uilog::assertion(QStringLiteral("mainWindow"));
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->filterLineEdit->setType(EscLineEdit::SearchField);
    // The form can only order the button box itself, which takes no focus;
    // Tab goes from the down arrow to its Close button.
    QWidget::setTabOrder(m_ui->toolButtonPullDown, m_ui->buttonBox->button(QDialogButtonBox::Close));

    m_availableModel = new QStandardItemModel(this);
    m_selectedModel = new QStandardItemModel(this);
    m_proxy = new CustomizeToolbarTreeProxyModel(this);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setFilterKeyColumn(0);
    // The view shows the proxy, not the model, so indexes from this view must go through
    // mapToSource before they are used on m_availableModel.
    m_proxy->setSourceModel(m_availableModel);
    m_ui->availableActionsTreeView->setModel(m_proxy);
    m_ui->availableActionsTreeView->sortByColumn(0, Qt::DescendingOrder);
    m_ui->selectedActionsTreeView->setModel(m_selectedModel);
    // Needs both models and the proxy in place, and expands the view it fills.
    fillModels();

    QStyle* style = mainWindow ? mainWindow->style() : this->style();
    m_ui->toolButtonActionLeftToRight->setIcon(style->standardIcon(QStyle::SP_ArrowRight));
    m_ui->toolButtonActionRightToLeft->setIcon(style->standardIcon(QStyle::SP_ArrowLeft));
    m_ui->toolButtonPushUp->setIcon(style->standardIcon(QStyle::SP_ArrowUp));
    m_ui->toolButtonPullDown->setIcon(style->standardIcon(QStyle::SP_ArrowDown));
    connect(m_ui->toolButtonActionLeftToRight, &QToolButton::clicked, this, &CustomizeToolbar::onLeftToRightAction);
    connect(m_ui->availableActionsTreeView, &QTreeView::doubleClicked, this, &CustomizeToolbar::onLeftToRightAction);
    connect(m_ui->toolButtonActionRightToLeft, &QToolButton::clicked, this, &CustomizeToolbar::onRightToLeftAction);
    connect(m_ui->selectedActionsTreeView, &QTreeView::doubleClicked, this, &CustomizeToolbar::onRightToLeftAction);
    connect(m_ui->selectedActionsTreeView, &CustomizeTreeView::itemDropped, this, &CustomizeToolbar::onItemDropped);
    connect(m_ui->selectedActionsTreeView, &CustomizeTreeView::itemSelected, this, &CustomizeToolbar::onItemSelected);
    connect(m_ui->toolButtonPushUp, &QToolButton::clicked, this, &CustomizeToolbar::onPushItemUp);
    connect(m_ui->toolButtonPullDown, &QToolButton::clicked, this, &CustomizeToolbar::onPushItemDown);
    connect(m_ui->pushButtonReset, &QPushButton::clicked, this, &CustomizeToolbar::onResetToDefault);
    connect(m_ui->filterLineEdit, &EscLineEdit::doSearch, this, &CustomizeToolbar::onFiltering);

    restoreGeometry();
    if (m_instance != nullptr) uilog::assertion(QStringLiteral("!m_instance"));
    m_instance = this;
    // Escape goes through onDelayedClose, which may clear the filter instead of closing.
    new ImprovedShortcut(QKeySequence(QStringLiteral("ESCAPE")), this, SLOT(onDelayedClose()));
}

CustomizeToolbar::~CustomizeToolbar() {
    // The models are children of this window and are deleted only after this body, so their rows
    // can still be read. The toolbar is not rebuilt here, as each edit has already done so.
    saveSelection(false);
    if (m_instance == nullptr) uilog::assertion(QStringLiteral("m_instance"));
    m_instance = nullptr;
    emit closed(false);
}

// Makes an entry without a parent; the caller passes it on by appending it to a model or a
// category. An object that is neither a button nor an action would give an entry without text, so
// fillModels filters those out first.
QStandardItem* CustomizeToolbar::entryFor(quint32 id, QObject* object) const {
    auto* item = new QStandardItem;
    if (kindOf(id) == 0) {
        item->setText(tr("Separator"));
        QStyle* style = m_mainWindow ? m_mainWindow->style() : this->style();
        item->setIcon(style->standardIcon(QStyle::SP_ToolBarVerticalExtensionButton));
    } else if (auto* button = qobject_cast<QToolButton*>(object)) {
        const QAction* action = button->defaultAction();
        // Removes the shortcut marker, so "&Connect" is listed as "Connect".
        item->setText((action ? action->text() : button->text()).remove(QLatin1Char('&')));
        item->setIcon(button->icon());
    } else if (auto* action = qobject_cast<QAction*>(object)) {
        item->setText(action->text().remove(QLatin1Char('&')));
        item->setIcon(action->icon());
    }
    // The id travels with the entry and its clones; saveSelection rebuilds the stored list from
    // it.
    item->setData(id, IdRole);
    // Without the drop flag an entry cannot take another as its child, so a dragged one lands
    // between rows. It cannot be edited either.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
    return item;
}

// Finds the category by its translated name or appends a new one. The CategoryRole mark keeps
// onLeftToRightAction from moving a heading. The caller has to set CategoryNumberRole, which the
// sorting uses.
QStandardItem* CustomizeToolbar::categoryItem(const QString& category) {
    if (category.isEmpty()) uilog::assertion(QStringLiteral("!category.isEmpty()"));
    for (int row = 0; row < m_availableModel->rowCount(); ++row) {
        QStandardItem* item = m_availableModel->item(row);
        if (item->text() == category) return item;
    }
    auto* item = new QStandardItem(category);
    item->setEditable(false);
    item->setData(true, CategoryRole);
    m_availableModel->appendRow(item);
    return item;
}

// Works in two passes over a local table: the stored ids go to the selected list, and what is left
// goes under its category. Only the available model is cleared here, so the selected one must
// already be empty, as it is in the constructor and after a reset.
void CustomizeToolbar::fillModels() {
    m_availableModel->clear();
    const QStringList list = loadSelection();
    ActionTable table = collectActions(m_mainWindow.data());
    for (const QString& entry : list) {
        if (entry == QLatin1String("-1")) continue;
        bool ok = false;
        const quint32 id = entry.toUInt(&ok, 10);
        if (!ok || !table.contains(id)) continue;
        QObject* object = table.value(id);
        const quint32 kind = kindOf(id);
        if (kind == 0 || (kind == 1 && qobject_cast<QToolButton*>(object)) ||
            (kind == 3 && qobject_cast<QAction*>(object)))
            m_selectedModel->appendRow(entryFor(id, object));
        // Taking the id out keeps it from being offered again and drops a repeated one: of A, 0, A
        // the second A is no longer found. The separator stays in, so it can be used any number of
        // times.
        if (kind != 0) table.remove(id);
    }
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        const quint32 id = it.key();
        const quint32 kind = kindOf(id);
        if (!(kind == 0 || (kind == 1 && qobject_cast<QToolButton*>(it.value())) ||
              (kind == 3 && qobject_cast<QAction*>(it.value()))))
            continue;
        QStandardItem* category = categoryItem(categoryName(id));
        category->setData(categoryOf(id), CategoryNumberRole);
        category->appendRow(entryFor(id, it.value()));
    }
    // Categories are ordered by number, not by translated name. The role stays set for the later
    // sort in onRightToLeftAction.
    m_availableModel->setSortRole(CategoryNumberRole);
    m_availableModel->sort(0, Qt::AscendingOrder);
    m_ui->availableActionsTreeView->expandAll();
}

// An empty list has two meanings. After the user removed everything it is stored as "-1", so the
// toolbar stays empty; with reset the key is removed, so loadSelection gives the defaults again.
// Two rows with the ids 17104902 and 0 are stored as these numbers on two lines.
void CustomizeToolbar::saveSelection(bool reset) {
    QStringList ids;
    for (int row = 0; row < m_selectedModel->rowCount(); ++row)
        ids << QString::number(m_selectedModel->item(row)->data(IdRole).toUInt());
    if (!reset && ids.isEmpty()) ids << QStringLiteral("-1");
    SettingsDatabase* db = SettingsDatabase::instance();
    if (ids.isEmpty())
        db->remove(kGroup, kKey);
    else
        db->setValue(kGroup, kKey, ids.join(QLatin1Char('\n')));
}

void CustomizeToolbar::rebuildToolbar() {
    // The main window may be gone before this one, which has no parent; then only the setting is
    // kept.
    if (m_mainWindow) m_mainWindow->createToolBars();
}

void CustomizeToolbar::onLeftToRightAction() {
    const QModelIndex index = m_proxy->mapToSource(m_ui->availableActionsTreeView->currentIndex());
    if (!index.isValid() || index.data(CategoryRole).toBool()) return;
    QStandardItem* item = m_availableModel->itemFromIndex(index);
    // The clone goes in before the original is removed, since removeRow deletes the item. For the
    // same reason the id is read first.
    m_selectedModel->appendRow(item->clone());
    const quint32 id = item->data(IdRole).toUInt();
    // A separator stays on offer for the next use.
    if (id != 0) m_availableModel->removeRow(index.row(), index.parent());
    saveSelection(false);
    rebuildToolbar();
}

void CustomizeToolbar::onRightToLeftAction() {
    const QModelIndex current = m_ui->selectedActionsTreeView->currentIndex();
    if (current.isValid()) {
        QStandardItem* item = m_selectedModel->item(current.row());
        const quint32 id = item->data(IdRole).toUInt();
        QStandardItem* category = categoryItem(categoryName(id));
        // A separator was never taken out of the available list, so putting it back would double
        // it.
        if (id != 0) {
            // The category may be new: fillModels makes none when all its actions were selected.
            // Without the number it would not sort into its place.
            category->setData(categoryOf(id), CategoryNumberRole);
            category->appendRow(item->clone());
        }
        m_selectedModel->removeRow(current.row());
        saveSelection(false);
        rebuildToolbar();
    }
    m_availableModel->sort(0, Qt::AscendingOrder);
    m_ui->availableActionsTreeView->expandAll();
}

// Moves the current row by one step and does nothing at either end. The target also holds after
// the row is taken out: moving A down in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
void CustomizeToolbar::moveSelected(int delta) {
    const QModelIndex current = m_ui->selectedActionsTreeView->currentIndex();
    if (!current.isValid()) return;
    const int row = current.row();
    const int target = row + delta;
    if (target < 0 || target >= m_selectedModel->rowCount()) return;
    const QList<QStandardItem*> taken = m_selectedModel->takeRow(row);
    m_selectedModel->insertRow(target, taken);
    // The selection follows the moved entry, so repeated clicks keep moving the same one.
    m_ui->selectedActionsTreeView->selectionModel()->clearSelection();
    m_ui->selectedActionsTreeView->setCurrentIndex(m_selectedModel->index(target, 0));
    saveSelection(false);
    rebuildToolbar();
}

void CustomizeToolbar::onPushItemUp() {
    moveSelected(-1);
}

void CustomizeToolbar::onPushItemDown() {
    moveSelected(1);
}

// Turns off the arrow that would lead out of the list: of three rows, row 0 cannot go up and row 2
// cannot go down. A single row can do neither, nor can an empty list, which has no valid current
// index.
void CustomizeToolbar::onItemSelected() {
    if (m_selectedModel->rowCount() == 1) {
        m_ui->toolButtonPushUp->setEnabled(false);
        m_ui->toolButtonPullDown->setEnabled(false);
        return;
    }
    const QModelIndex current = m_ui->selectedActionsTreeView->currentIndex();
    m_ui->toolButtonPullDown->setEnabled(current.isValid() && current.row() < m_selectedModel->rowCount() - 1);
    m_ui->toolButtonPushUp->setEnabled(current.isValid() && current.row() > 0);
}

// saveSelection reads the rows as they are, so the model must already hold the new order when this
// runs.
void CustomizeToolbar::onItemDropped() {
    saveSelection(false);
    rebuildToolbar();
}

void CustomizeToolbar::onResetToDefault() {
    QPointer<CustomizeToolbar> self(this);
    const auto answer = DialogPrompts::current().question(this, tr("Please Confirm"),
                                                          tr("Do you really want to reset the toolbar?"),
                                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The window may go while the question runs (the quit closing it).
    if (self.isNull() || answer != QMessageBox::Yes) return;
    m_availableModel->clear();
    // Has to be empty before saveSelection(true), which removes the key only when there are no
    // rows. fillModels then reads the defaults and the toolbar is built from them.
    m_selectedModel->clear();
    saveSelection(true);
    fillModels();
    rebuildToolbar();
}

void CustomizeToolbar::onFiltering(const QString& text) {
    // The text is matched literally, so characters such as "(" or "*" have no special meaning.
    // Categories that come back into view start collapsed, hence the expanding.
    m_proxy->setFilterFixedString(text);
    m_ui->availableActionsTreeView->expandAll();
}

// With a filter typed in, the first Escape only clears it and the second closes the window. The
// comparisons keep a hint text shown in the field from counting as a filter.
void CustomizeToolbar::onDelayedClose() {
    const QString text = m_ui->filterLineEdit->text();
    if (!text.isEmpty() && text != m_ui->filterLineEdit->placeholder() && text != tr("Search...")) {
        m_ui->filterLineEdit->clear();
        m_ui->filterLineEdit->clearFocus();
        m_proxy->setFilterFixedString(QString());
        m_ui->availableActionsTreeView->expandAll();
        return;
    }
    close();
}
