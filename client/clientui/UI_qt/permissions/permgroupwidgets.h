/*
 * Declares a small hierarchy of permission tabs: PermWidget holds what all of them use,
 * PermGroupTab adds the group list and the template page, and the three tabs for single targets
 * derive from PermWidget directly. A choice in a tab's block leads to a list request whose entries
 * fill the tree. An edit in the tree comes back through onPermissionsAdded or onPermissionsRemoved
 * and leaves as a library request. What the own client may view is kept in flags, so they have to
 * be read again before a refresh whenever the needed permissions change. Group changes may be cut
 * into slices, and their answers are gathered in one shared Batch before the tab reacts.
 */
#pragma once
// The five tabs of the permissions window: server groups with their
// members, channel groups, channels, clients and clients in a channel. Each
// pairs a block that picks the target with a permission tree; the group
// tabs may add the template page. The common base (PermWidget) holds the
// request and batch road of a permission change, the spam-protection
// state, the stored splitter and the name/description relay.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include <vmxclient/vmxclient_types.h>

class PermAddClientDialog;
class PermChunkChannels;
class PermChunkClient;
class PermChunkGroups;
class PermClientsList;
class PermissionsManager;
class PermissionsTree;
class PermissionsTree2;
class PermTemplatePage;
class QLabel;
class QLineEdit;
class QSplitter;
class QStackedWidget;
class QToolButton;
class ServerView;
class TreeItem;
struct ECBData;
enum class PermListKind;

class PermWidget : public QWidget {
    Q_OBJECT
public:
    // Servers before this build take at most 16 permissions per request.
    static constexpr quint64 kUnlimitedBatchBuild = 13420;
    // Slice size for such servers: a change of 40 permissions makes slices of 16, 16 and 8, so
    // three requests and three answers for one edit.
    static constexpr int kOldServerBatch = 16;

    PermWidget(ServerView* serverView, QWidget* parent);

    // False for tabs without a template page; PermGroupTab overrides it.
    virtual bool isApplyingTemplate() const { return false; }
    // Each tab decides what a reload covers. In the channel tabs it also enables the widgets again
    // that a flooding answer switched off, so it is the way out of that state.
    virtual void refresh() = 0;

    void setSpamProtectionInfo(bool on);
    // Static, with the owner passed in, so it can serve a widget that is not a PermWidget. The
    // target tabs call it at the end of their constructor, when both panes are already in the
    // splitter.
    static void restorePermSplitter(QWidget* owner, QSplitter* splitter, const QList<int>& sizes);
    // The target tabs call this in their own destructor, where the splitter still exists; as a
    // child widget it is deleted later, by the QWidget destructor.
    static void savePermSplitter(QWidget* owner, QSplitter* splitter);

    ServerView* serverView() const { return m_serverView; }
    // Becomes null once the manager is destroyed, because the member is a QPointer. Test the
    // result before each use instead of keeping it.
    PermissionsManager* permissionsManager() const { return m_permissionsManager; }
    // The most permissions one request may carry on this connection.
    int batchLimit() const;

