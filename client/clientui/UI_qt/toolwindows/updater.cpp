/*
 * Runs one update or news check, from the request to the start of the update program. The answer
 * goes through checkForNews(), which may send a second request, to evaluateUpdate(), which decides
 * and asks the user. Dialogs run event loops of their own that can destroy the updater, so the
 * code after them tests a QPointer before it goes on. Apart from that run, static functions keep a
 * dated schedule of server builds in the settings and compare connected servers with it.
 */
#include "toolwindows/updater.h"

#include "toolwindows/updatechecker.h"
#include "toolwindows/updatecheckerconfig.h"
#include "toolwindows/updatedialog.h"
#include "toolwindows/updatestarter.h"

#include "foundation/bbcodetext.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"
#include "shell/platform/platformhelpers.h"
#include "widgets/dialogprompts.h"

#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QWidget>

#include <limits>

#include <vmxclient/vmxclient.h>

// Set by the constructor and cleared by the destructor. As finish() only schedules the deletion,
// exists() stays true until the event loop has carried it out.
bool Updater::s_exists = false;

namespace {
const QString kGeneral = QStringLiteral("General");
const QString kNews = QStringLiteral("News");

std::function<QDate()>& todayOverride() {
    static std::function<QDate()> f;
    return f;
}

SettingsDatabase* db() { return SettingsDatabase::instance(); }

// Read-only data of the program: its data folder, as the change log's.
QString updateIniPath() { return ConfigLocation::applicationPath() + QStringLiteral("update.ini"); }

// Splits "build#version" at its first "#"; without one the whole is the build.
void splitRelease(const QString& element, QString* build, QString* version) {
    const qsizetype hash = element.indexOf(QLatin1Char('#'));
    *build = hash < 0 ? element : element.left(hash);
    *version = hash < 0 ? QString() : element.mid(hash + 1);
}
}  // namespace

Updater::Updater(QWidget* parent, Hooks hooks, const QString& host, quint16 port)
    : QObject(parent), m_parentWidget(parent), m_hooks(std::move(hooks)), m_host(host), m_port(port) {
    s_exists = true;
}

Updater::~Updater() {
    // The checker has no parent, so it is ended here. This destructor can run inside one of the
    // checker's own signals, when the window closes under an open box, hence deleteLater() and no
    // direct delete.
    if (UpdateChecker* checker = UpdateChecker::instance()) {
        checker->disconnect(this);
        checker->deleteLater();
    }
    s_exists = false;
}

void Updater::setTodayForTesting(std::function<QDate()> today) { todayOverride() = std::move(today); }

QDate Updater::today() { return todayOverride() ? todayOverride()() : QDate::currentDate(); }

QString Updater::platformName() { return QString::fromLatin1(updateconfig::kPlatformName); }

QString Updater::updateProgramPath() {
    return ConfigLocation::applicationDirPath() + QString::fromLatin1(updateconfig::kUpdateProgram);
}

void Updater::checkForUpdate(bool automatic, bool newsOnly) {
    uilog::write(LogLevel_INFO, QStringLiteral("Checking for updates..."), QString());
    m_automatic = automatic;
    m_newsOnly = newsOnly;
    if (QFileInfo(updateIniPath()).isFile()) {
        QSettings ini(updateIniPath(), QSettings::IniFormat);
        // A non-empty alpha entry with a numeric alphaRevno fixes the build to offer, and
        // evaluateUpdate() then takes it in place of the answer's element. If the text is no
        // number, the answer decides.
        if (!ini.value(QStringLiteral("Channel/alpha")).toString().isEmpty()) {
            bool ok = false;
            const QString revno = ini.value(QStringLiteral("Channel/alphaRevno")).toString();
            revno.toLongLong(&ok);
            if (ok) m_alphaBuild = revno;
        }
    }
    UpdateChecker::create(m_host, m_port);
    UpdateChecker* checker = UpdateChecker::instance();
    connect(checker, &UpdateChecker::updateCheckAvailable, this, &Updater::onUpdateCheckAvailable);
    connect(checker, &UpdateChecker::updateCheckFailed, this, &Updater::onUpdateCheckFailed);
    checker->start();
}

void Updater::finish() { deleteLater(); }

