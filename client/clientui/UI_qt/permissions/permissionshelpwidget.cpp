/*
 * Explains permissions from a table of its own: the constructor copies every name it has both
 * texts for out of the manager, and later searches and look-ups read that copy, not the manager.
 * Typing refills the result list, making its first row current fires the current-item slot, and
 * that slot fills in the description fields. A pane enters a static table under its connection's
 * handler ID when it is built and leaves it when destroyed, so the next opener finds the existing
 * one.
 */
#include "permissionshelpwidget.h"

#include <QListWidget>
#include <QMenu>

#include "foundation/guardedmodal.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "permi18n.h"
#include "permissionsmanager.h"
#include "permissionsprompts.h"
#include "ui_permissionshelpwidget.h"
#include "widgets/improvedwidget.h"
#include "widgets/windowcloseshortcut.h"

QHash<uint64, PermissionsHelpWidget*> PermissionsHelpWidget::m_instances;

PermissionsHelpWidget* PermissionsHelpWidget::instance(const PermissionsManager* manager)
{
    return manager != nullptr ? m_instances.value(manager->m_scHandlerID, nullptr) : nullptr;
}

PermissionsHelpWidget* PermissionsHelpWidget::showPermissionsHelpWidget(const PermissionsManager* manager,
                                                                      QWidget* opener)
{
    if (manager == nullptr) return nullptr;
    PermissionsHelpWidget* pane = instance(manager);
    if (pane == nullptr) pane = new PermissionsHelpWidget(manager, opener);
    // The pane is one per connection, but every tab's tree opens it. Its
    // choice goes to the tree that asked for it last: bound to the first
    // opener only, "Select this permission" chose the permission in a tree
    // of another tab, out of sight, while the tree in view showed nothing.
    if (opener != nullptr && opener->metaObject()->indexOfSlot("onSelectPermission(QString)") >= 0 &&
        pane->m_selectionReceiver != opener) {
        // The receiver is a QPointer, so it reads null once the former opener is destroyed; Qt has
        // dropped that connection by then.
        if (pane->m_selectionReceiver)
            disconnect(pane, SIGNAL(selectPermission(QString)), pane->m_selectionReceiver,
                       SLOT(onSelectPermission(QString)));
        // The opener is known only as a QWidget, so the connection goes by signature text, which
        // the indexOfSlot test has just confirmed. An opener without the slot leaves the former
        // receiver in place.
        connect(pane, SIGNAL(selectPermission(QString)), opener, SLOT(onSelectPermission(QString)));
        pane->m_selectionReceiver = opener;
    }
    pane->show();
    pane->activateWindow();
    pane->m_ui->searchLineEdit->setFocus(Qt::OtherFocusReason);
    return pane;
}

// The manager is read in the initialiser list and must not be null; showPermissionsHelpWidget
// checks that first. As a child of its first opener the pane is destroyed with it, even after a
// later opener has become the receiver.
PermissionsHelpWidget::PermissionsHelpWidget(const PermissionsManager* manager, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_ui(std::make_unique<Ui::PermissionsHelpWidget>()),
      m_scHandlerID(manager->m_scHandlerID)
{
    // The form connects the on_<object>_<signal> slots by name.
    m_ui->setupUi(this);
    m_ui->searchCloseButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_error.png")));
    // Only permissions this program can explain are searchable: a server's
    // own name without our texts has nothing to find it by.
    for (auto it = manager->m_permissionNames.constBegin(); it != manager->m_permissionNames.constEnd(); ++it) {
        // The table is a snapshot: names the manager learns after this loop are not searchable in
        // this pane.
        const QString shortText = PermI18n::translate(it.value());
        const QString longText = PermI18n::translate(it.value() + QStringLiteral("_long"));
        if (!shortText.isEmpty() && !longText.isEmpty()) m_permissions.insert(it.value(), qMakePair(shortText, longText));
    }
    connect(m_ui->searchLineEdit, &QLineEdit::textChanged, this, &PermissionsHelpWidget::onSearch);
    m_ui->searchResultsListWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ui->searchResultsListWidget, &QWidget::customContextMenuRequested, this,
            &PermissionsHelpWidget::onSearchResultsContextMenu);
    new WindowCloseShortcut(this);
    m_instances.insert(m_scHandlerID, this);
    // Hidden before adjustSize, so the window starts at the compact height that suits an empty
    // search field.
    m_ui->searchResultsWidget->hide();
    adjustSize();
    int x = 0, y = 0;
    if (restoreGlobalSize(objectName(), x, y)) {
        move(x, y);
        ImprovedWidget::ensureOnScreen(this);
    }
}