    // What the tabs read of their connection; tests put their own.
    std::function<qint64()> serverBuild;

signals:
    // A tab emits this about itself, so one receiver can serve several tabs and tell them apart by
    // the pointer.
    void enableTab(QWidget* tab, bool enabled);
    void permEditDone(uint64 targetID, bool failed);
    void switchBasicAdvanced(int index);
    // Outward half of the name/description relay: the tree's signal of the same name is chained to
    // this one.
    void thisSwitchedNameDesc(int index);
    // Inward half of the relay: though a signal, it is connected to the index of the tree's combo
    // box, so raising it on a tab switches the tree of that tab.
    void otherSwitchedNameDesc(int index);
    void updateInfo(const QString& text);

public slots:
    // Empties the view without asking the server; refresh is the call that loads again.
    virtual void clear() = 0;
    void onAdvancedPermissionsChanged(bool advanced);
    // The target tabs answer in a fixed order: read the flag again, emit enableTab, then refresh.
    // The refresh uses the flag, so reading it later would show the list by the old right.
    virtual void onClientNeededPermissionsChanged() = 0;
    void onPermissionsManagerDestroyed();
    void onSwitchToEasyPermissions();
    void onSwitchToAdvancedPermissions();

protected:
    // One request of a tab: the answer callback (or none), the library call
    // and the log line when the library refuses it. False when refused.
    bool send(const std::function<unsigned int(const char* returnCode)>& request,
              const std::function<void(const ECBData&)>& answer, bool successesToo, const QString& logText,
              bool logNotConnected = true, bool codeInLog = false, QObject* answerOwner = nullptr);
    // Asks for a target's permission list (`onError` gets the refusals
    // while this tab lives). The manager hears of the request and of its
    // answer, also after this tab is gone, so that it knows which list a
    // dropped cache entry made stale.
    bool requestList(PermListKind kind, uint64 id, uint64 id2,
                     const std::function<unsigned int(const char* returnCode)>& request,
                     const std::function<void(const ECBData&)>& onError, const QString& logText,
                     bool logNotConnected = true);
    // Sends a group change in slices of batchLimit(); `request` gets the
    // offset, the count and the return code. The answers end in
    // onBatchFinished once the last slice sent was answered.
    void sendBatches(uint64 groupID, int count,
                     const std::function<unsigned int(int offset, int n, const char* code)>& request,
                     const QString& logText);
    // The group of the batch is still the tab's current one.
    virtual bool isCurrentTarget(uint64 /*targetID*/) const { return false; }
    // A batch of the current group was flooded / failed: disable, reload.
    virtual void onBatchFlooded() {}
    // Does nothing here, because tabs without groups send no batches. PermGroupTab overrides it to
    // reload the group.
    virtual void onBatchFailed(uint64 /*groupID*/) {}
    virtual void dropCachedTarget(uint64 /*groupID*/) {}
    // Takes the permission's text name, such as "b_virtualserver_channel_permission_list". The
    // tabs store the result in a flag rather than asking again at each use.
    bool neededPermission(const char* name) const;

    // May be null: the tabs' constructors and refresh test it before they fill a channel block or
    // connect to it.
    ServerView* m_serverView = nullptr;
    // Copied into a local before a request lambda is built, so the lambda holds the number and not
    // the tab.
    uint64 m_scHandlerID = 0;
    // A QPointer since the manager can go before the tab; the destructors of the channel tabs
    // still test it before they clear its cache.
    QPointer<PermissionsManager> m_permissionsManager;

private:
    // Tally of one group change. Answers come in after the sending call has returned, so the batch
    // is passed on as a shared_ptr and lives until its last holder lets go.
    struct Batch {
        uint64 groupID = 0;
        int pending = 0;
        bool failed = false;
        bool flooded = false;
        // Starts true, unlike the other flags: while slices are still being handed over, a pending
        // count of zero does not mean that the change is complete.
        bool sending = true;
    };
    void onPermEditAnswer(const std::shared_ptr<Batch>& batch, const ECBData& data);
    void finishBatch(const Batch& batch);
};

// What both group tabs share: a group list block, a tree, the template
// page when there is one, and the group requests of their kind.
class PermGroupTab : public PermWidget {
    Q_OBJECT
public:
    // serverGroups fixes the kind of the tab for its whole life, as it ends in a const member.
    PermGroupTab(ServerView* serverView, bool serverGroups, QWidget* parent);

    bool isApplyingTemplate() const override;
    bool isAdvancedView() const;