void Updater::onUpdateCheckAvailable(QStringList answer) {
    m_answer = answer;
    db()->setValue(kGeneral, QStringLiteral("CurrentVersions"), answer.join(QLatin1Char('\n')));
    // True means the evaluation is left to the news slots or has already run there; going on would
    // do it twice.
    if (checkForNews()) return;
    if (evaluateUpdate()) finish();
}

bool Updater::checkForNews() {
    if (m_answer.size() < 5) return false;
    // A news-only check drops the closed and disabled marks, so onNewsCheckAvailable() shows the
    // text even if news was turned off before.
    if (m_newsOnly) {
        db()->remove(kNews, QStringLiteral("NewsClosed"));
        db()->remove(kNews, QStringLiteral("NewsDisabled"));
    }
    const QString stored = db()->getValue(kNews, QStringLiteral("NewsVersion"), QString()).toString();
    const QString version = m_answer.at(4);
    if (stored != version) {
        db()->setValue(kNews, QStringLiteral("NewsVersion"), version);
        UpdateChecker* checker = UpdateChecker::instance();
        if (checker == nullptr) return false;
        // The second answer comes through the same signal. Without the disconnect, the news text
        // would also reach onUpdateCheckAvailable() and be stored and read as a version list.
        checker->disconnect(this);
        connect(checker, &UpdateChecker::updateCheckAvailable, this, &Updater::onNewsCheckAvailable);
        connect(checker, &UpdateChecker::updateCheckFailed, this, &Updater::onNewsCheckFailed);
        checker->sendRequest(QByteArrayLiteral("*"));
        return true;
    }
    // Unchanged news comes from the settings. A full check needs it only for the update program's
    // arguments; a news-only check hands it to the slot as if it had just arrived.
    m_newsText = db()->getValue(kNews, QStringLiteral("NewsText"), QString()).toString();
    if (m_newsOnly) onNewsCheckAvailable(QStringList{m_newsText});
    return m_newsOnly;
}

void Updater::onNewsCheckAvailable(QStringList answer) {
    if (answer.isEmpty()) {
        m_newsText.clear();
    } else {
        m_newsText = answer.first();
        db()->setValue(kNews, QStringLiteral("NewsText"), m_newsText);
        db()->remove(kNews, QStringLiteral("NewsClosed"));
        if (!db()->getValue(kNews, QStringLiteral("NewsDisabled"), false).toBool() && m_hooks.showNews)
            m_hooks.showNews(m_newsText);
    }
    if (evaluateUpdate()) finish();
}

void Updater::onNewsCheckFailed() { finish(); }

QString Updater::latestVersionForChannel(const QStringList& answer) {
    // Index 0 is the default channel, 1 beta and 2 alpha; alpha wins when both are set. Past the
    // end of a short answer, value() gives an empty string.
    int index = 0;
    if (QFileInfo(updateIniPath()).isFile()) {
        QSettings ini(updateIniPath(), QSettings::IniFormat);
        if (!ini.value(QStringLiteral("Channel/alpha")).toString().isEmpty())
            index = 2;
        else if (ini.value(QStringLiteral("Channel/beta"), false).toBool())
            index = 1;
    }
    return answer.value(index);
}

