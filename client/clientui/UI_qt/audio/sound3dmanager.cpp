/*
 * Keeps the 3D layouts of all servers in memory and tells the client library where each client and
 * the listener are. Requests to place a client end in placeClient, which loads the server's layout
 * on first use, creates or refreshes the client's entry, and sends one position. The layouts are a
 * static map from server to channel to entries, and the map owns the entries. loadPositions and
 * savePositions translate one server's part of it from and to text in the settings. Changes to an
 * entry take effect when its clients are next placed, and are stored only by savePositions.
 */
#include "audio/sound3dmanager.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_errors.h>
#include <vmxclient/vmxclient_properties.h>
#include <vmxclient/vmxclient_sound.h>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingsdatabasehelper.h"
#include "foundation/uilog.h"
#include "whisper/whisperreceivemanager.h"
#include "widgets/widgetseams.h"

namespace {

const QString kPositionsTable = QStringLiteral("Positions3D");
const QString kSettingsGroup = QStringLiteral("Application");
const QString kEnabledKey = QStringLiteral("3DSoundEnabled");
// These two errors are not logged where they are checked below: the first when a client's server
// groups are queried, the second when a position is sent.
constexpr unsigned kInvalidClientId = 0x0200;
constexpr unsigned kNoPlaybackDevice = 0x0905;

// Holding the functions in local statics means they exist from the first call on, whatever the
// order in which other statics are initialised. They stay empty until setTabs or setSentObserver
// fills them, so callers test them before calling.
std::function<uint64()> &currentTab() {
  static std::function<uint64()> f;
  return f;
}
std::function<QList<uint64>()> &connectedTabs() {
  static std::function<QList<uint64>()> f;
  return f;
}
Sound3DManager::SentObserver &sentObserver() {
  static Sound3DManager::SentObserver f;
  return f;
}

void logInfo(const QByteArray &text) {
  vmxclient_logMessage(text.constData(), 4, "", 0);
}

// The library allocates the text, so it is copied and then released here. A failed query and an
// empty value both return an empty string; only ok tells them apart.
QString clientString(uint64 h, anyID client, size_t property,
                     bool *ok = nullptr) {
  char *text = nullptr;
  const unsigned error =
      vmxclient_getClientVariableAsString(h, client, property, &text);
  if (ok)
    *ok = error == 0 && text;
  if (error != 0 || !text)
    return {};
  const QString out = QString::fromUtf8(text);
  vmxclient_freeMemory(text);
  return out;
}

// A stored coordinate that is not a finite number would reach the mixer as
// NaN; it reads as the default instead.
float finiteOrZero(const QString &text) {
  bool ok = false;
  const double v = text.toDouble(&ok);
  // The limit is just below the largest float. A stored 1e39 is a finite double but does not fit a
  // float, so it becomes 0 as well.
  if (!ok || !std::isfinite(v) || std::abs(v) > 3.4e38)
    return 0.0f;
  return float(v);
}

// The stored form of a coordinate: 'g' with 6 significant digits, the text
// every copy of the program writes for a layout (Qt 6's shortest form of a
// float would give 0.33333334 where the others write 0.333333).
QString floatText(float v) { return QString::number(double(v), 'g', 6); }

} // namespace

Sound3DManager *Sound3DManager::m_instance = nullptr;
QHash<QString, Sound3DManager::ChannelLayouts> Sound3DManager::m_positions;
QSet<QString> Sound3DManager::m_unapplied;

Sound3DManager *Sound3DManager::instance() {
  if (!m_instance)
    m_instance = new Sound3DManager;
  return m_instance;
}

bool Sound3DManager::hasInstance() { return m_instance != nullptr; }

// Deleting null does nothing, and the destructor resets m_instance, so a later instance() builds a
// new manager.
void Sound3DManager::destroyInstance() { delete m_instance; }

Sound3DManager::Sound3DManager() {
  m_enabled = readEnabled();
  connect(SettingsDatabase::instance(), &SettingsDatabase::configUpdated, this,
          &Sound3DManager::onConfigUpdated);
}

Sound3DManager::~Sound3DManager() {
  if (m_instance == this)
    m_instance = nullptr;
  // The map is static and outlives the manager, so each list is emptied after its entries are
  // deleted; otherwise it would keep dangling pointers.
  for (ChannelLayouts &channels : m_positions) {
    for (QList<Sound3DEntry *> &list : channels) {
      qDeleteAll(list);
      list.clear();
    }
  }
}