    PermChunkGroups* groupsBlock() const { return m_groups; }
    PermissionsTree* tree() const { return m_tree; }
    // Null on a tab that has no template page, so test it before use.
    PermTemplatePage* templatePage() const { return m_page; }
    QStackedWidget* stackedWidget() const { return m_stack; }
    // The stacked widget's pages that show the template page and the tree
    // (on the server group tab the pages that hold them, on the channel
    // group tab the two widgets themselves).
    QWidget* templateStackPage() const { return m_templateStackPage; }
    QWidget* treeStackPage() const { return m_treeStackPage; }
    QSplitter* splitter() const { return m_splitter; }

public slots:
    // Also the road back after a failed batch: onBatchFailed calls it with the group of that
    // batch.
    void onUpdateGroupPermissionsList(uint64 groupID);
    void onReceiveGroupPermListFinished(uint64 groupID);
    void onGroupRenamed(uint64 groupID, const QString& name);
    void onPermConfirmDeleteGroupAccepeted(uint64 groupID, bool force);
    // ids, values, negated and skip are parallel arrays of count entries, passed as bare pointers
    // without ownership. Nothing here keeps them alive, so a queued connection to this slot could
    // read them after their owner has let them go.
    void onPermissionsAdded(uint64 groupID, unsigned int* ids, int* values, int* negated, int* skip, int count,
                            bool continueOnError);
    // Two overloads share this name, so a connect by member pointer has to pick one with
    // qOverload. This one has no continueOnError parameter.
    void onPermissionsAdded(uint64 groupID, unsigned int* ids, int* values, int* negated, int* skip, int count);
    void onPermissionsRemoved(uint64 groupID, unsigned int* ids, int count, bool continueOnError);
    void onPermissionsRemoved(uint64 groupID, unsigned int* ids, int count);

protected:
    // The group list and its edits, alike for both kinds; each tab's slots
    // of its own kind's names call these.
    void groupAdded(const QString& name, int type, int templateIndex);
    // isTemplate travels with the ID because templates and real groups come through the same call.
    void groupRemoved(uint64 groupID, const QString& name, bool isTemplate);
    void groupCopied(const QString& name, uint64 targetGroupID, int type, uint64 sourceGroupID);
    void receiveGroupList(uint64 groupID, const QString& name, int type, uint64 defaultGroupID, int saveDB, int sortID,
                          int iconID, int neededModifyPower, int neededMemberAddPower, int neededMemberRemovePower);
    void groupListFinished();
    void requestGroupList();
    static QWidget* makeStackPage(const QString& name, const QString& layoutName, QWidget* content);
    void setGroupWidgetsEnabled(bool on);
    // Virtual because the server group tab has a pane of members beside the shared widgets. Its
    // override is also reached from onBatchFlooded, so a flooded batch and a flooded single
    // request can end in the same state.
    virtual void setFloodedState();
    bool isCurrentTarget(uint64 targetID) const override;
    // Flooding disables and does not reload, since a reload would be one more request to a server
    // that has just refused for too many.
    void onBatchFlooded() override { setFloodedState(); }
    // With several slices one can be refused while others were accepted, for example the second of
    // three. The tree then matches neither the old nor the new state, so the list is read again
    // from the group.
    void onBatchFailed(uint64 groupID) override { onUpdateGroupPermissionsList(groupID); }
    void dropCachedTarget(uint64 groupID) override;
    PermListKind listKind() const;
    void readGroupPermissions();
    void connectGroupTab();
    void connectGroupEdits();
    void onListAnswer(const ECBData& data);
    void onPermListAnswer(const ECBData& data, uint64 groupID);
    void onRenameAnswer(const ECBData& data, uint64 groupID);
    void onGroupAddAnswer(const ECBData& data, int templateIndex);
    void onDeleteGroupAnswer(const ECBData& data);
    // Picks the text for this tab's kind: with m_serverGroups set the first argument comes back,
    // otherwise the second. The pointer is returned as it came, so pass literals or text that
    // outlives the use.
    const char* kindName(const char* server, const char* channel) const { return m_serverGroups ? server : channel; }

    // Const, so it has to be set in the constructor's initialiser list and the kind can't change
    // under a request that is still open.
    const bool m_serverGroups;
    PermChunkGroups* m_groups = nullptr;
    PermissionsTree* m_tree = nullptr;
    PermTemplatePage* m_page = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_templateStackPage = nullptr;
    QWidget* m_treeStackPage = nullptr;
    QSplitter* m_splitter = nullptr;
    bool m_listFinished = false;
    bool m_canViewPermissions = false;
    bool m_canModifyTemplates = false;
    bool m_canModifyQueryGroups = false;
};

class PermServerGroupWidget : public PermGroupTab {
    Q_OBJECT
public:
    PermServerGroupWidget(ServerView* serverView, QWidget* parent);
    ~PermServerGroupWidget() override;

    void refresh() override;
    // Names the shared request after its kind; the work is done once in PermGroupTab.
    void requestServerGroupList() { requestGroupList(); }
    void readNeededPermissions();
    void updateClientButtons(uint64 groupID);

