/*
 * Translates the window's filter into a FindServerFilter, gives it to the list client together
 * with a callback, and reports the outcome as signals. The constructor creates the client and
 * loads its cache; the destructor saves that cache again. Each request allocates a shared result
 * container that goes both to the client and into the callback, which reads it once the answer is
 * in. Every callback first passes its error to handleClientError, which either lets it go on or
 * emits the one signal that ends the answer. Without a client the requests return silently and the
 * country map is empty.
 */
#include "toolwindows/webserverlistwrapper.h"

#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"

#include "accounting/networkaddress.h"
#include "accounting/sockets.h"
#include "tools/webserverlist/clientclient.h"

#include <QDir>

using namespace Vocamesh3WebList;

namespace {
// The project's own list service; "WebServerList"/"ServiceHost" overrides it.
constexpr const char* kDefaultServiceHost = "serverlist.vocamesh.com";
}  // namespace

// A setting that holds only blanks counts as not set, because the value is trimmed before the
// test.
QString WebServerListWrapper::configuredHost() {
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString host = db != nullptr
                             ? db->getValue(QStringLiteral("WebServerList"), QStringLiteral("ServiceHost")).toString().trimmed()
                             : QString();
    return host.isEmpty() ? QString::fromLatin1(kDefaultServiceHost) : host;
}

// The folder is appended without a separator, so configPath() has to end in one. The destructor
// builds the same "cache" folder by itself; change both together.
QString WebServerListWrapper::cachePath() {
    return ConfigLocation::configPath() + QStringLiteral("cache/webserverlistcache.dat");
}

WebServerListWrapper::WebServerListWrapper(QObject* parent, const QString& host, quint16 port) : QObject(parent) {
    // The result signals may be emitted on the client's worker thread. A queued connection can
    // only copy an argument whose type is registered under the name used in the signal.
    qRegisterMetaType<StringIntMap>("StringIntMap");
    Vocamesh3Accounting::initWinsock();
    const QString h = host.isEmpty() ? configuredHost() : host;
    try {
        m_pClient = std::make_unique<ClientClient>(
            Vocamesh3Accounting::NetworkAddress(h.toStdString(), port == 0 ? kServicePort : port, true));
        m_pClient->loadCache(cachePath().toStdString());
    } catch (const std::exception&) {
        // An exception from loadCache lands here too, so a client that was created but failed on
        // its cache is dropped as well.
        uilog::warning(QStringLiteral("Server list client could not be created"));
        m_pClient.reset();
    }
}

WebServerListWrapper::~WebServerListWrapper() {
    if (m_pClient) {
        // The folder has to exist before the cache is written into it; mkpath does nothing when it
        // is already there.
        QDir().mkpath(ConfigLocation::configPath() + QStringLiteral("cache"));
        m_pClient->saveCache(cachePath().toStdString());
        // Destroyed by hand, because members otherwise go only after the destructor body, which
        // would be after the socket cleanup below.
        m_pClient.reset();
    }
    Vocamesh3Accounting::cleanupWinsock();
}

StringIntMap WebServerListWrapper::countries() const {
    StringIntMap map;
    if (!m_pClient) return map;
    // The map is keyed by display name: two names that become equal through capitalisation share
    // one entry, and the later id wins.
    for (const auto& [id, name] : m_pClient->countries()) map.insert(capitalizeName(QString::fromStdString(name)), id);
    return map;
}