bool Sound3DManager::readEnabled() const {
  return SettingsDatabase::instance()
      ->getValue(kSettingsGroup, kEnabledKey, false)
      .toBool();
}

// m_enabled is not touched here. The signal leads to onConfigUpdated, which reads the value back
// and places everyone again, so the value must be stored before the signal is emitted.
void Sound3DManager::writeEnabled(bool enabled) {
  SettingsDatabase::instance()->setValue(kSettingsGroup, kEnabledKey, enabled);
  emit SettingsDatabase::instance()->configUpdated();
}

void Sound3DManager::set3DSoundEnabled(bool enabled) {
  if (enabled == m_enabled)
    return;
  writeEnabled(enabled);
}

void Sound3DManager::toggle3DSound() { writeEnabled(!m_enabled); }

// Runs on any settings change, not just the 3D switch, and places the clients again each time.
void Sound3DManager::onConfigUpdated() {
  m_enabled = readEnabled();
  updateAllServers();
}

void Sound3DManager::setTabs(std::function<uint64()> current,
                             std::function<QList<uint64>()> connected) {
  currentTab() = std::move(current);
  connectedTabs() = std::move(connected);
}

void Sound3DManager::setSentObserver(SentObserver observer) {
  sentObserver() = std::move(observer);
}

void Sound3DManager::updateCurrentServer() {
  // Both are reachable by how the program was put together: logged as
  // assertions at ERROR, not CRITICAL, which would end the process in the
  // library; under the 3D widget's path, where they belong.
  if (widgetseams::shell().mainWindow() == nullptr) {
    uilog::assertionAt(QStringLiteral("main"), "client/clientui/UI_qt/tools/sound3Dwidget", __LINE__);
    return;
  }
  // 0 stands for no current tab and also for setTabs not having supplied a function.
  const uint64 h = currentTab() ? currentTab()() : 0;
  if (h == 0) {
    uilog::assertionAt(QStringLiteral("srvView"), "client/clientui/UI_qt/tools/sound3Dwidget", __LINE__);
    return;
  }
  updateServer(h);
}

void Sound3DManager::updateAllServers() {
  // Without a function that lists the connected tabs, only the current one is updated.
  if (!connectedTabs()) {
    updateCurrentServer();
    return;
  }
  // The first pair of parentheses fetches the stored function, the second calls it.
  for (uint64 h : connectedTabs()())
    updateServer(h);
}

namespace {
// The group or commander entry that places a client of this channel: the
// commander entry for a commander, then its server groups' entry, then its
// channel group's; null when none does.
const Sound3DEntry *placingEntry(const QString &server, uint64 channelID,
                                 bool isChannelCommander,
                                 const QList<uint64> &serverGroups,
                                 uint64 channelGroup) {
  // This order must stay the same as in Sound3DEntry::resolveSource, or the source recorded in an
  // entry would differ from the place where the client is heard. The empty identifier in the
  // commander lookup matches any commander entry.
  const Sound3DEntry *placing = nullptr;
  if (isChannelCommander)
    placing = Sound3DManager::findEntry(server, channelID,
                                        Sound3DEntry::ChannelCommander, {});
  if (!placing)
    placing = Sound3DManager::findServerGroupEntry(
        server, channelID, Sound3DEntry::ServerGroup, serverGroups);
  if (!placing)
    placing = Sound3DManager::findEntryById(
        server, channelID, Sound3DEntry::ChannelGroup, channelGroup);
  return placing;
}
}  // namespace

void Sound3DManager::updateServer(uint64 scHandlerID) {
  anyID *list = nullptr;
  if (vmxclient_getClientList(scHandlerID, &list) != 0 || !list)
    return;
  // The library's array ends with a 0 ID, and it is released here after the loop.
  for (anyID *c = list; *c; ++c)
    updateClientPosition(scHandlerID, *c);
  vmxclient_freeMemory(list);
}

