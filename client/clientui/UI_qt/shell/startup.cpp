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
#include "shell/messageboxlinkguard.h"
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

// Qt's own texts come with Qt on this platform, not beside the program:
// without the fallback to Qt's translation folder they stayed English.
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
    // Made with its missing parents: the folder sits below the desktop's
    // configuration folder, which a fresh account may not have yet, and a
    // single-level make left such a user without settings (the "cannot
    // write" question at every start). The folder is the user's alone.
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
            window->quitWithoutAsking();
        else if (noWindow)
            noWindow();
    };
}

// What lives from the start-up to the program's end, in the order it is
// made: the application object first, so that it goes last.
struct StartUp::State {
    std::unique_ptr<VMXApplication> app;
    QTranslator qtTranslator, ownTranslator, permissionsTranslator;
    bool translatorsInstalled = false;
    std::unique_ptr<StartupSignalBridge> signalBridge;
    MainWindowHost* window = nullptr;
    // The window may delete itself when it closes, also while a question of
    // the start-up runs its own event loop (a SIGTERM closes it there).
    QPointer<QWidget> windowWidget;
};

StartUp::StartUp() : m_state(std::make_unique<State>()) {}

StartUp::~StartUp() {
    // Step 25's end: the translators, the window if it still stands, then
    // the application object, which closes the settings store.
    removeTranslators();
    m_state->signalBridge.reset();
    if (m_state->window != nullptr && m_state->windowWidget) delete m_state->window;
    m_state->window = nullptr;
    m_state->app.reset();
}

MainWindowHost* StartUp::window() const { return m_state->windowWidget ? m_state->window : nullptr; }

void StartUp::removeTranslators() {
    if (!m_state->translatorsInstalled) return;
    m_state->translatorsInstalled = false;
    startupflags::qtTranslator = nullptr;
    QCoreApplication::removeTranslator(&m_state->permissionsTranslator);
    QCoreApplication::removeTranslator(&m_state->ownTranslator);
    QCoreApplication::removeTranslator(&m_state->qtTranslator);
}

bool StartUp::begin(int& argc, char** argv, const Steps& steps) {
    auto refuse = [this](int code) {
        m_exitCode = code;
        return false;
    };
    // 1, 2: meta types; Qt's generator seeds itself, and every random
    // number of the interface comes from QRandomGenerator.
    registerMetaTypes();

    // 3, 4
    m_state->app = std::make_unique<VMXApplication>(argc, argv);
    VMXApplication* app = m_state->app.get();
    // Every message box from the first one on hands its links to the link
    // opener: the guard watches the application's windows, so it needs the
    // application object (the services are installed before it exists).
    MessageBoxLinkGuard::install();
    // Version texts read from here on take the shortest "[Build: ...]" tag.
    initClientUiHelpers();
    const QStringList arguments = QCoreApplication::arguments();

    // 5: hand-over
    if (steps.singleInstance) {
        const QString message = handOverMessage(arguments);
        startupflags::otherInstanceRunning = SingleInstanceChecker::sendToRunningInstance(message);
        if (startupflags::otherInstanceRunning && !arguments.contains(kNoSingleInstance)) return refuse(0);
    }
    app->setSingleInstanceEnabled(steps.singleInstance);

    // 6: processor (always SSE on x86-64; the check stays for other builds)
    if (!arguments.contains(QStringLiteral("-nocpucheck")) && !platform::helpers().hasSSE()) {
        QMessageBox::critical(nullptr, QStringLiteral("Error"),
                              QStringLiteral("<p style=\"font-weight:bold; color: red\">Your CPU does not support the "
                                             "SSE instruction set.<br>Vocamesh 3 will not run on your computer.</p>"
                                             "<p>If you are certain your computer does support SSE, you can disable"
                                             "<br>this check with the <strong>-nocpucheck</strong> commandline "
                                             "parameter.</p>"),
                              QMessageBox::Ok);
        return refuse(kRefusedExitCode);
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
    if (!checkSettingsVersion(configPath)) return refuse(kRefusedExitCode);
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
    // Step 8's two hotkey conversions (unique event identifiers, then the
    // old numbered kinds) run here, after step 10: step 10 imports the old
    // settings files' hotkey profiles into a new database and rebuilds them
    // from the backup for an old one, and profiles brought in after the
    // conversions would stay unconverted for this whole run.
    if (steps.convertStoredHotkeys) steps.convertStoredHotkeys();

    // 11, 12
    syncAutostart();
    if (!checkSettingsWritable()) return refuse(kRefusedExitCode);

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
    loadTranslator(m_state->qtTranslator, QStringLiteral("qt_"), language, true);
    loadTranslator(m_state->ownTranslator, QStringLiteral("tiral_"), language, false);
    loadTranslator(m_state->permissionsTranslator, QStringLiteral("permissions_"), language, false);
    m_state->translatorsInstalled = true;
    startupflags::qtTranslator = &m_state->qtTranslator;

    // 16, 17
    if (!askMasterPassword()) return refuse(kRefusedExitCode);
    // Step 8's move of the server-query login into an encrypted secrets
    // file had to wait for the master password.
    finishServerQueryCredentialsMove();
    computeHardwareId();

    // 18
    app->setMainWindowFactory(steps.factory);
    {
        ScopedTimer timer(QStringLiteral("INIT"));
        app->init(arguments);
    }
    // From here on SIGTERM and SIGINT end the program in order; one that
    // arrives before the event loop runs waits in the pipe until it does.
    MainWindowHost* window = app->mainWindow();
    m_state->window = window;
    m_state->windowWidget = window ? window->widget() : nullptr;
    m_state->signalBridge =
        std::make_unique<StartupSignalBridge>(signalQuit(window, [] { QCoreApplication::quit(); }));
    if (window) scheduleStartupScreenshot(window->widget());
    // 19
    if (importMs >= 0)
        uilog::info(QStringLiteral("*** Time [SQLITE_CONVERTER]: %1").arg(importMs));
    // 20, 21
    startNotifications();
    if (const auto& transfers = MainWindowSeams::current().transfers) transfers->start();
    // 22, 23
    uilog::info(QStringLiteral("Qt version: ") + QString::fromLatin1(qVersion()));
    uilog::info(QStringLiteral("Using configuration location: ") + settings->database().databaseName());
    // Where icons, styles, sounds and backends came from: an installed copy
    // and a build folder look in different places.
    uilog::info(QStringLiteral("Using program files: ") + ConfigLocation::applicationPath() + QStringLiteral(" and ") +
                ConfigLocation::programFilesPath(ConfigLocation::ProgramFiles::Library));
    // 24
    checkFileAssociation();
    return true;
}

int StartUp::exec() {
    // 25
    MainWindowHost* window = m_state->window;
    if (window && (!m_state->windowWidget || window->hasClosed())) {
        // Closed before the main loop ran: nothing would ever end that loop.
        return 0;
    }
    return m_state->app->exec();
}

int run(int& argc, char** argv, const VMXApplication::MainWindowFactory& factory) {
    StartUp startUp;
    StartUp::Steps steps;
    steps.factory = factory;
    if (!startUp.begin(argc, argv, steps)) return startUp.exitCode();
    return startUp.exec();
}

void startNotifications() {
    ScopedTimer timer(QStringLiteral("NOTIFICATIONS"));
    if (const auto& notifications = MainWindowSeams::current().notifications) notifications->start();
}

}  // namespace startup