    // Lends the object the tab owns through a unique_ptr: don't delete it, and don't keep it
    // longer than the tab.
    PermClientsList* clientsList() const { return m_clientsList.get(); }
    QToolButton* addClientButton() const { return m_addClientButton; }
    QToolButton* removeClientButton() const { return m_removeClientButton; }
    QLineEdit* searchLineEdit() const { return m_searchLineEdit; }
    QWidget* serverGroupClientsWidget() const { return m_clientsPane; }
    PermAddClientDialog* addClientDialog() const { return m_addClientDialog; }
    // A reference to the live hash, not a copy. Copy it first if the tab may change it while you
    // iterate.
    const QHash<QString, uint64>& pendingUniqueIDs() const { return m_pendingUniqueIDs; }

public slots:
    void clear() override;
    void onReceiveServerGroupList(uint64 groupID, const QString& name, int type, uint64 defaultGroupID, int saveDB,
                                  int sortID, int iconID, int neededModifyPower, int neededMemberAddPower,
                                  int neededMemberRemovePower) {
        // The values from saveDB on are six ints in a row, so two swapped arguments would still
        // compile. Keep the order the same here, in receiveGroupList and in the channel group tab.
        receiveGroupList(groupID, name, type, defaultGroupID, saveDB, sortID, iconID, neededModifyPower,
                         neededMemberAddPower, neededMemberRemovePower);
    }
    void onServerGroupListFinished() { groupListFinished(); }
    void onServerGroupAdded(const QString& name, int type, int templateIndex) { groupAdded(name, type, templateIndex); }
    void onServerGroupRemoved(uint64 groupID, const QString& name, bool isTemplate) {
        groupRemoved(groupID, name, isTemplate);
    }
    // The new group's ID comes before the type and the source's ID after it. Both are uint64, so a
    // mix-up passes the compiler.
    void onServerGroupCopied(const QString& name, uint64 targetGroupID, int type, uint64 sourceGroupID) {
        groupCopied(name, targetGroupID, type, sourceGroupID);
    }
    void onReceiveGroupClientsList(uint64 groupID, uint64 clientDatabaseID, const QString& nickname,
                                   const QString& uid);
    void onUpdateGroupClientsList(uint64 groupID);
    void onAddDroppedClients(const QStringList& uids);
    void onRequestAddClients(uint64 groupID, const QStringList& uids);
    void on_addClientButton_clicked();
    void onClientEntered(const QString& text);
    void on_removeClientButton_clicked();
    // Overloaded with the version below that has no group, so a connect by member pointer needs
    // qOverload here too.
    void onClientDBIDFromUIDReceived(const QString& uid, uint64 clientDatabaseID, uint64 groupID);
    void onClientDBIDFromUIDReceived(const QString& uid, uint64 clientDatabaseID);
    void onClientNeededPermissionsChanged() override;

protected:
    void setFloodedState() override;

private:
    void onAddClientAnswer(const ECBData& data, const QString& uid);
    void addByUniqueID(const QString& uid, uint64 groupID);

    // Keyed by unique ID, and a QHash keeps one value per key: inserting the same ID again
    // replaces the number stored before.
    QHash<QString, uint64> m_pendingUniqueIDs;
    bool m_canListClients = false;
    PermAddClientDialog* m_addClientDialog = nullptr;
    // PermClientsList is only forward declared here, and a unique_ptr needs the full type to
    // delete it. The destructor is therefore declared in this class and has to be defined where
    // that type is complete.
    std::unique_ptr<PermClientsList> m_clientsList;
    QWidget* m_clientsPane = nullptr;
    QLineEdit* m_searchLineEdit = nullptr;
    QToolButton* m_addClientButton = nullptr;
    QToolButton* m_removeClientButton = nullptr;
};

class PermChannelGroupWidget : public PermGroupTab {
    Q_OBJECT
public:
    PermChannelGroupWidget(ServerView* serverView, QWidget* parent);
    ~PermChannelGroupWidget() override;

    void refresh() override;
    void requestChannelGroupList() { requestGroupList(); }
    void readNeededPermissions();

public slots:
    void clear() override;
    void onReceiveChannelGroupList(uint64 groupID, const QString& name, int type, uint64 defaultGroupID, int saveDB,
                                   int sortID, int iconID, int neededModifyPower, int neededMemberAddPower,
                                   int neededMemberRemovePower) {
        // Same argument order as in the server group tab, with the same run of six ints.
        receiveGroupList(groupID, name, type, defaultGroupID, saveDB, sortID, iconID, neededModifyPower,
                         neededMemberAddPower, neededMemberRemovePower);
    }
    void onChannelGroupListFinished() { groupListFinished(); }
    void onChannelGroupAdded(const QString& name, int type, int templateIndex) { groupAdded(name, type, templateIndex); }
    void onChannelGroupRemoved(uint64 groupID, const QString& name, bool isTemplate) {
        groupRemoved(groupID, name, isTemplate);
    }
    void onChannelGroupCopied(const QString& name, uint64 targetGroupID, int type, uint64 sourceGroupID) {
        groupCopied(name, targetGroupID, type, sourceGroupID);
    }
    void onClientNeededPermissionsChanged() override;
};