// Asks the library for everything placeClient needs. Callers that already hold these facts use
// applyClientPosition instead, which passes them on as given.
void Sound3DManager::updateClientPosition(uint64 scHandlerID, anyID clientID) {
  if (clientID == 0)
    return;
  uint64 channel = 0;
  if (vmxclient_getChannelOfClient(scHandlerID, clientID, &channel) != 0) {
    logInfo("Failed to get clients channel ID when setting 3D sound");
    return;
  }
  const QString nickname = clientString(scHandlerID, clientID, client_nickname);
  const QString uid =
      clientString(scHandlerID, clientID, client_unique_identifier);
  const bool commander = isChannelCommander(scHandlerID, clientID);
  const WhisperReceiveManager *whispers = WhisperReceiveManager::instance();
  // Without a whisper manager the client counts as not whispering, and is then placed only if it
  // is in the own channel.
  const bool whispering =
      whispers && whispers->isClientWhispering(scHandlerID, clientID);
  placeClient(scHandlerID, clientID, channel, whispering, nickname, uid,
              commander);
}

void Sound3DManager::applyClientPosition(uint64 scHandlerID, anyID clientID,
                                         uint64 channelID, bool whispering,
                                         const QString &name,
                                         const QString &uid,
                                         bool isChannelCommander) {
  if (clientID == 0)
    return;
  placeClient(scHandlerID, clientID, channelID, whispering, name, uid,
              isChannelCommander);
}

// The new value in the signal is ignored here and in the two slots below: updateClientPosition
// queries the current state itself.
void Sound3DManager::onClientChannelCommanderChanged(uint64 scHandlerID,
                                                     anyID clientID, bool) {
  updateClientPosition(scHandlerID, clientID);
}

void Sound3DManager::onChannelGroupChanged(uint64 scHandlerID, uint64, uint64,
                                           anyID clientID) {
  updateClientPosition(scHandlerID, clientID);
}

void Sound3DManager::onServerGroupsChanged(uint64 scHandlerID, uint64,
                                           anyID clientID) {
  updateClientPosition(scHandlerID, clientID);
}

// Sends one position, or returns without sending when the own client or channel cannot be queried
// or the client is in another channel. placeInOwnChannel lifts that last limit for whisperers:
// they are heard from elsewhere and placed by the layout of the own channel.
void Sound3DManager::placeClient(uint64 scHandlerID, anyID clientID,
                                 uint64 channelID, bool placeInOwnChannel,
                                 const QString &nickname, const QString &uid,
                                 bool isChannelCommander) {
  anyID own = 0;
  if (vmxclient_getClientID(scHandlerID, &own) != 0) {
    logInfo("Failed to get own client ID when setting 3D sound for whiperer");
    return;
  }
  // The default with 3D sound on is one unit above the origin. With it off, the listener and the
  // clients are all sent to the origin, which takes away any distance between them and undoes
  // earlier placements.
  Vector3D position{0.0f, 1.0f, 0.0f};
  if (!m_enabled) {
    position = Vector3D{};
  } else {
    uint64 ownChannel = 0;
    if (vmxclient_getChannelOfClient(scHandlerID, own, &ownChannel) != 0) {
      logInfo(
          "Failed to get own channel ID when setting 3D sound for whiperer");
      return;
    }
    if (!placeInOwnChannel && channelID != ownChannel)
      return;
    // From here on the own channel's layout is used, even for a whisperer who is in another
    // channel.
    channelID = ownChannel;

    const QString server = serverUniqueIdentifier(scHandlerID);
    uint64 channelGroup = 0;
    if (vmxclient_getClientVariableAsUInt64(
            scHandlerID, clientID, client_channel_group_id, &channelGroup) != 0)
      channelGroup = 0;
    const QList<uint64> serverGroups =
        queryClientServerGroups(scHandlerID, clientID);
    // Loading only when the server is absent matters: loadPositions replaces the entries in
    // memory, so a reload on each placement would drop edits that were not yet applied.
    if (!m_positions.contains(server))
      loadPositions(server);

    // A client the server names no unique identifier for has no entry of
    // its own: looked up by the empty text, it found the channel's first
    // client entry, heard this client at that other client's place and
    // overwrote that entry's groups and commander flag with its own. It is
    // placed by the group and commander entries alone, else at the default.
    if (uid.isEmpty()) {
      if (clientID != own) {
        const Sound3DEntry *placing = placingEntry(
            server, channelID, isChannelCommander, serverGroups, channelGroup);
        if (placing)
          position = placing->m_pos;
        setClientPosition(scHandlerID, clientID, position);
      } else {
        setListenerPosition(scHandlerID, position);
      }
      return;
    }
    Sound3DEntry *entry =
        findEntry(server, channelID, Sound3DEntry::Client, uid);
    if (!entry) {
      // A client seen for the first time gets an entry at the default position. The map takes
      // ownership, and the entry is visible, so the next savePositions writes it too.
      entry = new Sound3DEntry(clientID, Sound3DEntry::Client, nickname, uid,
                               position, isChannelCommander);
      m_positions[server][channelID].append(entry);
    } else {
      // Client IDs change between connections while the unique identifier stays. If the entry
      // holds 7 and the library returns no identifier for 7, the entry takes over the present ID,
      // say 12. While 7 still has one, the ID is kept, so a second client with the same identifier
      // shares the entry without taking it over.
      if (clientString(scHandlerID, anyID(entry->m_id),
                       client_unique_identifier)
              .isEmpty())
        entry->m_id = clientID;
      entry->m_isChannelCommander = isChannelCommander;
    }
    entry->m_channelGroupId = channelGroup;
    entry->m_serverGroups = serverGroups;
    // Must follow the assignments above, since the source is resolved from the entry's groups and
    // commander flag. The position sent below does not depend on the result; placingEntry makes
    // that choice separately.
    resolvePositionSource(scHandlerID, entry);
    position = entry->m_pos;

    // The listener stays at its own entry. If the own client is in group 6 and that group's entry
    // is moved to x = 5, the other members are heard there while the listener does not move.
    if (clientID != own) {
      const Sound3DEntry *placing = placingEntry(
          server, channelID, isChannelCommander, serverGroups, channelGroup);
      if (placing)
        position = placing->m_pos;
    }
  }
  if (clientID == own)
    setListenerPosition(scHandlerID, position);
  else
    setClientPosition(scHandlerID, clientID, position);
}

