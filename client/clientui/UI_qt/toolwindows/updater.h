#pragma once
// One update check, news check, or both, for the main window: asks the
// update service, picks the configured release channel's latest build,
// keeps the latest server release for the outdated-server notice, fetches
// news when its version changed and offers a newer build in the update
// dialog. Accepting starts the separate update program and ends this one.

#include <QDate>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include <vmxclient/vmxclient_types.h>

class QWidget;

class Updater : public QObject {
    Q_OBJECT

public:
    // What the updater asks of the main window.
    struct Hooks {
        std::function<void(const QString& newsText)> showNews;
        std::function<void()> quitApplication;
    };
    // The stored schedule of server releases: date (ISO text) -> the lowest
    // server build that counts as current from that day on.
    struct ServerVersions {
        QString latestVersion;
        QMap<QString, quint64> builds;
    };

    // host/port: the update service (empty/0: the settings); tests hand
    // their fixture's.
    Updater(QWidget* parent, Hooks hooks, const QString& host = QString(), quint16 port = 0);
    ~Updater() override;

    static bool exists() { return s_exists; }
    void checkForUpdate(bool automatic, bool newsOnly);

    static void showServerVersionNotice(uint64 serverConnectionHandlerID, QWidget* parent);
    // The same for a server build and its version text (read only when the
    // notice is due).
    static void showServerVersionNotice(qint64 serverBuild, const std::function<QString()>& serverVersionText,
                                        QWidget* parent);
    static QString platformName();
    // The channel's element of the answer ("update.ini" decides), "" when
    // the answer is too short for it.
    static QString latestVersionForChannel(const QStringList& answer);
    static ServerVersions loadServerVersions();
    static void saveServerVersions(const ServerVersions& versions);
    // The full path of the update program.
    static QString updateProgramPath();
    // The arguments the update program gets for a build.
    static QStringList updateArguments(const QString& build, const QString& version, const QString& newsText);

    // Tests: "today" (null restores the system date).
    static void setTodayForTesting(std::function<QDate()> today);

signals:
    void updateDone();

public slots:
    void onUpdateCheckAvailable(QStringList answer);
    void onUpdateCheckFailed();
    void onNewsCheckAvailable(QStringList answer);
    void onNewsCheckFailed();
    void onUpdateStarted();
    void onUpdateFailed();

private:
    bool checkForNews();
    bool evaluateUpdate();
    void recordLatestServerVersion();
    void finish();
    static QDate today();

    static bool s_exists;
    QWidget* m_parentWidget = nullptr;
    Hooks m_hooks;
    QString m_host;
    quint16 m_port = 0;
    bool m_automatic = false;
    bool m_newsOnly = false;
    QStringList m_answer;
    QString m_newsText;
    QString m_alphaBuild;
};
