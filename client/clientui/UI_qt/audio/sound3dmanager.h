#pragma once
// Switches 3D sound on and off and tells the client library where each
// voice is heard from: the own client's position is the listener's, every
// other client's its voice position, decided by the per-server, per-channel
// layouts kept here (stored in the settings table "Positions3D"). With 3D
// sound off every position sent is the origin. UI thread only.

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

#include <vmxclient/vmxclient_types.h>

#include "audio/sound3dentry.h"

class Sound3DManager : public QObject {
  Q_OBJECT

public:
  using ChannelLayouts = QHash<uint64, QList<Sound3DEntry *>>;

  static Sound3DManager *instance();
  static bool hasInstance();
  static void destroyInstance();

  bool is3DSoundEnabled() const { return m_enabled; }
  void set3DSoundEnabled(bool enabled);
  void toggle3DSound();

  void updateCurrentServer();
  // Every connected tab; switching 3D on or off must not leave other tabs
  // at positions the setting no longer allows.
  void updateAllServers();
  void updateServer(uint64 scHandlerID);
  void updateClientPosition(uint64 scHandlerID, anyID clientID);
  // The facts of a channel-tree client: its channel, whether it whispers
  // to us now, name, unique identifier and commander flag.
  void applyClientPosition(uint64 scHandlerID, anyID clientID, uint64 channelID,
                           bool whispering, const QString &name,
                           const QString &uid, bool isChannelCommander);
  void onClientChannelCommanderChanged(uint64 scHandlerID, anyID clientID,
                                       bool isChannelCommander);
  void onChannelGroupChanged(uint64 scHandlerID, uint64 channelGroupID,
                             uint64 channelID, anyID clientID);
  void onServerGroupsChanged(uint64 scHandlerID, uint64 serverGroupID,
                             anyID clientID);

  void placeClient(uint64 scHandlerID, anyID clientID, uint64 channelID,
                   bool placeInOwnChannel, const QString &nickname,
                   const QString &uid, bool isChannelCommander);
  void resolvePositionSource(uint64 scHandlerID, Sound3DEntry *entry);
  static QList<uint64> queryClientServerGroups(uint64 scHandlerID,
                                               anyID clientID);
  static bool isChannelCommander(uint64 scHandlerID, anyID clientID);
  static bool setListenerPosition(uint64 scHandlerID, const Vector3D &position);
  static bool setClientPosition(uint64 scHandlerID, anyID clientID,
                                const Vector3D &position);

  // The layouts, per server unique identifier and channel. Loading drops
  // every unapplied change of that server; saving writes that server's
  // layouts only, so one editor's Apply never stores the edits another
  // editor has not applied.
  static void loadPositions(const QString &serverUid);
  static void savePositions(const QString &serverUid);
  // An editor that had to close without asking (its connection ended or its
  // tab went) leaves its unapplied edits in the store; the server's next
  // editor opens modified, so they are applied or discarded there.
  static void keepUnapplied(const QString &serverUid);
  static bool hasUnapplied(const QString &serverUid);
  static Sound3DEntry *findEntry(const QString &serverUid, uint64 channelID,
                                 int type, const QString &uid);
  static Sound3DEntry *findEntryById(const QString &serverUid, uint64 channelID,
                                     int type, uint64 id);
  static Sound3DEntry *findServerGroupEntry(const QString &serverUid,
                                            uint64 channelID, int type,
                                            const QList<uint64> &serverGroups);
  static QHash<QString, ChannelLayouts> &positions() { return m_positions; }
  // The row key of a server: base64 of the UTF-8 identifier, "/" as "_".
  static QString positionsKey(const QString &serverUid);
  static QString serverUniqueIdentifier(uint64 scHandlerID);

  // The tabs: the current one and every connected one (the program's tab
  // manager; none set: no current tab).
  static void setTabs(std::function<uint64()> current,
                      std::function<QList<uint64>()> connected);
  // Told of every position handed to the library and its answer (client 0:
  // the listener).
  using SentObserver = std::function<void(uint64 scHandlerID, anyID clientID,
                                          const Vector3D &, unsigned result)>;
  static void setSentObserver(SentObserver observer);

  // The main window is closing: the editor asks nothing any more.
  bool m_quitting = false;

public slots:
  void onConfigUpdated();

private:
  Sound3DManager();
  ~Sound3DManager() override;
  bool readEnabled() const;
  void writeEnabled(bool enabled);

  bool m_enabled = false;

  static Sound3DManager *m_instance;
  static QHash<QString, ChannelLayouts> m_positions;
  static QSet<QString> m_unapplied;
};