// Compares the entry with the own channel's list, whatever channel its client is in. If the own
// client or channel cannot be queried, the previous source is left as it was.
void Sound3DManager::resolvePositionSource(uint64 scHandlerID,
                                           Sound3DEntry *entry) {
  if (!entry || entry->m_type != Sound3DEntry::Client)
    return;
  const QString server = serverUniqueIdentifier(scHandlerID);
  anyID own = 0;
  if (vmxclient_getClientID(scHandlerID, &own) != 0) {
    logInfo("Failed to get own client ID when setting 3D sound");
    return;
  }
  uint64 ownChannel = 0;
  if (vmxclient_getChannelOfClient(scHandlerID, own, &ownChannel) != 0) {
    logInfo("Failed to get clients channel ID when setting 3D sound");
    return;
  }
  entry->m_source = Sound3DEntry::FromOwn;
  entry->m_sourceGroupId = 0;
  // constFind is used because operator[] would insert an empty layout for an unknown server.
  // placeClient would then take the server as loaded and never read its stored positions.
  const auto server_ = m_positions.constFind(server);
  if (server_ == m_positions.constEnd())
    return;
  const auto list = server_->constFind(ownChannel);
  if (list == server_->constEnd())
    return;
  entry->resolveSource(*list);
}

// Returns the groups in ascending order, which is what gives the lowest one precedence in
// findServerGroupEntry and checkServerGroups. The text "10,9" becomes 9, 10. On failure the list
// is empty, and the client is placed as if it had no server group.
QList<uint64> Sound3DManager::queryClientServerGroups(uint64 scHandlerID,
                                                      anyID clientID) {
  char *text = nullptr;
  const unsigned error = vmxclient_getClientVariableAsString(
      scHandlerID, clientID, client_servergroups, &text);
  QList<uint64> groups;
  if (error != 0 || !text) {
    if (error != kInvalidClientId)
      logInfo("Failed to query client server groups: " +
              QByteArray::number(error));
    return groups;
  }
  // Skipping empty parts makes an empty text give no groups at all, rather than one group with ID
  // 0.
  for (const QString &part :
       QString::fromUtf8(text).split(QLatin1Char(','), Qt::SkipEmptyParts))
    groups.append(part.toULongLong(nullptr, 10));
  vmxclient_freeMemory(text);
  std::sort(groups.begin(), groups.end());
  return groups;
}

// A failed query counts as not being commander.
bool Sound3DManager::isChannelCommander(uint64 scHandlerID, anyID clientID) {
  int value = 0;
  if (vmxclient_getClientVariableAsInt(
          scHandlerID, clientID, client_is_channel_commander, &value) != 0) {
    logInfo("Error getting client is channelCommander");
    return false;
  }
  return value == 1;
}

