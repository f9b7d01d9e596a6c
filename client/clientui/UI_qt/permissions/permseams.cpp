/*
 * Default implementations of the permission tabs' hooks, each forwarding to a concrete list view,
 * window or prompt. Callers reach them through current(), which dereferences one process-wide
 * shared pointer that install() can swap for another implementation. The interface passes plain
 * QObject and QListView pointers, so the methods that need a concrete class cast back to it at run
 * time.
 */
#include "permseams.h"

#include <QMessageBox>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include "admin/dragdroplistwidget.h"
#include "admin/invitationdialog.h"
#include "admin/tokenview.h"
#include "bookmarks/areyousuredialog.h"
#include "serverview/serverview.h"
#include "widgets/dialogprompts.h"

namespace {

// The administration dialogs' drag list of clients: drops and drags of
// client records, a context menu, the empty-list text.
class DragClientsList : public PermClientsList {
public:
    // The view belongs to its Qt parent and this wrapper never deletes it, so the wrapper must not
    // be used once the parent is destroyed.
    explicit DragClientsList(QWidget* parent) : m_view(new PermClientsDragDropListView(parent)) {}
    QListView* view() const override { return m_view; }
    QStandardItemModel* model() const override { return m_view->sourceModel(); }
    QSortFilterProxyModel* proxy() const override { return m_view->proxyModel(); }
    void setInfoText(const QString& text) override { m_view->setInfoText(text); }
    QString infoText() const override { return m_view->infoText(); }
    bool containsUniqueID(const QString& uid) const override { return m_view->containsUniqueID(uid); }
    void selectItem(QStandardItem* item) override { m_view->selectItem(item); }
    void removeItem(QStandardItem* item) override { m_view->removeItem(item); }

private:
    PermClientsDragDropListView* m_view;
};

// Created on first use, so current() has an object even when nothing was installed; returned by
// reference so that install() can replace the pointer itself.
std::shared_ptr<PermSeams>& installed() {
    static std::shared_ptr<PermSeams> seams = std::make_shared<PermSeams>();
    return seams;
}

}  // namespace

std::unique_ptr<PermClientsList> PermSeams::makeClientsList(QWidget* parent) {
    return std::make_unique<DragClientsList>(parent);
}

QListView* PermSeams::makeGroupsList(QWidget* parent) {
    return new PermGroupsListView(parent);
}

void PermSeams::setGroupsClientsList(QListView* groups, PermClientsList* clients) {
    auto* groupsView = qobject_cast<PermGroupsListView*>(groups);
    // A null list, or one whose view is of another class, arrives at the group list as null
    // instead of skipping the call.
    auto* clientsView = clients != nullptr ? qobject_cast<PermClientsDragDropListView*>(clients->view()) : nullptr;
    if (groupsView != nullptr) groupsView->setClientsListView(clientsView);
}

void PermSeams::showPrivilegeKeyForGroup(QObject* serverView, QWidget* parent, bool serverGroup, uint64 groupID) {
    auto* view = qobject_cast<ServerView*>(serverView);
    // qobject_cast gives null both for a null pointer and for an object of another class, so
    // either request ends here without a window.
    if (view == nullptr) return;
    if (TokenAdd* dialog = TokenAdd::showTokenAdd(view, parent, false)) dialog->setGroup(serverGroup, groupID);
}

void PermSeams::showInvitation(QObject* serverView) {
    if (auto* view = qobject_cast<ServerView*>(serverView)) InvitationDialog::showInvitationDialog(view, {}, {}, false);
}

int PermSeams::ask(const QString& title, const QString& text, const QString& key, QWidget* parent,
                   bool rememberAnswer) {
    return AreYouSureDialog::ask(title, text, key, parent, rememberAnswer, false, Qt::PlainText);
}

// True only for an explicit Yes; any other result counts as refusal.
bool PermSeams::confirmOverwrite(QWidget* parent, const QString& text) {
    // Overwriting replaces every permission of the target group: a warning.
    return DialogPrompts::current().ask(parent, QObject::tr("Confirmation"), text, QMessageBox::Yes | QMessageBox::No,
                                        QMessageBox::No, {QMessageBox::Warning, Qt::ApplicationModal}) ==
           QMessageBox::Yes;
}

PermSeams& PermSeams::current() {
    return *installed();
}

// References from current() hold no ownership: the replaced object dies here unless someone else
// shares it, so call current() anew after installing.
void PermSeams::install(std::shared_ptr<PermSeams> seams) {
    installed() = seams ? std::move(seams) : std::make_shared<PermSeams>();
}