class PermChannelsWidget : public PermWidget {
    Q_OBJECT
public:
    // Pass true when setChannel follows right after: the constructor then skips the request for
    // the channel the block happens to start on, which would be thrown away.
    PermChannelsWidget(ServerView* serverView, bool channelWillBeSet, QWidget* parent);
    ~PermChannelsWidget() override;

    void refresh() override;
    void setChannel(uint64 channelID);
    void readNeededPermissions();
    PermChunkChannels* channelsBlock() const { return m_block; }
    PermissionsTree* tree() const { return m_tree; }

public slots:
    void clear() override;
    void onChannelChanged(uint64 channelID);
    void onChannelListChanged(TreeItem* root);
    void onPermissionsAdded(uint64 channelID, unsigned int* ids, int* values, int* negated, int* skip, int count);
    void onPermissionsRemoved(uint64 channelID, unsigned int* ids, int count);
    void onClientNeededPermissionsChanged() override;

private:
    void requestChannelPermList(uint64 channelID);
    void onEditAnswer(const ECBData& data, uint64 channelID);

    QSplitter* m_splitter = nullptr;
    PermChunkChannels* m_block = nullptr;
    PermissionsTree* m_tree = nullptr;
    bool m_canViewPermissions = false;
    // The channel whose report is dropped while the channel list is rebuilt; 0 at other times.
    uint64 m_ignoreChannelID = 0;
};

class PermClientWidget : public PermWidget {
    Q_OBJECT
public:
    PermClientWidget(ServerView* serverView, QWidget* parent);
    ~PermClientWidget() override;

    void refresh() override;
    void setClient(uint64 clientDatabaseID, const QString& name);
    // Asks the server each time, as this tab reads no cached lists. An ID of 0 sends nothing.
    void requestClientPermList(uint64 clientDatabaseID);
    void readNeededPermissions();
    PermChunkClient* clientBlock() const { return m_picker; }
    PermissionsTree* tree() const { return m_tree; }

public slots:
    void clear() override;
    void onClientChanged(uint64 clientDatabaseID);
    void onPermissionsAdded(uint64 clientDatabaseID, unsigned int* ids, int* values, int* negated, int* skip,
                            int count);
    void onPermissionsRemoved(uint64 clientDatabaseID, unsigned int* ids, int count);
    void onClientNeededPermissionsChanged() override;

private:
    void onEditAnswer(const ECBData& data, uint64 clientDatabaseID);

    QSplitter* m_splitter = nullptr;
    PermChunkClient* m_picker = nullptr;
    PermissionsTree* m_tree = nullptr;
    // Starts false, so nothing is shown or asked before readNeededPermissions has run.
    bool m_canViewPermissions = false;
};

class PermChannelClientWidget : public PermWidget {
    Q_OBJECT
public:
    PermChannelClientWidget(ServerView* serverView, QWidget* parent);
    ~PermChannelClientWidget() override;

    void refresh() override;
    void setClientAndChannel(uint64 clientDatabaseID, const QString& name, uint64 channelID);
    void showChannelClient(uint64 clientDatabaseID, uint64 channelID);
    // Channel first here, but client first in showChannelClient above. Both are uint64, so check
    // the order at each call.
    void requestChannelClientPermList(uint64 channelID, uint64 clientDatabaseID);
    void readNeededPermissions();
    PermChunkClient* clientBlock() const { return m_picker; }
    PermChunkChannels* channelsBlock() const { return m_block; }
    PermissionsTree2* tree() const { return m_tree; }

public slots:
    void clear() override;
    void onClientChanged(uint64 clientDatabaseID);
    void onChannelChanged(uint64 channelID);
    void onChannelListChanged(TreeItem* root);
    void onPermissionsAdded(uint64 channelID, uint64 clientDatabaseID, unsigned int* ids, int* values, int* negated,
                            int* skip, int count);
    void onPermissionsRemoved(uint64 channelID, uint64 clientDatabaseID, unsigned int* ids, int count);
    void onClientNeededPermissionsChanged() override;

private:
    void onEditAnswer(const ECBData& data, uint64 clientDatabaseID, uint64 channelID);
    // Switches both pickers and the tree together, for flooding and for the refresh that ends it.
    void setTargetsEnabled(bool on);

    QSplitter* m_splitter = nullptr;
    PermChunkClient* m_picker = nullptr;
    PermChunkChannels* m_block = nullptr;
    // The tree variant for a target made of two IDs, a channel and a client.
    PermissionsTree2* m_tree = nullptr;
    bool m_canViewPermissions = false;
    uint64 m_ignoreChannelID = 0;
};
