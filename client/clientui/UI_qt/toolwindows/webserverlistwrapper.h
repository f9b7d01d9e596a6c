#pragma once
// Between the server-list window and the server-list client: turns the
// window's filter into the client's, issues its three requests and turns
// the result callbacks (on the client's worker thread, or at once from its
// cache) into queued-safe signals with Qt types. Place names get their
// display capitalisation here.

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

namespace Vocamesh3WebList {
class ClientClient;
}

using StringIntMap = QMap<QString, int>;
Q_DECLARE_METATYPE(StringIntMap)

struct WebServerListFilter {
    QString name;
    int nameMode = 0;  // 0 "Starts with", 1 "Contains"
    int passwordChoice = 0;
    int countryId = -1;  // -1 all, -2 own
    int regionId = -1;
    int cityId = -1;
    bool hideEmpty = false;
    bool hideFull = false;
    bool usersRange = false;
    int usersMin = 0;
    int usersMax = 0;
    int slotsRange = 0;
    int slotsMin = 0;
    int slotsMax = 0;
    int createChannelsChoice = 0;
};

class WebServerListWrapper : public QObject {
    Q_OBJECT

public:
    static constexpr quint16 kServicePort = 2010;

    // host/port: the service (empty/0: "WebServerList"/"ServiceHost" and
    // port 2010); tests hand their fixture's.
    explicit WebServerListWrapper(QObject* parent, const QString& host = QString(), quint16 port = 0);
    ~WebServerListWrapper() override;

    StringIntMap countries() const;
    void requestServers(const WebServerListFilter& filter);
    void requestRegionsForCountry(int countryId);
    void requestCitiesForRegion(int regionId);

    static QString configuredHost();
    static QString cachePath();
    // What the user is told for a library error code.
    QString clientErrorMessage(int error) const;

signals:
    void receiveError(QString text);
    void receiveOutOfSyncError(QString text);
    void receiveInvalidLocationError(int which);
    void receiveServer(QString name, ushort maxClients, ushort currentClients, bool hasPassword,
                       bool canCreateChannels, QString country, QString region, QString city, QString address,
                       ushort port);
    void receiveServerDone();
    void receiveRegionsForCountry(int countryId, StringIntMap regions);
    void receiveCitiesForRegion(int regionId, StringIntMap cities);

private:
    // False when the error ended the answer (a signal was emitted).
    bool handleClientError(int error);

    std::unique_ptr<Vocamesh3WebList::ClientClient> m_pClient;
    std::atomic<bool> m_serverRequestPending{false};
};
