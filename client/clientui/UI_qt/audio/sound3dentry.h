#pragma once
// One placed thing of a channel's 3D layout: a client (by unique
// identifier), every member of a server group or of a channel group, or
// whoever is channel commander.

#include <QList>
#include <QString>

#include <vmxclient/vmxclient_types.h>

// x right, z forward, y up; the editor shows x and z from -10 to +10.
struct Vector3D {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  bool operator==(const Vector3D &) const = default;
};

class Sound3DEntry {
public:
  enum Type {
    ChannelCommander = 0,
    Client = 1,
    ServerGroup = 2,
    ChannelGroup = 3
  };
  // Which entry places a client entry's client.
  enum Source {
    FromCommander = 0,
    FromOwn = 1,
    FromServerGroup = 2,
    FromChannelGroup = 3
  };

  Sound3DEntry(uint64 id, int type, const QString &name, const QString &uid,
               const Vector3D &pos, bool isChannelCommander);

  // Each looks at a channel's list and writes m_source / m_sourceGroupId.
  void checkChannelCommander(const QList<Sound3DEntry *> &list);
  void checkServerGroups(const QList<Sound3DEntry *> &list);
  void checkChannelGroup(const QList<Sound3DEntry *> &list);
  // The precedence of a client entry against its channel's list: commander,
  // then the lowest server group with an entry, then the channel group.
  void resolveSource(const QList<Sound3DEntry *> &list);

  uint64 m_id;
  int m_type;
  QString m_name;
  QString m_uid;
  Vector3D m_pos;
  uint64 m_channelGroupId = 0;
  QList<uint64> m_serverGroups;
  bool m_isChannelCommander;
  bool m_visible = true;
  int m_source = FromOwn;
  uint64 m_sourceGroupId = 0;
};
