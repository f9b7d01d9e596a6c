#include "shell/startup.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMap>
#include <QMessageBox>
#include <QMetaType>
#include <QPointer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QTranslator>
#include <QUuid>

#include <memory>

#include "foundation/clienthelpers.h"
#include "foundation/configlocation.h"
#include "foundation/countries.h"
#include "foundation/scopedtimer.h"
#include "foundation/uilog.h"
#include "shell/masterpassword.h"
#include "shell/platform/platformhelpers.h"
#include "shell/pluginassociation.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/singleinstancechecker.h"
#include "shell/startupscreenshot.h"
#include "shell/startupsignalbridge.h"
#include "shell/styles.h"
#include "foundation/settings/settingsconverterhelper.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/textformat.h"
#include "widgets/profilemanager.h"

#include <vmxclient/vmxclient_types.h>

using StringIntMap = QMap<QString, int>;
using ClientsList = QList<anyID>;
using ChannelsList = QList<uint64>;

namespace startup {

namespace {

const QString kNoSingleInstance = QStringLiteral("-nosingleinstance");

bool isForwarded(const QString& argument) {
    return argument.startsWith(QLatin1String("vmxserver://")) || argument.startsWith(QLatin1String("connectbookmark="));
}

}  // namespace

void loadTranslator(QTranslator& translator, const QString& baseName, const QString& language, bool qtFallback) {
    const QString ownPath = ConfigLocation::applicationPath() + QStringLiteral("translations/") + baseName + language;
    if (!translator.load(ownPath) && qtFallback)
        (void)translator.load(baseName + language, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    QCoreApplication::installTranslator(&translator);
}

void registerMetaTypes() {
    qRegisterMetaType<anyID>("anyID");
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<uint64*>("uint64*");
    qRegisterMetaType<ConnectInfo>("ConnectInfo");
    qRegisterMetaType<StringIntMap>("StringIntMap");
    qRegisterMetaType<ClientsList>("ClientsList");
    qRegisterMetaType<ChannelsList>("ChannelsList");
    qRegisterMetaType<PluginBookmarkList**>("PluginBookmarkList**");
    qRegisterMetaType<PluginConnectTab>("PluginConnectTab");
    qRegisterMetaType<QUuid>("QUuid");
}

QString handOverMessage(const QStringList& arguments) {
    QString message = QStringLiteral("#");
    if (arguments.contains(kNoSingleInstance)) return message;
    for (const QString& argument : arguments)
        if (isForwarded(argument)) message += argument + QLatin1Char('#');
    return message;
}

void ensureConfigFolder(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).isDir()) return;
    if (!QDir().mkpath(path)) return;
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool checkSettingsVersion(const QString& configPath) {
    SettingsDatabase* settings = SettingsDatabase::instance();
    if (!settings->database().isOpen()) return true;
    const int version = settings->getValue(QStringLiteral("General"), QStringLiteral("DatabaseVersion"), 0).toInt();
    if (version <= kSettingsVersion) return true;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Information"),
                    QStringLiteral("<p style=\"color:red;font-weight:bold\">Your Vocamesh client is too old to read the "
                                   "settings files.</p><p>If you proceed, you risk destroying your settings.<br>Please "
                                   "update your Vocamesh client or make sure you have a backup of your settings "
                                   "files.</p><p>You can <strong>Ignore</strong> this warning and start anyways or "
                                   "<strong>Abort</strong> and update Vocamesh.</p>"),
                    QMessageBox::Ignore | QMessageBox::Abort);
    box.setDefaultButton(QMessageBox::Abort);
    if (box.exec() != QMessageBox::Ignore) return false;
    QFile::copy(configPath + QStringLiteral("settings.db"),
                configPath + QStringLiteral("settings_%1.db").arg(version));
    return true;
}

bool checkSettingsWritable() {
    SettingsDatabase* settings = SettingsDatabase::instance();
    // A store that opened read-only loses every change as surely as one that
    // did not open at all.
    if (settings->database().isOpen() && settings->isWritable()) return true;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"),
                    QStringLiteral("<span style=\"font-weight:bold; color: red\"><p>Vocamesh 3 cannot write to the "
                                   "configuration file:<br>%1</p><p>You can use Vocamesh 3, but all settings will be "
                                   "lost!</p></span>")
                        .arg(settings->database().databaseName().toHtmlEscaped()),
                    QMessageBox::Ignore | QMessageBox::Abort);
    box.setDefaultButton(QMessageBox::Abort);
    return box.exec() == QMessageBox::Ignore;
}

std::function<void()> signalQuit(MainWindowHost* window, std::function<void()> noWindow) {
    QPointer<QWidget> alive(window ? window->widget() : nullptr);
    return [window, alive, noWindow = std::move(noWindow)] {
        if (window && alive)
            window->quit();
        else if (noWindow)
            noWindow();
    };
}

