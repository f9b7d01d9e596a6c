#pragma once
// The permission editor's per-connection manager. Absent: no permission is
// known, no group listed.

#include <QLineEdit>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <functional>

class QWidget;

#include <vmxclient/vmxclient_types.h>

#include "foundation/groupsortkey.h"

// A server group or channel group as the server lists it.
struct SvGroup {
    uint64 id = 0;
    int type = 0;
    int sortID = 0;
    QString name;
    bool permanent = false;  // saved in the server database
    int neededMemberAddPower = 0;
    int neededMemberRemovePower = 0;
    quint32 iconID = 0;
    int nameMode = 0;  // 1 prefix tag, 2 suffix tag
    int neededModifyPower = 0;
};

// Orders groups as the server's group lists show them
// (foundation/groupsortkey.h).
inline void sortGroups(QList<SvGroup>& groups)
{
    std::stable_sort(groups.begin(), groups.end(), [](const SvGroup& a, const SvGroup& b) {
        return groupSortsBefore(a.sortID, a.id, b.sortID, b.id);
    });
}

class SvPermissionsManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void requestPermissions() {}
    // The own client's value of the permission; 0 and *known false when
    // the value is not known.
    virtual int getNeededPermission(const QString& /*name*/, bool* known = nullptr) const {
        if (known != nullptr) *known = false;
        return 0;
    }
    virtual bool permissionIDByName(const QString& /*name*/, unsigned int* /*id*/) const { return false; }
    virtual QString getPermissionName(unsigned int id) const {
        return QStringLiteral("Invalid permission: 0x%1").arg(id, 0, 16);
    }
    virtual QString getChannelGroupName(uint64 id) const { return QStringLiteral("Unknown (%1)").arg(id); }
    virtual QString getServerGroupName(uint64 id) const { return QStringLiteral("Unknown (%1)").arg(id); }
    // True once the server has sent the own needed permissions.
    virtual bool hasNeededPermissions() const { return false; }
    // Every group of the server, by id; none while the lists are unknown.
    virtual QList<SvGroup> getServerGroups() const { return {}; }
    virtual QList<SvGroup> getChannelGroups() const { return {}; }
    // False when the group is not known.
    virtual bool findServerGroup(uint64 /*id*/, SvGroup* /*out*/) const { return false; }
    virtual bool findChannelGroup(uint64 /*id*/, SvGroup* /*out*/) const { return false; }
    virtual uint64 defaultServerGroup() const { return 0; }
    // The server's default channel group; 0 while not known.
    virtual uint64 defaultChannelGroup() const { return 0; }

    // The server tab hands on every library event about permissions and
    // groups here before the plug-ins see it; absent, nothing is kept.
    virtual void onServerGroupList(uint64 /*id*/, const QString& /*name*/, int /*type*/, int /*iconID*/,
                                   int /*saveDB*/, int /*sortID*/, int /*nameMode*/, int /*neededModifyPower*/,
                                   int /*neededMemberAddPower*/, int /*neededMemberRemovePower*/) {}
    virtual void onServerGroupListFinished() {}
    virtual void onChannelGroupList(uint64 /*id*/, const QString& /*name*/, int /*type*/, int /*iconID*/,
                                    int /*saveDB*/, int /*sortID*/, int /*nameMode*/, int /*neededModifyPower*/,
                                    int /*neededMemberAddPower*/, int /*neededMemberRemovePower*/) {}
    virtual void onChannelGroupListFinished() {}
    virtual void onServerGroupPermList(uint64 /*id*/, unsigned int /*permissionID*/, int /*value*/,
                                       int /*negated*/, int /*skip*/) {}
    virtual void onServerGroupPermListFinished(uint64 /*id*/) {}
    virtual void onChannelGroupPermList(uint64 /*id*/, unsigned int /*permissionID*/, int /*value*/,
                                        int /*negated*/, int /*skip*/) {}
    virtual void onChannelGroupPermListFinished(uint64 /*id*/) {}
    virtual void onChannelPermList(uint64 /*id*/, unsigned int /*permissionID*/, int /*value*/, int /*negated*/,
                                   int /*skip*/) {}
    virtual void onChannelPermListFinished(uint64 /*id*/) {}
    virtual void onClientPermList(uint64 /*clientDatabaseID*/, unsigned int /*permissionID*/, int /*value*/,
                                  int /*negated*/, int /*skip*/) {}
    virtual void onClientPermListFinished(uint64 /*clientDatabaseID*/) {}
    virtual void onChannelClientPermList(uint64 /*channelID*/, uint64 /*clientDatabaseID*/,
                                         unsigned int /*permissionID*/, int /*value*/, int /*negated*/,
                                         int /*skip*/) {}
    virtual void onChannelClientPermListFinished(uint64 /*channelID*/, uint64 /*clientDatabaseID*/) {}
    virtual void onServerGroupClientList(uint64 /*groupID*/, uint64 /*clientDatabaseID*/,
                                         const QString& /*nickname*/, const QString& /*uid*/) {}
    virtual void onClientNeededPermission(unsigned int /*permissionID*/, int /*value*/) {}
    virtual void onClientDBIDfromUID(const QString& /*uid*/, uint64 /*clientDatabaseID*/) {}
    virtual void onPermissionList(unsigned int /*permissionID*/, const QString& /*name*/) {}
    virtual void onPermissionListGroupEndID(unsigned int /*id*/) {}
    virtual void onPermissionListFinished() {}

