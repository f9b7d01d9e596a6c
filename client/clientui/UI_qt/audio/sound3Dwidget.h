#pragma once
// The 3D sound editor of one channel of one connection: each client, every
// member of a server group or channel group and whoever is channel
// commander gets a movable icon on a plane around the listener. Every move
// is heard at once (the shared layouts and the library are updated while
// editing); only Apply writes the layouts to the settings, and closing
// without applying reloads the stored layouts and places the clients by
// them again. The window belongs to its server view: it closes when the
// view goes or its connection ends. UI thread only.

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <vmxclient/vmxclient_types.h>

#include "audio/sound3dentry.h"
#include "serverview/seams/svsound3dwidget.h"
#include "ui_sound3Dwidget.h"

class CustomGraphicsItem;
class QAction;
class QMenu;
class QTreeWidgetItem;
class ServerView;
class TreeItem;

class Sound3DWidget : public SvSound3DWidget, public Ui::sound3Dwidget {
    Q_OBJECT

public:
    // How applyEntryPosition chooses the clients an entry's position goes to.
    enum EntryMode {
        CommanderMoved = 0,
        OneClient = 1,
        ServerGroupMoved = 2,
        ChannelGroupMoved = 3,
        CommanderRemoved = 4,
        ServerGroupRemoved = 5,
        ChannelGroupRemoved = 6,
    };
    // Below this size the view's half ranges would reach 0 and positions
    // could not be computed; the form itself allows any size.
    static constexpr int kMinimumViewSize = 200;
    // The scene is this much smaller than the view (its frame).
    static constexpr int kSceneMargin = 8;
    // A group menu level holds this many groups before "More...".
    static constexpr int kGroupsPerMenu = 15;
    // The window's size when it opens for the first time and fits.
    static constexpr QSize kFormSize{750, 788};

    Sound3DWidget(uint64 scHandlerID, const QString& channelPathName, QWidget* parent = nullptr);
    ~Sound3DWidget() override;

    void setChannelID(uint64 channelID) override { m_channelID = channelID; }
    void addClient(int x, int y, anyID clientID, bool own, const QString& name, const QString& uid) override;
    void updateTitle();
    void markModified(bool modified);
    bool maybeApply();
    // Puts back the stored layouts and the clients' places by them.
    void discardChanges();
    bool isOptionChecked() const;
    void setOptionCheckState(Qt::CheckState state);
    QSize sceneSize() const;
    QPoint ownPosition() const;
    ServerView* serverView() const;
    bool isModified() const;

    CustomGraphicsItem* addClientItem(double x, double y, anyID clientID, bool isMe, const QString& name,
                                      const QString& uid);
    CustomGraphicsItem* addChannelCommander(double x, double y, bool create);
    CustomGraphicsItem* addGroup(double x, double y, bool isServerGroup, const QString& text, uint64 groupID,
                                 bool create);
    void fillServerGroupMenu();
    void fillChannelGroupMenu();
    void deleteItem(CustomGraphicsItem* item);
    void hideItem(CustomGraphicsItem* item);
    void refreshPositionSources(uint64 scHandlerID, uint64 channelID);
    void applyEntryPosition(int mode, Vector3D position, const QString& uid, const QList<uint64>& ids);

    // Every item of the scene that is not a name label, in the scene's order.
    QList<CustomGraphicsItem*> items() const;

    QPoint m_myPosition;
    uint64 m_serverConnectionHandlerID = 0;
    QString m_serverUniqueID;
    QString m_channelPathName;
    uint64 m_channelID = 0;
    int m_testUserCount = 0;

public slots:
    void onUserJoinedChannel(TreeItem* item);
    void onChangedChannel(uint64 scHandlerID, uint64 oldChannelID, uint64 newChannelID) override;
    void onChangedToChannelPathName(const QString& path) override;
    void onUnsolvedCollisions();
    void onConfigUpdated();
    void onItemClicked(QTreeWidgetItem* row, int column);
    void onSolveCollisions();
    void onAddTestUser();
    void onAddUser();
    void onCenterUser();
    void onCenterSelectedUser();
    void onCenterAroundMe();
    void onCurrentIndexChanged(int index);
    void onStartRotate();
    void onStopRotate();
    void onToggleBoundaries(int state);
    void onToggleSound(int state);
    void onRotateAmountChanged(int index);
    void onToggle3DSound();
    void onClientMoved(uint64 scHandlerID, anyID clientID, uint64 channelID, int visibility,
                       const QString& name) override;
    void onPropertyHasChanged(CustomGraphicsItem* item, bool changed, bool silent);
    void onPosUpdate(CustomGraphicsItem* item, bool dragging);
    void onPosUpdate(CustomGraphicsItem* item);
    void onTreeWidgetContextMenuRequested(const QPoint& point);
    void onDeleteItem();
    void onApply();
    void onAddChannelCommander();
    void onAddServerGroupAction(QAction* action);
    void onAddChannelGroupAction(QAction* action);
    void onClientChannelCommanderChanged(uint64 scHandlerID, anyID clientID, bool isChannelCommander);
    void onServerGroupsChanged(uint64 scHandlerID, uint64 serverGroupID, anyID clientID);
    void onChannelGroupChanged(uint64 scHandlerID, uint64 channelGroupID, uint64 channelID, anyID clientID);
    void onToggledTestMode(bool on);
    void onShowAllKnownClients();
    // The connection went: the window closes without a question, dropping
    // what was not applied as Discard does. Last, after the slots every
    // copy of the editor has, so theirs keep their places in the meta data.
    void onConnectionLost();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool halfSizes(int* hw, int* hh) const;
    void updateSceneRect();
    // The scene fitted to the view's size, the items placed again by their
    // fractions of it.
    void fitSceneToView();
    // Puts an item's top-left corner where its 3D position lies.
    void placeFromPosition(CustomGraphicsItem* item);
    void connectItem(CustomGraphicsItem* item);
    void appendRows(CustomGraphicsItem* item, QTreeWidgetItem* row);
    CustomGraphicsItem* itemOf(const QVariant& data, const char* what) const;
    void centerItems(const QList<CustomGraphicsItem*>& scope);
    QList<CustomGraphicsItem*> rotationScope() const;
    void fillGroupMenu(QPushButton* button, bool serverGroups);
    void selectItem(CustomGraphicsItem* item);
    Sound3DEntry* entryOf(const CustomGraphicsItem* item) const;
    QList<Sound3DEntry*> channelList() const;
    void assertion(const char* what, int line) const;
    void wiringAssertion(const char* what, int line) const;

    QPointer<ServerView> m_view;
    // The view went away: the window closes without questions.
    bool m_viewGone = false;
    // The view's connection went: the window closes without questions.
    bool m_connectionLost = false;
    // Set once the own client's item has been placed.
    bool m_ownPlaced = false;
};
