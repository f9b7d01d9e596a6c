/*
 * Works out which entry of a channel's layout places a client, and records the answer in m_source
 * and m_sourceGroupId. resolveSource runs the three checks by precedence and stops at the first
 * hit. It has to stop there, because each check begins by resetting both fields and would wipe an
 * earlier result.
 */
#include "audio/sound3dentry.h"

Sound3DEntry::Sound3DEntry(uint64 id, int type, const QString &name,
                           const QString &uid, const Vector3D &pos,
                           bool isChannelCommander)
    : m_id(id), m_type(type), m_name(name), m_uid(uid), m_pos(pos),
      m_isChannelCommander(isChannelCommander) {}

void Sound3DEntry::checkChannelCommander(const QList<Sound3DEntry *> &list) {
  m_source = FromOwn;
  m_sourceGroupId = 0;
  if (!m_isChannelCommander)
    return;
  for (const Sound3DEntry *e : list) {
    if (e->m_type == ChannelCommander) {
      m_source = FromCommander;
      return;
    }
  }
}

void Sound3DEntry::checkServerGroups(const QList<Sound3DEntry *> &list) {
  m_source = FromOwn;
  m_sourceGroupId = 0;
  // The first group in m_serverGroups that has an entry wins, so the list must be sorted ascending
  // for the lowest to win: with groups 6 and 9 both placed, 6 is taken.
  for (uint64 group : m_serverGroups) {
    for (const Sound3DEntry *e : list) {
      if (e->m_type == ServerGroup && e->m_id == group) {
        m_source = FromServerGroup;
        m_sourceGroupId = group;
        return;
      }
    }
  }
}

void Sound3DEntry::checkChannelGroup(const QList<Sound3DEntry *> &list) {
  m_source = FromOwn;
  m_sourceGroupId = 0;
  for (const Sound3DEntry *e : list) {
    if (e->m_type == ChannelGroup && e->m_id == m_channelGroupId) {
      m_source = FromChannelGroup;
      m_sourceGroupId = m_channelGroupId;
      return;
    }
  }
}

void Sound3DEntry::resolveSource(const QList<Sound3DEntry *> &list) {
  m_source = FromOwn;
  m_sourceGroupId = 0;
  // An empty list counts as clients only too, and leaves the client on its own entry.
  bool onlyClients = true;
  for (const Sound3DEntry *e : list)
    onlyClients = onlyClients && e->m_type == Client;
  if (onlyClients)
    return;
  checkChannelCommander(list);
  if (m_source == FromCommander)
    return;
  checkServerGroups(list);
  if (m_sourceGroupId != 0)
    return;
  checkChannelGroup(list);
}