int run(int& argc, char** argv, const VMXApplication::MainWindowFactory& factory) {
    // 1, 2: meta types; Qt's generator seeds itself, and every random
    // number of the interface comes from QRandomGenerator.
    registerMetaTypes();

    // 3, 4
    auto app = std::make_unique<VMXApplication>(argc, argv);
    // Version texts read from here on take the shortest "[Build: ...]" tag.
    initClientUiHelpers();
    const QStringList arguments = QCoreApplication::arguments();

    // 5: hand-over
    const QString message = handOverMessage(arguments);
    startupflags::otherInstanceRunning = SingleInstanceChecker::sendToRunningInstance(message);
    if (startupflags::otherInstanceRunning && !arguments.contains(kNoSingleInstance)) return 0;

    // 6: processor (always SSE on x86-64; the check stays for other builds)
    if (!arguments.contains(QStringLiteral("-nocpucheck")) && !platform::helpers().hasSSE()) {
        QMessageBox::critical(nullptr, QStringLiteral("Error"),
                              QStringLiteral("<p style=\"font-weight:bold; color: red\">Your CPU does not support the "
                                             "SSE instruction set.<br>Vocamesh 3 will not run on your computer.</p>"
                                             "<p>If you are certain your computer does support SSE, you can disable"
                                             "<br>this check with the <strong>-nocpucheck</strong> commandline "
                                             "parameter.</p>"),
                              QMessageBox::Ok);
        return kRefusedExitCode;
    }

    // 7, 8
    const QString configPath = ConfigLocation::configPath();
    ensureConfigFolder(configPath);
    convertOldFriendsFoes();
    // The old per-profile push-to-talk keys go for every capture profile
    // there is, or they would come back as a profile of their own.
    migrateOldSettingKeys(ProfileManager::getProfileNames(QStringLiteral("Capture")));
    moveServerQueryCredentials();

    // 9, 10
    if (!checkSettingsVersion(configPath)) return kRefusedExitCode;
    SettingsDatabase* settings = SettingsDatabase::instance();
    qint64 importMs = -1;
    if (settings->m_newDatabase) {
        QElapsedTimer clock;  // monotonic
        clock.start();
        settings->convertFromVersion(0);
        importMs = clock.elapsed();
    } else {
        settings->convertFromVersion(
            settings->getValue(QStringLiteral("General"), QStringLiteral("DatabaseVersion"), kSettingsVersion).toInt());
    }
    settings->m_newDatabase = false;

    // 11, 12
    syncAutostart();
    if (!checkSettingsWritable()) return kRefusedExitCode;

    // 13
    loadCountryList();
    applyQtStyle();
    installPendingPackages();
    applyStyleSheetAndIconPack();

    // 14, 15
    QString language = settings->getValue(QStringLiteral("Application"), QStringLiteral("Language"), QString()).toString();
    // The language becomes part of the translation files' names.
    if (language.isEmpty() || !styles::acceptName(language, QStringLiteral("language")))
        language = QLocale::system().name();
    QTranslator qtTranslator, ownTranslator, permissionsTranslator;
    loadTranslator(qtTranslator, QStringLiteral("qt_"), language, true);
    loadTranslator(ownTranslator, QStringLiteral("tiral_"), language, false);
    loadTranslator(permissionsTranslator, QStringLiteral("permissions_"), language, false);
    startupflags::qtTranslator = &qtTranslator;
    auto removeTranslators = [&] {
        startupflags::qtTranslator = nullptr;
        QCoreApplication::removeTranslator(&permissionsTranslator);
        QCoreApplication::removeTranslator(&ownTranslator);
        QCoreApplication::removeTranslator(&qtTranslator);
    };

    // 16, 17
    if (!askMasterPassword()) {
        removeTranslators();
        return kRefusedExitCode;
    }
    computeHardwareId();

    // 18
    app->setMainWindowFactory(factory);
    {
        ScopedTimer timer(QStringLiteral("INIT"));
        app->init(arguments);
    }
    // From here on SIGTERM and SIGINT end the program in order; one that
    // arrives before the event loop runs waits in the pipe until it does.
    MainWindowHost* window = app->mainWindow();
    StartupSignalBridge signalBridge(signalQuit(window, [] { QCoreApplication::quit(); }));
    if (window) scheduleStartupScreenshot(window->widget());
    // 19
    if (importMs >= 0)
        uilog::info(QStringLiteral("*** Time [SQLITE_CONVERTER]: %1").arg(importMs));
    // 20, 21: the notifications service; the transfer manager comes with
    // its subsystem.
    startNotifications();
    // 22, 23
    uilog::info(QStringLiteral("Qt version: ") + QString::fromLatin1(qVersion()));
    uilog::info(QStringLiteral("Using configuration location: ") + settings->database().databaseName());
    // Where icons, styles, sounds and backends came from: an installed copy
    // and a build folder look in different places.
    uilog::info(QStringLiteral("Using program files: ") + ConfigLocation::applicationPath() + QStringLiteral(" and ") +
                ConfigLocation::programFilesPath(ConfigLocation::ProgramFiles::Library));
    // 24
    // The window may delete itself when it closes, also while the question
    // below runs its own event loop (a SIGTERM closes it there).
    QPointer<QWidget> windowWidget = window ? window->widget() : nullptr;
    checkFileAssociation();

    // 25
    if (window && (!windowWidget || window->hasClosed())) {
        // Closed before the main loop ran: nothing would ever end that loop.
        removeTranslators();
        if (windowWidget) delete window;
        return 0;
    }
    const int code = app->exec();
    removeTranslators();
    if (windowWidget) delete window;
    return code;
}

void startNotifications() {
    ScopedTimer timer(QStringLiteral("NOTIFICATIONS"));
    if (const auto& notifications = MainWindowSeams::current().notifications) notifications->start();
}

}  // namespace startup