// Returns true when the caller has to call finish(). False means that the updater is already gone,
// or that the starter is at work and its signals will end the updater.
bool Updater::evaluateUpdate() {
    if (m_newsOnly) return true;
    // Every box below, and a receiver of updateDone(), runs a loop of its
    // own, in which the main window can close (a quit by signal) and take
    // this updater with it: the caller then must not end it a second time.
    const QPointer<Updater> self(this);
    // Done before the channel is looked at, so the schedule is kept up even when the client is
    // current or the answer lacks its channel.
    recordLatestServerVersion();
    // The channel's index in latestVersionForChannel() plus one: beta reads index 1 and so needs
    // two elements. Both places have to test the settings in the same order.
    const int needed = [] {
        if (!QFileInfo(updateIniPath()).isFile()) return 1;
        QSettings ini(updateIniPath(), QSettings::IniFormat);
        if (!ini.value(QStringLiteral("Channel/alpha")).toString().isEmpty()) return 3;
        return ini.value(QStringLiteral("Channel/beta"), false).toBool() ? 2 : 1;
    }();
    QString latest = m_alphaBuild;
    if (latest.isEmpty()) {
        // An answer without the channel's element tells nothing about it:
        // the check counts as failed (a manual one says so) rather than
        // offering an empty build or claiming the client is up to date.
        if (m_answer.size() < needed) {
            uilog::write(LogLevel_INFO, QStringLiteral("Update check answer has no entry for this channel"),
                         QString());
            if (m_automatic)
                emit updateDone();
            else
                DialogPrompts::current().warning(m_parentWidget, tr("Error"),
                                                 tr("Failed to query latest client version from update server."));
            return !self.isNull();
        }
        latest = latestVersionForChannel(m_answer);
    }
    QString build;
    QString version;
    splitRelease(latest, &build, &version);
    uint64 own = 0;
    vmxclient_getClientLibVersionNumber(&own);
    const QString ownBuild = QString::number(own);
    uilog::write(LogLevel_INFO,
                 QStringLiteral("Update check, my version: ") + ownBuild + QStringLiteral(", latest version: ") +
                     build,
                 QString());
    if (ownBuild == build) {
        if (m_automatic)
            emit updateDone();
        else
            DialogPrompts::current().information(m_parentWidget, tr("Checking for Update"),
                                                 tr("You are already running the latest version."));
        return !self.isNull();
    }
    auto* dialog = new UpdateDialog(build, version, m_parentWidget);
    // The parent window deletes the dialog if it goes away during exec(). The guard is then null
    // and the delete does nothing; a plain pointer would be deleted twice.
    QPointer<UpdateDialog> guard(dialog);
    const int result = DialogPrompts::current().exec(dialog);
    delete guard.data();
    if (!self) return false;
    if (result != QDialog::Accepted) {
        if (m_automatic) emit updateDone();
        return !self.isNull();
    }
    // The starter is a child of the updater and reports from the event loop, so neither slot can
    // run before this function has returned.
    auto* starter = new UpdateStarterLinux(this);
    connect(starter, &UpdateStarter::succeeded, this, &Updater::onUpdateStarted);
    connect(starter, &UpdateStarter::failed, this, &Updater::onUpdateFailed);
    starter->start(updateProgramPath(), updateArguments(build, version, m_newsText));
    return false;
}

QStringList Updater::updateArguments(const QString& build, const QString& version, const QString& newsText) {
    // An empty version becomes "#", so the argument after the build is never empty. Build 1234
    // without a version and with news Hi ends in 1234, # and "Hi"; the quotes are part of the
    // argument, as no shell strips them.
    QStringList arguments{QStringLiteral("--nouser"), platformName(), build,
                          version.isEmpty() ? QStringLiteral("#") : version};
    if (!newsText.isEmpty()) arguments << QLatin1Char('"') + newsText + QLatin1Char('"');
    return arguments;
}

void Updater::onUpdateStarted() {
    // Scheduled before the hook runs, as the hook may take this object down with the main window.
    finish();
    if (m_hooks.quitApplication) m_hooks.quitApplication();
}

void Updater::onUpdateFailed() {
    uilog::write(LogLevel_ERROR, QStringLiteral("Failed to start update process"), QString());
    const QPointer<Updater> self(this);
    DialogPrompts::current().warning(m_parentWidget, tr("Error"), tr("Failed to start updater."));
    // Gone with the main window while the box was open.
    if (self) finish();
}

void Updater::onUpdateCheckFailed() {
    const QPointer<Updater> self(this);
    if (m_automatic)
        emit updateDone();
    else
        DialogPrompts::current().warning(m_parentWidget, tr("Error"),
                                         tr("Failed to query latest client version from update server."));
    // Gone with the main window while the box was open.
    if (self) finish();
}

Updater::ServerVersions Updater::loadServerVersions() {
    ServerVersions versions;
    const QString text = db()->getValue(kGeneral, QStringLiteral("Versions"), QString()).toString();
    // Each line is LatestVersion=3.1 or an ISO date, "=" and a build. Lines without "=" are
    // skipped, and a build that is no number becomes 0. ISO dates sort as text in date order, on
    // which the notice relies.
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == QLatin1String("LatestVersion"))
            versions.latestVersion = value;
        else
            versions.builds.insert(key, value.toULongLong());
    }
    return versions;
}

void Updater::saveServerVersions(const ServerVersions& versions) {
    QStringList lines{QStringLiteral("LatestVersion=") + versions.latestVersion};
    for (auto it = versions.builds.cbegin(); it != versions.builds.cend(); ++it)
        lines << it.key() + QLatin1Char('=') + QString::number(it.value());
    db()->setValue(kGeneral, QStringLiteral("Versions"), lines.join(QLatin1Char('\n')));
}