signals:
    void permissionsReceived();
    // The connection's server group list, or channel group list, arrived
    // whole (again).
    void serverGroupListFinished();
    void channelGroupListFinished();
    void defaultServerGroupChanged(uint64 id);
    void defaultChannelGroupChanged(uint64 id);
    // One permission of a channel's own list (channel, permission id, value,
    // negated, skip), then the end of that channel's list.
    void channelPermListReceived(uint64 channelID, unsigned int permissionID, int value, int negated, int skip);
    void channelPermListReceivedFinished(uint64 channelID);
};

// A client picker of the permission editor: its widget (a child of the
// parent it was made for) and how to hand it a client (database ID and a
// text, an identifier or a name). It reports the client chosen, also one
// handed to it, through the callback it was made with.
struct SvClientPicker {
    QWidget* widget = nullptr;
    std::function<void(uint64 clientDatabaseID, const QString& text)> setClient;
};

class SvPermissions {
public:
    virtual ~SvPermissions() = default;
    virtual SvPermissionsManager* makeManager(uint64 /*scHandlerID*/, QObject* parent) {
        return new SvPermissionsManager(parent);
    }
    // The readable name of a permission; absent: "" (the text is left out).
    virtual QString translatePermission(const QString& /*name*/) const { return {}; }
    virtual void setAdvancedPermissions(bool /*on*/) {}
    virtual bool advancedPermissions() const { return false; }
    // The permission overview window of a client in a channel, shown,
    // raised and activated; null when absent.
    virtual QObject* permissionOverviewDialog(QWidget* /*view*/, uint64 /*clientDatabaseID*/, anyID /*clientID*/,
                                              uint64 /*channelID*/) { return nullptr; }
    // One entry of an overview listing, for a window made above.
    virtual void addPermissionOverviewEntry(QObject* /*window*/, int /*overviewType*/, uint64 /*overviewID1*/,
                                            uint64 /*overviewID2*/, unsigned int /*permissionID*/, int /*value*/,
                                            int /*negated*/, int /*skip*/) {}
    // The end of an overview listing, for a window made above, before the
    // view forgets it.
    virtual void permissionOverviewFinished(QObject* /*window*/) {}
    // Absent: a read-only field showing the text it is handed, which
    // reports that client at once.
    virtual SvClientPicker makeClientPicker(QWidget* /*view*/, QWidget* parent,
                                            std::function<void(uint64)> clientChanged)
    {
        auto* field = new QLineEdit(parent);
        field->setReadOnly(true);
        SvClientPicker picker;
        picker.widget = field;
        QPointer<QLineEdit> guard(field);
        picker.setClient = [guard, clientChanged](uint64 clientDatabaseID, const QString& text) {
            if (guard.isNull()) return;
            guard->setText(text);
            if (clientChanged) clientChanged(clientDatabaseID);
        };
        return picker;
    }
    // The permissions window of the connection on a page (1 client,
    // 2 channel, 4 channel client) for a client database id, identity and
    // channel.
    virtual void showPermissionsWidget(uint64 /*scHandlerID*/, int /*page*/, uint64 /*clientDatabaseID*/,
                                       const QString& /*uid*/, uint64 /*channelID*/) {}
};