bool Sound3DManager::setListenerPosition(uint64 scHandlerID,
                                         const Vector3D &position) {
  const VmxVector v{position.x, position.y, position.z};
  const unsigned error =
      vmxclient_set3DListenerAttributes(scHandlerID, &v, nullptr, nullptr);
  // The observer is told about failed calls too, together with the error, and gets client ID 0 for
  // the listener.
  if (sentObserver())
    sentObserver()(scHandlerID, 0, position, error);
  if (error == 0)
    return true;
  if (error != kNoPlaybackDevice)
    logInfo("Error setting 3D Listener attributes " +
            QByteArray::number(error));
  return false;
}

bool Sound3DManager::setClientPosition(uint64 scHandlerID, anyID clientID,
                                       const Vector3D &position) {
  uint64 channel = 0;
  // Only the success of this query matters, not the channel: a client the library can no longer
  // locate is dropped here, and neither the library call nor the observer is reached.
  if (clientID == 0 ||
      vmxclient_getChannelOfClient(scHandlerID, clientID, &channel) != 0)
    return false;
  const VmxVector v{position.x, position.y, position.z};
  const unsigned error =
      vmxclient_set3DClientAttributes(scHandlerID, clientID, &v);
  if (sentObserver())
    sentObserver()(scHandlerID, clientID, position, error);
  if (error == 0)
    return true;
  if (error != kNoPlaybackDevice)
    logInfo("Error setting 3D attributes" + QByteArray::number(clientID));
  return false;
}

QString Sound3DManager::serverUniqueIdentifier(uint64 scHandlerID) {
  char *text = nullptr;
  if (vmxclient_getServerVariableAsString(
          scHandlerID, virtualserver_unique_identifier, &text) != 0 ||
      !text)
    return {};
  const QString out = QString::fromUtf8(text);
  vmxclient_freeMemory(text);
  return out;
}

// Base64 may contain a slash, which is replaced so that it does not appear in the key: ">>?"
// encodes to "Pj4/" and becomes "Pj4_". The underscore is not in the standard Base64 alphabet, so
// two servers cannot end up with the same key.
QString Sound3DManager::positionsKey(const QString &serverUid) {
  return QString::fromLatin1(serverUid.toUtf8().toBase64())
      .replace(QLatin1Char('/'), QLatin1Char('_'));
}

void Sound3DManager::savePositions(const QString &serverUid) {
  // Once saved, memory and settings agree, so the mark set by keepUnapplied no longer holds.
  // loadPositions clears it for the same reason.
  m_unapplied.remove(serverUid);
  // A server the store never held has nothing to write: an empty row would
  // wipe what was stored for it.
  const auto found = m_positions.constFind(serverUid);
  if (found == m_positions.cend())
    return;
  QStringList lines;
  const ChannelLayouts &server = *found;
  for (auto channel = server.cbegin(); channel != server.cend(); ++channel) {
    lines << QStringLiteral("ChannelID=") + QString::number(channel.key());
    const QList<Sound3DEntry *> &list = channel.value();
    for (qsizetype i = 0; i < list.size(); ++i) {
      const Sound3DEntry *e = list.at(i);
      // Hidden entries are left out but still count for Order: with the second of three hidden,
      // 001 and 003 are written. loadPositions does not read Order.
      if (!e->m_visible)
        continue;
      lines << QStringLiteral("Name=") + e->m_name
            << QStringLiteral("Id=") + QString::number(e->m_id)
            << QStringLiteral("Uid=") + e->m_uid
            << QStringLiteral("Type=") + QString::number(e->m_type)
            << QStringLiteral("PosX=") + floatText(e->m_pos.x)
            << QStringLiteral("PosY=") + floatText(e->m_pos.y)
            << QStringLiteral("PosZ=") + floatText(e->m_pos.z)
            << QStringLiteral("Order=") +
                   QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
    }
  }
  SettingsDatabase *db = SettingsDatabase::instance();
  // The whole layout of a server is one value, so each save replaces all its channels at once.
  db->beginTransaction();
  db->setValue(kPositionsTable, positionsKey(serverUid),
               lines.join(QLatin1Char('\n')));
  db->commitTransaction();
}

void Sound3DManager::keepUnapplied(const QString &serverUid) {
  m_unapplied.insert(serverUid);
}

bool Sound3DManager::hasUnapplied(const QString &serverUid) {
  return m_unapplied.contains(serverUid);
}

