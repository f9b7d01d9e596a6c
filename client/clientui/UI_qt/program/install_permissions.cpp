// The permission editor: every server tab gets its real permission manager,
// the tree and the info frame read the groups from it, and the one
// process-wide advanced-permissions switch answers both the tabs' and the
// main window's seam.
#include "program/install.h"

#include <QPointer>

#include <functional>

#include "permissions/permchunks.h"
#include "permissions/permi18n.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissionswidget.h"
#include "permissions/permoverviewdialog.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svpermissions.h"
#include "serverview/serverview.h"
#include "servertabs/infoframeservices.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"

namespace program {

namespace {

// The permission seam of the server tabs. It keeps no data of its own: answers come from
// PermissionsManager's static functions, PermI18n or the dialog a call opens. One shared object
// can therefore serve all tabs, and the connection handler or view passed in tells them apart.
class Permissions : public SvPermissions {
public:
    SvPermissionsManager* makeManager(uint64 scHandlerID, QObject* parent) override {
        // Nothing here keeps the new manager. Later calls find a connection's manager through
        // PermissionsManager::hasInstance and instance, by the same scHandlerID.
        return new PermissionsManager(scHandlerID, parent);
    }
    QString translatePermission(const QString& name) const override { return PermI18n::translate(name); }
    void setAdvancedPermissions(bool on) override { PermissionsManager::setAdvancedPermissions(on); }
    bool advancedPermissions() const override { return PermissionsManager::advancedPermissions(); }
    QObject* permissionOverviewDialog(QWidget* view, uint64 clientDatabaseID, anyID clientID,
                                      uint64 channelID) override {
        // The dialog goes back to the caller as a plain QObject, or null if getDialog gives none.
        // The caller hands that pointer to the two methods below, which turn it back into a
        // dialog.
        PermOverviewDialog* dialog =
            PermOverviewDialog::getDialog(qobject_cast<ServerView*>(view), clientDatabaseID, clientID, channelID);
        if (dialog == nullptr) return nullptr;
        // Showing a window that is already open does not bring it forward, so it is also raised
        // above the others and given the focus.
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
        return dialog;
    }
    void addPermissionOverviewEntry(QObject* window, int overviewType, uint64 overviewID1, uint64 overviewID2,
                                    unsigned int permissionID, int value, int negated, int skip) override {
        // The cast gives null for a null pointer or an object of another class, and the entry is
        // then dropped. It cannot recognise a deleted object, so the window must still exist when
        // it is passed in.
        if (auto* dialog = qobject_cast<PermOverviewDialog*>(window))
            dialog->onPermissionOverview(overviewType, overviewID1, overviewID2, permissionID, value, negated, skip);
    }
    void permissionOverviewFinished(QObject* window) override {
        if (auto* dialog = qobject_cast<PermOverviewDialog*>(window)) dialog->onPermissionOverviewFinished();
    }
    // The editor's own picker: a unique identifier typed in or a client
    // dropped from the tree, with its nickname and identifier shown.
    SvClientPicker makeClientPicker(QWidget* view, QWidget* parent,
                                    std::function<void(uint64)> clientChanged) override {
        auto* chunk = new PermChunkClient(parent);
        chunk->setServerView(qobject_cast<ServerView*>(view));
        // An empty std::function throws when called, so it is not connected. With the chunk as
        // context object too, the connection ends with the widget.
        if (clientChanged) QObject::connect(chunk, &PermChunkClient::clientChanged, chunk, clientChanged);
        SvClientPicker picker;
        picker.widget = chunk;
        // The setClient closure can outlive the widget, for instance when the parent deletes its
        // children while the caller still holds the picker. The guard then turns null and the call
        // does nothing.
        QPointer<PermChunkClient> guard(chunk);
        picker.setClient = [guard](uint64 clientDatabaseID, const QString& text) {
            if (!guard.isNull()) guard->setClient(clientDatabaseID, text);
        };
        return picker;
    }
    void showPermissionsWidget(uint64 scHandlerID, int page, uint64 clientDatabaseID, const QString& uid,
                               uint64 channelID) override {
        // The view is taken from the connection's manager, so the manager has to exist first;
        // without one no window opens.
        if (!PermissionsManager::hasInstance(scHandlerID)) return;
        auto* view = qobject_cast<ServerView*>(PermissionsManager::instance(scHandlerID)->m_serverView);
        PermissionsWidget::showPermissionsWidget(view, page, clientDatabaseID, uid, channelID);
    }
};

class WindowPermissions : public PermissionsSeam {
public:
    void releaseNames() override { PermI18n::release(); }
    bool advancedPermissions() const override { return PermissionsManager::advancedPermissions(); }
    void setAdvancedPermissions(bool on) override { PermissionsManager::setAdvancedPermissions(on); }
    void showPermissionsWindow(ServerViewBase* view, int tab) override {
        // The tabs' showPermissionsWidget opens the same widget. Here the client database ID and
        // channel ID are 0 and the identifier is empty, so the caller chooses just the view and
        // the page.
        PermissionsWidget::showPermissionsWidget(qobject_cast<ServerView*>(view), tab, 0, QString(), 0);
    }
};

// The return value says whether the group exists, and the copy is optional. Null info gives false
// and leaves the target untouched; valid info with a null target gives true and writes nothing.
bool toInfoGroup(const PermissionGroupInfo* info, InfoGroup* group) {
    if (info == nullptr) return false;
    if (group != nullptr) {
        group->name = info->name;
        group->iconID = info->iconID;
        group->sortID = info->sortID;
    }
    return true;
}

class InfoFramePermissions : public InfoFrameServices {
public:
    bool permissionsPresent() const override { return true; }
    bool hasPermissionsManager(uint64 scHandlerID) const override {
        return PermissionsManager::hasInstance(scHandlerID);
    }
    bool channelGroup(uint64 scHandlerID, uint64 groupID, InfoGroup* group) const override {
        // The result is false both for a connection without a manager and for an unknown group ID.
        // A caller who must tell the two apart asks hasPermissionsManager.
        if (!PermissionsManager::hasInstance(scHandlerID)) return false;
        return toInfoGroup(PermissionsManager::instance(scHandlerID)->getChannelGroup(groupID), group);
    }
    bool serverGroup(uint64 scHandlerID, uint64 groupID, InfoGroup* group) const override {
        if (!PermissionsManager::hasInstance(scHandlerID)) return false;
        return toInfoGroup(PermissionsManager::instance(scHandlerID)->getServerGroup(groupID), group);
    }
};

}  // namespace

void installPermissions() {
    ServerViewSeams::current().permissions = std::make_shared<Permissions>();
    MainWindowSeams::current().permissions = std::make_shared<WindowPermissions>();
    InfoFrameServices::install(std::make_shared<InfoFramePermissions>());
    // The main window's teardown releases the texts; what was built again
    // after it goes before the application's singletons do, after whatever
    // else runs there.
    std::function<void()> earlier = VMXApplication::beforeSingletonsDestroyed();
    // The hook holds a single function, so the earlier one is captured by value and called from
    // the new one. The order of installing does not matter between this and installOptions: either
    // way the cache is cleared first, then any older hook runs, and the texts are released last.
    VMXApplication::setBeforeSingletonsDestroyed([earlier] {
        // With nothing hooked before, this function is empty, and calling it would throw.
        if (earlier) earlier();
        PermI18n::release();
    });
}

}  // namespace program