void Updater::recordLatestServerVersion() {
    const QString element = m_answer.size() >= 4 ? m_answer.at(3) : QString();
    QString buildText;
    QString version;
    splitRelease(element, &buildText, &version);
    const quint64 build = buildText.toULongLong();
    ServerVersions versions = loadServerVersions();
    if (!versions.builds.isEmpty() && versions.builds.first() == build) return;
    // The release counts from seven days after today: recorded on the 1st, it takes effect on the
    // 8th. Another one recorded the same day replaces it, as the date is the key.
    versions.builds.insert(today().addDays(7).toString(Qt::ISODate), build);
    versions.latestVersion = version;
    saveServerVersions(versions);
}

void Updater::showServerVersionNotice(uint64 serverConnectionHandlerID, QWidget* parent) {
    const qint64 serverBuild = getServerBuildNumber(serverConnectionHandlerID);
    if (serverBuild == 0) return;
    // Passed as a callback, so the library is asked for the text only when a notice is due. Its
    // string is copied and then released with the library's own function.
    showServerVersionNotice(serverBuild, [serverConnectionHandlerID] {
        char* raw = nullptr;
        QString version;
        if (vmxclient_getServerVariableAsString(serverConnectionHandlerID, virtualserver_version, &raw) == ERROR_ok &&
            raw != nullptr) {
            version = QString::fromUtf8(raw);
            vmxclient_freeMemory(raw);
        }
        return version;
    }, parent);
}

void Updater::showServerVersionNotice(qint64 serverBuild, const std::function<QString()>& serverVersionText,
                                      QWidget* parent) {
    // An unknown build (-1) is the largest build: it is never below the
    // threshold, but the schedule is still pruned, or entries long past
    // would pile up for every server that hides its build.
    if (serverBuild == 0) return;
    const quint64 build = serverBuild < 0 ? std::numeric_limits<quint64>::max() : static_cast<quint64>(serverBuild);
    ServerVersions versions = loadServerVersions();
    const QString now = today().toString(Qt::ISODate);
    quint64 threshold = 0;
    QString inForce;
    // Finds the last entry whose day has come. With entries for the 1st (build 10), the 8th (20)
    // and the 15th (30), the 9th gives threshold 20: a server with build 15 is outdated, one with
    // 20 is not. The keys are sorted, so the first later day ends the loop.
    for (auto it = versions.builds.cbegin(); it != versions.builds.cend(); ++it) {
        if (it.key() > now) break;
        inForce = it.key();
        threshold = it.value();
    }
    bool removed = false;
    // In that example the 1st is dropped, while the 8th and the 15th stay. If no day has come yet,
    // nothing is removed and the threshold of 0 prevents a notice.
    if (!inForce.isEmpty()) {
        while (!versions.builds.isEmpty() && versions.builds.firstKey() < inForce) {
            versions.builds.remove(versions.builds.firstKey());
            removed = true;
        }
    }
    if (!platform::helpers().isForegroundWindowFullscreen() && threshold != 0 && build < threshold) {
        QString serverVersion = serverVersionText();
        if (!serverVersion.isEmpty()) {
            // "3.1 [Build: 15]" is shown as "3.1".
            const qsizetype cut = serverVersion.indexOf(QLatin1String(" [Build"));
            if (cut >= 0) serverVersion.truncate(cut);
            // The three values go in through one arg() call, so a "%2" inside the server's text is
            // not taken for a placeholder.
            const QString page = QString::fromLatin1(updateconfig::kServerDownloadPage);
            const QString link = bbcodeToHtml(escapeHtml(QStringLiteral("[URL]") + page + QStringLiteral("[/URL]")));
            // Both versions come from outside (the server, the update
            // answer) and are shown as text.
            const QString text =
                tr("<p>This server is running version (%1). A new version (%2) is available.</p><p>Please notify "
                   "the person in charge that an updated server is available at %3.</p>")
                    .arg(escapeHtml(serverVersion), escapeHtml(versions.latestVersion), link);
            DialogPrompts::current().information(parent, tr("New server version available"), text);
        }
    }
    // Reached without a notice too, so a full-screen window in front holds back the box but not
    // the pruning.
    if (removed) saveServerVersions(versions);
}