PermissionsHelpWidget::~PermissionsHelpWidget()
{
    // A newer pane of the same connection may have replaced this entry, and its registration must
    // survive the older pane's end.
    if (m_instances.value(m_scHandlerID) == this) m_instances.remove(m_scHandlerID);
    saveGlobalSize(objectName(), x(), y());
}

QSize PermissionsHelpWidget::sizeHint() const
{
    // adjustSize asks for this hint. With the flag set, a window 500 wide whose layout hints 320 x
    // 260 reports 500 x 260, so the width the user chose stays and only the height follows the
    // content.
    if (m_inAdjust) return QSize(width(), QWidget::sizeHint().height());
    return QWidget::sizeHint();
}

void PermissionsHelpWidget::adjustKeepingWidth()
{
    m_inAdjust = true;
    adjustSize();
    m_inAdjust = false;
}

void PermissionsHelpWidget::showPermissionInfo(const QString& name)
{
    // The name is shown even when the table lacks it, which includes server permissions left out
    // for want of a text.
    m_ui->permNameLineEdit->setText(name);
    const auto it = m_permissions.constFind(name);
    if (it == m_permissions.constEnd()) {
        m_ui->permShortDescLineEdit->setText(tr("Not found"));
        m_ui->permLongDescTextEdit->setPlainText(tr("Not found"));
        return;
    }
    m_ui->permShortDescLineEdit->setText(it.value().first);
    // Our own catalogue's text, which may carry markup.
    m_ui->permLongDescTextEdit->setText(it.value().second);
}

void PermissionsHelpWidget::onSearch()
{
    // Painting is off while the area toggles, the window resizes and the list refills. The
    // function must not return before the last line turns it on again.
    setUpdatesEnabled(false);
    const QString text = m_ui->searchLineEdit->text();
    if (text.isEmpty() && m_ui->searchResultsWidget->isVisible()) {
        m_ui->searchResultsWidget->hide();
        m_ui->topWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        adjustKeepingWidth();
    } else if (!text.isEmpty() && m_ui->searchResultsWidget->isHidden()) {
        m_ui->searchResultsWidget->show();
        // With a fixed height above, extra window height goes to the results.
        m_ui->topWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        adjustKeepingWidth();
    }
    QListWidget* list = m_ui->searchResultsListWidget;
    list->clear();
    // Every string contains the empty one, so clearing the field lists all names again and makes
    // the first current, although the result area is hidden by then.
    for (auto it = m_permissions.constBegin(); it != m_permissions.constEnd(); ++it) {
        if (it.key().contains(text, Qt::CaseInsensitive) || it.value().first.contains(text, Qt::CaseInsensitive) ||
            it.value().second.contains(text, Qt::CaseInsensitive))
            list->addItem(it.key());
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
    else
        PermissionsPrompts::current().beep();
    setUpdatesEnabled(true);
}

void PermissionsHelpWidget::on_searchResultsListWidget_currentItemChanged(QListWidgetItem* current, QListWidgetItem*)
{
    // Without a current item the last description stays on show.
    if (current != nullptr) showPermissionInfo(current->text());
}

void PermissionsHelpWidget::onSearchResultsContextMenu(const QPoint& pos)
{
    QListWidget* list = m_ui->searchResultsListWidget;
    // The menu acts on the current item, not on whatever lies under the pointer.
    if (list->currentItem() == nullptr) return;
    // On the heap, watched: the window may be deleted while the menu runs
    // (a lost connection, a closed tab or the quit closing it), taking the
    // menu along.
    GuardedModal<QMenu> menu(this);
    menu->addAction(tr("Select this permission"), this, &PermissionsHelpWidget::onSelectPermissionContextMenuAction);
    menu->addAction(tr("Copy Permission Name"), this, &PermissionsHelpWidget::onCopyPermissionsName);
    menu.exec(list->viewport()->mapToGlobal(pos));
}

void PermissionsHelpWidget::onSelectPermissionContextMenuAction()
{
    // The item is read again here, as the current row may have changed or vanished while the menu
    // was open.
    if (QListWidgetItem* item = m_ui->searchResultsListWidget->currentItem()) emit selectPermission(item->text());
}

void PermissionsHelpWidget::onCopyPermissionsName()
{
    if (QListWidgetItem* item = m_ui->searchResultsListWidget->currentItem())
        PermissionsPrompts::current().setClipboardText(item->text());
}