void WebServerListWrapper::requestServers(const WebServerListFilter& f) {
    // One server list request at a time: a second call while one is pending is dropped without a
    // signal.
    if (!m_pClient || m_serverRequestPending) return;
    // A fresh filter: every option 0, the second two-bit option (mask bits
    // 4-5) among them. The client offers no setter for that option, and it
    // stays 0 for every request.
    FindServerFilter filter;
    if (!f.name.isEmpty()) {
        // The window and the client number the modes differently: 0 becomes 2, 1 stays 1, and
        // other values become 0.
        const uint32_t mode = f.nameMode == 0 ? 2 : f.nameMode == 1 ? 1 : 0;
        filter.setNameFilter(mode, f.name.toUtf8().toStdString());
    } else {
        filter.setNameFilter(0, std::string());
    }
    filter.setFlag(f.passwordChoice == 1 ? 2 : f.passwordChoice == 2 ? 1 : 0);
    // Only real ids pass here; -1 (all) and -2 (own) set nothing in these three lines.
    if (f.countryId >= 0) filter.setLocation(4, static_cast<uint32_t>(f.countryId));
    if (f.regionId >= 0) filter.setLocation(5, static_cast<uint32_t>(f.regionId));
    if (f.cityId >= 0) filter.setLocation(6, static_cast<uint32_t>(f.cityId));
    // The narrowest "own" choice wins: with both city and region at -2 only setLocation(3, 0) is
    // called.
    if (f.cityId == -2)
        filter.setLocation(3, 0);
    else if (f.regionId == -2)
        filter.setLocation(2, 0);
    else if (f.countryId == -2)
        filter.setLocation(1, 0);
    if (f.hideEmpty) filter.setHideEmpty(true);
    if (f.hideFull) filter.setHideFull(true);
    if (f.usersRange) {
        // Negative limits are raised to 0 first, since the cast would turn -1 into 4294967295.
        filter.setClientsMin(static_cast<uint32_t>(qMax(0, f.usersMin)));
        filter.setClientsMax(static_cast<uint32_t>(qMax(0, f.usersMax)));
    }
    if (f.slotsRange == 1) {
        filter.setMaxClientsMin(static_cast<uint32_t>(qMax(0, f.slotsMin)));
        filter.setMaxClientsMax(static_cast<uint32_t>(qMax(0, f.slotsMax)));
    }
    filter.setCreateChannelsFilter(f.createChannelsChoice == 1 ? 2 : f.createChannelsChoice == 2 ? 1 : 0);
    // Set before the call, because the client may answer at once from its cache. Set afterwards,
    // it would overwrite the callback's reset and block every later request.
    m_serverRequestPending = true;
    auto list = std::make_shared<ClientClient::ServerList>();
    m_pClient->requestServers(filter, ClientClient::makeCallback([this, list](uint32_t, ClientError error) {
                                  // Cleared before the error check, so that a failed request does
                                  // not block the next one.
                                  m_serverRequestPending = false;
                                  if (!handleClientError(error)) return;
                                  const ClientClient::ServerList servers = *list;
                                  for (const ServerData& s : servers) {
                                      emit receiveServer(QString::fromUtf8(s.name.data(), qsizetype(s.name.size())),
                                                         s.maxClients, s.currentClients,
                                                         (s.flags & ServerData::kFlagPassword) != 0,
                                                         (s.flags & ServerData::kFlagCreateChannels) != 0,
                                                         capitalizeName(QString::fromStdString(s.countryName)),
                                                         capitalizeName(QString::fromStdString(s.regionName)),
                                                         capitalizeName(QString::fromStdString(s.cityName)),
                                                         capitalizeName(QString::fromStdString(s.address)), s.port);
                                  }
                                  // Emitted after the last row, and also when the list is empty;
                                  // an error ends the answer without it.
                                  emit receiveServerDone();
                              }),
                              list);
}

namespace {
StringIntMap toStringIntMap(const ClientClient::NameMap& names) {
    StringIntMap map;
    for (const auto& [id, name] : names) map.insert(capitalizeName(QString::fromStdString(name)), id);
    return map;
}
}  // namespace

void WebServerListWrapper::requestRegionsForCountry(int countryId) {
    if (!m_pClient) return;
    auto map = std::make_shared<ClientClient::NameMap>();
    // The signal returns the caller's own id, so a receiver can match the answer to its request;
    // nothing here limits how many such requests run at once.
    m_pClient->requestRegionsForCountry(static_cast<uint16_t>(countryId),
                                        ClientClient::makeCallback([this, countryId, map](uint32_t, ClientError error) {
                                            if (!handleClientError(error)) return;
                                            emit receiveRegionsForCountry(countryId, toStringIntMap(*map));
                                        }),
                                        map);
}

void WebServerListWrapper::requestCitiesForRegion(int regionId) {
    if (!m_pClient) return;
    auto map = std::make_shared<ClientClient::NameMap>();
    m_pClient->requestCitiesForRegion(static_cast<uint32_t>(regionId),
                                      ClientClient::makeCallback([this, regionId, map](uint32_t, ClientError error) {
                                          if (!handleClientError(error)) return;
                                          emit receiveCitiesForRegion(regionId, toStringIntMap(*map));
                                      }),
                                      map);
}

QString WebServerListWrapper::clientErrorMessage(int error) const {
    switch (error) {
    case CE_SERVER_DB_OUT_OF_SYNC:
        return tr("Server database changed, reloading list.");
    case CE_TOO_MANY_QUERIES:
        return tr("Too many requests, next request available in about %1 seconds.")
            .arg(m_pClient ? m_pClient->secondsUntilNextRequest() : 0);
    case CE_COULD_NOT_CONTACT_SERVER:
        return tr("Failed to connect to weblist server.");
    case CE_CANCELED:
        return QString();
    default:
        return QString::fromStdString(clientErrorToString(static_cast<ClientError>(error)));
    }
}

// Cancellation takes the default branch and arrives as receiveError with an empty text, so
// receivers must be ready for that.
bool WebServerListWrapper::handleClientError(int error) {
    switch (error) {
    case CE_NO_ERROR:
        return true;
    case CE_SERVER_DB_OUT_OF_SYNC:
        emit receiveOutOfSyncError(clientErrorMessage(error));
        return false;
    case CE_INVALID_COUNTRY_ID:
        // The argument names the level that was refused: 0 country, 1 region, 2 city.
        emit receiveInvalidLocationError(0);
        return false;
    case CE_INVALID_REGION_ID:
        emit receiveInvalidLocationError(1);
        return false;
    case CE_INVALID_CITY_ID:
        emit receiveInvalidLocationError(2);
        return false;
    default:
        emit receiveError(clientErrorMessage(error));
        return false;
    }
}