// Replaces what is in memory with the stored layout. All entries of the server are deleted first,
// so pointers obtained earlier from the find methods are invalid afterwards and must be looked up
// again.
void Sound3DManager::loadPositions(const QString &serverUid) {
  m_unapplied.remove(serverUid);
  const auto old = m_positions.find(serverUid);
  if (old != m_positions.end()) {
    for (QList<Sound3DEntry *> &list : *old)
      qDeleteAll(list);
    m_positions.erase(old);
  }
  const QVariant value = SettingsDatabase::instance()->getValue(
      kPositionsTable, positionsKey(serverUid));
  // With nothing stored, the server stays out of the map. placeClient adds it when it creates the
  // first entry.
  if (!value.isValid() || value.isNull())
    return;
  // Every "ChannelID=" line starts a channel of its own. Split only where a
  // key repeats, it would join the record of the previous channel's last
  // entry and move that entry into the next channel; and a channel written
  // without visible entries would come back as a commander entry at the
  // origin.
  QList<QPair<uint64, QString>> blocks;
  for (const QString &line :
       value.toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    if (line.startsWith(QLatin1String("ChannelID="))) {
      // 10 is the length of "ChannelID=", so "ChannelID=42" starts the block of channel 42.
      blocks.append({line.mid(10).toULongLong(), QString()});
      continue;
    }
    // Lines ahead of the first channel line are collected under channel 0.
    if (blocks.isEmpty())
      blocks.append({0, QString()});
    // The split removed the line break, and it is put back so the records in the block remain
    // separate lines.
    blocks.last().second += line + QLatin1Char('\n');
  }
  for (const auto &[channel, text] : blocks) {
    for (const SettingsHash &record : recordListFromSetting(text)) {
      const int type = record.value(QStringLiteral("Type")).toString().toInt();
      const uint64 id =
          record.value(QStringLiteral("Id")).toString().toULongLong();
      const Vector3D pos{
          finiteOrZero(record.value(QStringLiteral("PosX")).toString()),
          finiteOrZero(record.value(QStringLiteral("PosY")).toString()),
          finiteOrZero(record.value(QStringLiteral("PosZ")).toString())};
      // Only the commander entry gets its flag here. The groups and the flag of a client entry are
      // not stored; placeClient fills them in when that client is placed.
      m_positions[serverUid][channel].append(new Sound3DEntry(
          id, type, record.value(QStringLiteral("Name")).toString(),
          record.value(QStringLiteral("Uid")).toString(), pos,
          type == Sound3DEntry::ChannelCommander));
    }
  }
}

// An empty uid matches the first entry of the type, which suits the commander entry but would pick
// an arbitrary client. The entry returned still belongs to the map and must not be deleted by the
// caller.
Sound3DEntry *Sound3DManager::findEntry(const QString &serverUid,
                                        uint64 channelID, int type,
                                        const QString &uid) {
  const auto server = m_positions.constFind(serverUid);
  if (server == m_positions.constEnd())
    return nullptr;
  const auto list = server->constFind(channelID);
  if (list == server->constEnd())
    return nullptr;
  for (Sound3DEntry *e : *list)
    if (e->m_type == type && (uid.isEmpty() || e->m_uid == uid))
      return e;
  return nullptr;
}

Sound3DEntry *Sound3DManager::findEntryById(const QString &serverUid,
                                            uint64 channelID, int type,
                                            uint64 id) {
  const auto server = m_positions.constFind(serverUid);
  if (server == m_positions.constEnd())
    return nullptr;
  const auto list = server->constFind(channelID);
  if (list == server->constEnd())
    return nullptr;
  // The type has to match as well, because m_id holds client, server group and channel group IDs,
  // and the same number can occur in each.
  for (Sound3DEntry *e : *list)
    if (e->m_type == type && e->m_id == id)
      return e;
  return nullptr;
}

Sound3DEntry *
Sound3DManager::findServerGroupEntry(const QString &serverUid, uint64 channelID,
                                     int type,
                                     const QList<uint64> &serverGroups) {
  if (type != Sound3DEntry::ServerGroup)
    return nullptr;
  // The order of serverGroups decides, not the order of the entries in the channel. With groups 6
  // and 9 and an entry only for 9, the lookup for 6 fails and the entry for 9 is returned.
  for (uint64 group : serverGroups)
    if (Sound3DEntry *e = findEntryById(serverUid, channelID, type, group))
      return e;
  return nullptr;
}
