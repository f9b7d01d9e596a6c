// The questions and notices of a server tab in the program as main()
// composes it, under a private X server, each against a loopback server
// started for it: the host message's links, the notice of a playback
// device that is gone (OK and Setup), the forced push-to-talk warning, the
// moderated-channel notice and the channel password dialog, and the local
// files a host message or a poke names.

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vmxclient/vmxclient.h>

#include "bookmarks/areyousuredialog.h"
#include "bookmarks/passworddialog.h"
#include "bookmarks/pttwarningdialog.h"
#include "foundation/settings/settingsdatabase.h"
#include "hotkeys/keybindingsservice.h"
#include "loopbackserver.h"
#include "composedprogram.h"
#include "programsession.h"
#include "program/install.h"
#include "serverview/serverview.h"
#include "servertabs/serverviewmanager.h"
#include "shell/linkopener.h"
#include "shell/mainwindow.h"
#include "shell/messagedialog.h"
#include "shell/pokedialog.h"
#include "shell/seams/mainwindowseams.h"
#include "shell/vmxapplication.h"
#include "soundsetup/playbacksoundsetup.h"
#include "tree/treeitem.h"
#include "tree/treemodel.h"
#include "widgets/improvedinputdialog.h"
#include "widgets/profilemanager.h"

namespace {

constexpr uint64 kLobby = 1;
constexpr uint64 kModerated = 2;
constexpr uint64 kLocked = 3;
constexpr uint64 kOpen = 4;
const char kLockedPassword[] = "sesame";

// Whatever reaches the desktop's URL handlers past the link opener.
class DesktopCatcher : public QObject {
    Q_OBJECT

public:
    QStringList opened;

public slots:
    void open(const QUrl& url) { opened.append(url.toString()); }
};

const QStringList kLinkSchemes = {"file", "javascript", "data", "vmxserver", "https"};

QList<MsgDialog*> messageDialogs() {
    QList<MsgDialog*> out;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<MsgDialog*>(window); dialog != nullptr && dialog->isVisible()) out << dialog;
    return out;
}

QList<PasswordDialog*> passwordDialogs() {
    QList<PasswordDialog*> out;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<PasswordDialog*>(window); dialog != nullptr && dialog->isVisible())
            out << dialog;
    return out;
}

// The visible windows, for failure messages.
QString visibleWindows() {
    QStringList out;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            out << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(window->metaObject()->className()),
                                                   window->windowTitle());
    return out.join(QStringLiteral(", "));
}

// Clicks the middle of the first link of the text browser whose target
// begins with `scheme` and a colon; false when there is none.
bool clickLink(QTextBrowser* browser, const QString& scheme) {
    QTextDocument* document = browser->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor() ||
                !fragment.charFormat().anchorHref().startsWith(scheme + QLatin1Char(':')))
                continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position() + fragment.length() / 2);
            const QPoint at = browser->cursorRect(cursor).center();
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
            return true;
        }
    }
    return false;
}

// The targets of the links of a text browser, for failure messages.
QStringList linkTargets(QTextBrowser* browser) {
    QStringList out;
    QTextDocument* document = browser->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor()) out << it.fragment().charFormat().anchorHref();
    return out;
}

// The values of a stored sound profile record ("key=value" lines).
QMap<QString, QString> recordValues(const QString& record) {
    QMap<QString, QString> out;
    for (const QString& line : record.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) out.insert(line.left(eq), line.mid(eq + 1));
    }
    return out;
}

QPushButton* buttonNamed(QDialogButtonBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons())
        if (button->text().remove(QLatin1Char('&')) == text) return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// A FIFO that tells whether anything opened it for reading. A writer
// thread waits in open() and closes at once each time a reader lets it
// through, so every read sees an empty file instead of blocking for good.
// The watch opens the FIFO itself at the end, so the thread never outlives
// the test.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path) : m_path(QFile::encodeName(path)) {
        if (::mkfifo(m_path.constData(), 0600) != 0) return;
        m_writer = std::thread([this] {
            while (!m_ending.load()) {
                const int fd = ::open(m_path.constData(), O_WRONLY);
                if (!m_ending.load()) m_opened.store(true);
                if (fd >= 0) ::close(fd);
            }
        });
    }
    ~FifoWatch() {
        if (!m_writer.joinable()) return;
        m_ending.store(true);
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
        m_writer.join();
        if (fd >= 0) ::close(fd);
    }
    bool made() const { return m_writer.joinable(); }
    bool opened() const { return m_opened.load(); }

private:
    QByteArray m_path;
    std::thread m_writer;
    std::atomic<bool> m_ending{false};
    std::atomic<bool> m_opened{false};
};

// The size of the image a document holds for a source, invalid when it
// holds none or a placeholder of one pixel.
QSize documentImageSize(QTextDocument* document, const QString& source) {
    const QVariant v = document->resource(QTextDocument::ImageResource, QUrl(source));
    QImage image = v.value<QImage>();
    if (image.isNull() && v.canConvert<QByteArray>()) image = QImage::fromData(v.toByteArray());
    return image.isNull() || image.size() == QSize(1, 1) ? QSize() : image.size();
}

// Answers the message boxes that open, one after the other, each with the
// button of the next text given, and records how each looked.
class BoxAnswerer : public QObject {
public:
    struct Seen {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QStringList buttons;
        QString defaultButton;
        Qt::WindowModality modality = Qt::NonModal;
    };
    explicit BoxAnswerer(QStringList answers) : m_answers(std::move(answers)) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::look);
        m_timer.start();
    }
    QList<Seen> seen;

private:
    static QString plain(const QAbstractButton* button) { return button->text().remove(QLatin1Char('&')); }
    void look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        Seen s;
        s.icon = box->icon();
        s.title = box->windowTitle();
        s.text = box->text();
        for (QAbstractButton* button : box->buttons()) s.buttons << plain(button);
        if (box->defaultButton() != nullptr) s.defaultButton = plain(box->defaultButton());
        s.modality = box->windowModality();
        seen << s;
        const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        for (QAbstractButton* button : box->buttons())
            if (plain(button) == answer) {
                button->click();
                return;
            }
        box->reject();
    }
    QStringList m_answers;
    QTimer m_timer;
};

}  // namespace

class TstProgramPrompts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void hostMessageLinks();
    void serverTextReadsNoLocalFile_data();
    void serverTextReadsNoLocalFile();
    void deviceNotice_data();
    void deviceNotice();
    void forcedPushToTalkWarning();
    void moderatedChannelNotice();
    void channelPasswordDialog();
    void kickReasonInTheInputDialog();
    void openTextChatInAnotherTabAsks();
    void offlineMessageOffer();
    void serverModalQuitIsACriticalBox();

private:
    // A loopback server of `config` (with the channels every case uses) and
    // the current tab connected to it with the given playback profile.
    ServerView* connect(vmx::loopback::ServerConfig config, const QString& playbackProfile = QString());
    servertabs::ServerViewManager* tabs() const {
        return qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    }

    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    QPointer<MainWindow> m_window;
    QPointer<ServerView> m_view;
    // The link opener's handlers as main() set them.
    LinkOpener::Handlers m_programLinks;
};

void TstProgramPrompts::initTestCase() {
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    m_programLinks = LinkOpener::current();

    m_window = composedprogram::current()->window();
    QVERIFY(m_window != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // A first start shows the setup wizard, modal, once the update check is
    // done: put away here (hidden; closing it would ask whether to leave
    // the setup), so that it takes no clicks meant for the notices.
    const auto wizard = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QLatin1String("SetupWizard") && window->isVisible()) return window;
        return static_cast<QWidget*>(nullptr);
    };
    QTRY_VERIFY_WITH_TIMEOUT(wizard() != nullptr, 60000);
    wizard()->hide();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, 20000);
}

ServerView* TstProgramPrompts::connect(vmx::loopback::ServerConfig config, const QString& playbackProfile) {
    config.puzzleLevel = 20;
    config.runTimeMs = 600000;
    vmx::loopback::ChannelSpec lobby;
    lobby.cid = kLobby;
    lobby.name = "Lobby";
    lobby.isDefault = true;
    vmx::loopback::ChannelSpec moderated;
    moderated.cid = kModerated;
    moderated.name = "Moderated";
    moderated.neededTalkPower = 50;
    vmx::loopback::ChannelSpec locked;
    locked.cid = kLocked;
    locked.name = "Locked";
    locked.password = kLockedPassword;
    vmx::loopback::ChannelSpec open;
    open.cid = kOpen;
    open.name = "Open";
    config.channels = {lobby, moderated, locked, open};
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();

    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = m_server->port();
    info.nickname = QStringLiteral("Prompt Tester");
    info.captureProfile = ProfileManager::getDefaultProfile(QStringLiteral("Capture"));
    info.playbackProfile =
        playbackProfile.isEmpty() ? ProfileManager::getDefaultProfile(QStringLiteral("Playback")) : playbackProfile;
    info.hotkeyProfile = ProfileManager::getDefaultProfile(QStringLiteral("Hotkeys"));
    m_window->connectWithConnectInfo(info, false);
    m_view = tabs()->getCurrentServerView();
    if (m_view.isNull()) return nullptr;
    if (!QTest::qWaitFor([&] { return m_view && m_view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; },
                         60000))
        return nullptr;
    if (!QTest::qWaitFor([&] { return m_view && m_view->getCurrentChannelID() == kLobby; }, 20000)) return nullptr;
    return m_view;
}

void TstProgramPrompts::cleanup() {
    for (MsgDialog* dialog : messageDialogs()) dialog->close();
    for (PasswordDialog* dialog : passwordDialogs()) dialog->close();
    if (m_view && m_view->getConnectStatus() != STATUS_DISCONNECTED) {
        m_view->onDisconnectRequest(false);
        QTRY_VERIFY_WITH_TIMEOUT(m_view->getConnectStatus() == STATUS_DISCONNECTED, 30000);
    }
    if (m_server) m_server->stop();
    m_server.reset();
    // The program's own handlers, not the defaults: those have no place for
    // server links, and every later function would run without the one
    // main() keeps.
    LinkOpener::restore(m_programLinks);
    QTRY_VERIFY_WITH_TIMEOUT(messageDialogs().isEmpty(), 20000);
}

// Every function starts with the link opener as main() left it: server
// links go to the application's queue.
void TstProgramPrompts::init() { QVERIFY(LinkOpener::current().serverLinks); }

void TstProgramPrompts::cleanupTestCase() {
    if (m_window) {
        m_window->quit();
        QVERIFY(QTest::qWaitFor([&] { return m_window.isNull() || m_window->hasClosed(); }, 30000));
        delete m_window.data();
    }
}

// The host message is shown in the message dialog; each of its links,
// clicked there, goes through the link opener: local files, scripts and
// inline data are refused, server links go to the program's queue and only
// the web link reaches the desktop.
void TstProgramPrompts::hostMessageLinks() {
    QStringList desktop;
    QStringList serverLinks;
    QStringList asked;
    LinkOpener::setDesktopOpener([&](const QUrl& url) {
        desktop << url.toString();
        return true;
    });
    LinkOpener::setServerLinkHandler([&](const QString& link) { serverLinks << link; });
    LinkOpener::setPrompt([&](const QUrl& url) {
        asked << url.toString();
        return true;
    });
    DesktopCatcher catcher;
    for (const QString& scheme : kLinkSchemes) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    const std::unique_ptr<void, void (*)(void*)> unset(&catcher, [](void*) {
        for (const QString& scheme : kLinkSchemes) QDesktopServices::unsetUrlHandler(scheme);
    });

    vmx::loopback::ServerConfig config;
    config.extraServerProperties = {
        {"virtualserver_hostmessage_mode", "2"},
        {"virtualserver_hostmessage",
         "<title>Welcome</title>Read: [URL=file:///etc/passwd]the local file[/URL], "
         "[URL=javascript:alert(1)]the script link[/URL], [URL=data:text/html,hello]the inline data[/URL], "
         "[URL=vmxserver://127.0.0.1:9987]the other server[/URL], [URL=https://example.org/rules]the rules[/URL]."}};
    QVERIFY(connect(config) != nullptr);
    QTRY_VERIFY2_WITH_TIMEOUT(messageDialogs().size() == 1, qPrintable(visibleWindows()), 20000);
    MsgDialog* dialog = messageDialogs().first();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Welcome"));
    QVERIFY(dialog->imgLabel->isVisible());

    for (const QString& scheme : kLinkSchemes)
        QVERIFY2(clickLink(dialog->msgTextBrowser, scheme),
                 qPrintable(scheme + QStringLiteral(" among ") + linkTargets(dialog->msgTextBrowser).join(u' ')));

    QVERIFY2(catcher.opened.isEmpty(), qPrintable(catcher.opened.join(u' ')));
    QVERIFY2(asked.isEmpty(), qPrintable(asked.join(u' ')));
    QCOMPARE(desktop, QStringList{QStringLiteral("https://example.org/rules")});
    QCOMPARE(serverLinks, QStringList{QStringLiteral("vmxserver://127.0.0.1:9987")});
}

void TstProgramPrompts::serverTextReadsNoLocalFile_data() {
    QTest::addColumn<bool>("poke");
    QTest::newRow("host message") << false;
    QTest::newRow("poke") << true;
}

// A host message or a poke names a FIFO and a picture on the local disk:
// the dialog opens without reading either (a read of the FIFO would block
// the interface for good) and shows no picture for them.
void TstProgramPrompts::serverTextReadsNoLocalFile() {
    QFETCH(bool, poke);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString fifo = folder.filePath(QStringLiteral("fifo"));
    const QString picture = folder.filePath(QStringLiteral("picture.png"));
    FifoWatch watch(fifo);
    QVERIFY(watch.made());
    QImage image(37, 23, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(picture));
    const QString text = QStringLiteral("Look: [img]%1[/img] and [img]%2[/img]").arg(fifo, picture);

    vmx::loopback::ServerConfig config;
    if (!poke) config.extraServerProperties = {{"virtualserver_hostmessage_mode", "2"}, {"virtualserver_hostmessage", text.toStdString()}};
    QVERIFY(connect(config) != nullptr);
    QTextBrowser* browser = nullptr;
    QPointer<QWidget> pokeDialog;
    if (poke) {
        m_view->onClientPoke(m_view->getClientID(), QStringLiteral("Prompt Tester"), m_view->getOwnUniqueIdentifier(),
                             text);
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&] {
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<PokeDialog*>(window); d != nullptr && d->isVisible()) {
                        pokeDialog = d;
                        browser = d->msgTextBrowser;
                    }
                return browser != nullptr;
            }(),
            qPrintable(visibleWindows()), 20000);
    } else {
        QTRY_VERIFY2_WITH_TIMEOUT(messageDialogs().size() == 1, qPrintable(visibleWindows()), 20000);
        browser = messageDialogs().first()->msgTextBrowser;
    }
    QVERIFY(browser->toHtml().contains(QStringLiteral("picture.png")));
    QVERIFY(!watch.opened());
    QCOMPARE(documentImageSize(browser->document(), picture), QSize());
    QCOMPARE(documentImageSize(browser->document(), fifo), QSize());
    QVERIFY(!watch.opened());
    if (pokeDialog) pokeDialog->close();
}

void TstProgramPrompts::deviceNotice_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("optionsOpen");
    QTest::newRow("OK resets the profile") << "OK" << false;
    QTest::newRow("OK with the options open") << "OK" << true;
    QTest::newRow("Setup opens the options") << "Setup" << false;
}

// A tab whose playback profile names a device that is gone: the notice is
// the message dialog's setup variant. OK resets the profile to the default
// device (and an open options window shows the reset profile); Setup opens
// the options at the profile and changes nothing.
void TstProgramPrompts::deviceNotice() {
    QFETCH(QString, button);
    QFETCH(bool, optionsOpen);
    const QString profile = QStringLiteral("Gone Speakers");
    const QString key = QStringLiteral("Playback/") + profile;
    const QString broken = QStringLiteral("Mode=\nDevice=no-such-device-%1\nDeviceDisplayName=Speakers that left")
                               .arg(QTest::currentDataTag());
    SettingsDatabase* settings = SettingsDatabase::instance();
    QVERIFY(settings->setValue(QStringLiteral("Profiles"), key, broken));
    QVERIFY(ProfileManager::getProfileNames(QStringLiteral("Playback")).contains(profile));

    PlaybackSoundSetupDialog* page = nullptr;
    if (optionsOpen) {
        QDialog* options = m_window->optionsDialog();
        QVERIFY(options != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isOptionsDialogVisible(), 20000);
        page = options->findChild<PlaybackSoundSetupDialog*>(QStringLiteral("playbackSoundSetupDialog"));
        QVERIFY(page != nullptr);
        QVERIFY(page->getProfileManager()->setCurrentProfile(ProfileManager::getDefaultProfile("Playback")));
    }

    QVERIFY(connect(vmx::loopback::ServerConfig(), profile) != nullptr);
    QTRY_VERIFY2_WITH_TIMEOUT(messageDialogs().size() == 1, qPrintable(visibleWindows()), 30000);
    MsgDialog* dialog = messageDialogs().first();
    QVERIFY(dialog->msgTextBrowser->toPlainText().contains(QStringLiteral("The configured playback device was not found.")));
    QVERIFY(dialog->msgTextBrowser->accessibleName().contains(QStringLiteral("Press OK to apply the changes")));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Warning"));
    QPushButton* ok = dialog->buttonBox->button(QDialogButtonBox::Ok);
    QPushButton* setup = buttonNamed(dialog->buttonBox, QStringLiteral("Setup"));
    QVERIFY(ok != nullptr);
    QVERIFY(setup != nullptr);
    // One notice at a time: another missing device says nothing more.
    m_view->setPlaybackProfile(profile);
    QCOMPARE(messageDialogs().size(), 1);

    (button == QLatin1String("OK") ? ok : setup)->click();
    QTRY_VERIFY_WITH_TIMEOUT(messageDialogs().isEmpty(), 20000);
    // The pages write a record back in their own form: its device values count.
    const QMap<QString, QString> stored = recordValues(settings->getValue(QStringLiteral("Profiles"), key).toString());
    const QStringList deviceKeys = {"Mode", "Device", "DeviceDisplayName"};
    const auto deviceValues = [&deviceKeys](const QMap<QString, QString>& values) {
        QStringList out;
        for (const QString& k : deviceKeys) out << k + QLatin1Char('=') + values.value(k);
        return out;
    };
    if (button == QLatin1String("OK")) {
        QCOMPARE(deviceValues(stored), deviceValues(recordValues(MsgDialog::defaultDeviceRecord())));
        if (page != nullptr) QCOMPARE(page->getProfileManager()->currentProfile(), profile);
    } else {
        QCOMPARE(deviceValues(stored), deviceValues(recordValues(broken)));
        QTRY_VERIFY_WITH_TIMEOUT(m_window->isOptionsDialogVisible(), 20000);
        auto* shown = m_window->optionsDialog()->findChild<PlaybackSoundSetupDialog*>(
            QStringLiteral("playbackSoundSetupDialog"));
        QVERIFY(shown != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), 20000);
        QCOMPARE(shown->getProfileManager()->currentProfile(), profile);
    }
    if (m_window->isOptionsDialogVisible()) m_window->optionsDialog()->reject();
}

// The server forces push-to-talk on and off: one warning window for the
// connection takes each line; once closed with "Do not show again" ticked
// no further warning opens.
void TstProgramPrompts::forcedPushToTalkWarning() {
    SettingsDatabase::instance()->setValue(QStringLiteral("Ask"), QStringLiteral("ForcePTT"), true);
    vmx::loopback::ServerConfig config;
    config.permissionNames = {"b_client_force_push_to_talk", "i_client_talk_power", "b_channel_join_ignore_password"};
    QVERIFY(connect(config) != nullptr);
    const uint64 handler = m_view->getServerConnectionHandlerID();

    QVERIFY(m_server->setNeededPermissions(0, {{"b_client_force_push_to_talk", 1}}));
    QTRY_VERIFY_WITH_TIMEOUT(PTTWarningDialog::openDialog(handler) != nullptr, 30000);
    QPointer<PTTWarningDialog> warning = PTTWarningDialog::openDialog(handler);
    QVERIFY(warning->text().contains(QStringLiteral("Turning Push-To-Talk on")));
    // Taken away again: the open window shows the new line.
    QVERIFY(m_server->setNeededPermissions(0, {{"b_client_force_push_to_talk", 0}}));
    QTRY_VERIFY_WITH_TIMEOUT(!warning->text().contains(QStringLiteral("Turning Push-To-Talk on")), 30000);
    QCOMPARE(PTTWarningDialog::openDialog(handler), warning.data());

    warning->checkBox()->setChecked(true);
    for (QPushButton* button : warning->findChildren<QPushButton*>())
        if (button->text().remove(QLatin1Char('&')) == QLatin1String("OK")) button->click();
    QTRY_VERIFY_WITH_TIMEOUT(warning.isNull(), 20000);
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Ask"), QStringLiteral("ForcePTT"), true).toBool(),
             false);

    // Forced again: the line is printed, no window opens.
    QVERIFY(m_server->setNeededPermissions(0, {{"b_client_force_push_to_talk", 1}}));
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getTransmitMode() == 2, 30000);
    QVERIFY(PTTWarningDialog::openDialog(handler) == nullptr);
}

// Entering a channel whose needed talk power is above one's own: an
// information notice with "Do not show again"; ticked, it stays away on
// the next entry.
void TstProgramPrompts::moderatedChannelNotice() {
    SettingsDatabase::instance()->setValue(QStringLiteral("Ask"), QStringLiteral("moderatedchannelinfo"), true);
    QVERIFY(connect(vmx::loopback::ServerConfig()) != nullptr);
    int shown = 0;
    QString title;
    bool hadCheckBox = false;
    bool okOnly = false;
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, this, [&] {
        for (AreYouSureDialog* dialog : AreYouSureDialog::openDialogs()) {
            if (!dialog->isVisible()) continue;
            ++shown;
            title = dialog->windowTitle();
            hadCheckBox = dialog->checkBox()->isVisible();
            const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
            okOnly = buttons.size() == 1;
            dialog->checkBox()->setChecked(true);
            if (!buttons.isEmpty()) buttons.first()->click();
            return;
        }
    });
    answerer.start();

    m_view->onMoveClientRequest(0, kModerated, false);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getCurrentChannelID() == kModerated, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(shown == 1, 20000);
    QCOMPARE(title, QStringLiteral("Information"));
    QVERIFY(hadCheckBox);
    QVERIFY(okOnly);
    QCOMPARE(SettingsDatabase::instance()
                 ->getValue(QStringLiteral("Ask"), QStringLiteral("moderatedchannelinfo"), true)
                 .toBool(),
             false);

    m_view->onMoveClientRequest(0, kLobby, false);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getCurrentChannelID() == kLobby, 20000);
    m_view->onMoveClientRequest(0, kModerated, false);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getCurrentChannelID() == kModerated, 20000);
    // The move's handling (where the notice would open) is done once the
    // next move goes out and comes back.
    m_view->onMoveClientRequest(0, kLobby, false);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getCurrentChannelID() == kLobby, 20000);
    answerer.stop();
    QCOMPARE(shown, 1);
}

// The reason of a kick is asked through the program's prompts in the
// improved input dialog (its title and icon, the text trimmed), and the
// server gets the kick with that reason. Any other dialog is closed, so
// that the question ends either way.
void TstProgramPrompts::kickReasonInTheInputDialog() {
    constexpr anyID kTarget = 77;
    vmx::loopback::ServerConfig config;
    config.otherClients = {{kTarget, kLobby, "Loud Neighbour"}};
    QVERIFY(connect(config) != nullptr);
    TreeModel* model = m_view->treeModel();
    QTRY_VERIFY_WITH_TIMEOUT(model->getClientItem(kTarget) != nullptr, 20000);

    QString title;
    bool hadIcon = false;
    QStringList others;
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        if (auto* dialog = qobject_cast<ImprovedInputDialog*>(modal)) {
            title = dialog->windowTitle();
            hadIcon = !dialog->windowIcon().isNull();
            dialog->lineEdit()->setText(QStringLiteral("  too loud  "));
            dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
            return;
        }
        others << QString::fromLatin1(modal->metaObject()->className());
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    answerer.start();
    m_view->onKickClientFromChannelRequest(model->getClientItem(kTarget));
    answerer.stop();
    QCOMPARE(others, QStringList());
    QCOMPARE(title, QStringLiteral("Kick from Channel"));
    QVERIFY(hadIcon);
    const auto kick = m_server->awaitCommand("clientkick", 0, 1, 20000);
    QVERIFY(kick.has_value());
    QCOMPARE(kick->get("reasonmsg").value_or(""), std::string("too loud"));
    QCOMPARE(kick->get("clid").value_or(""), std::to_string(kTarget));
}

// A chat opened from a tab that is not the current one asks first, in
// the confirmation dialog: Yes makes that tab current and opens the chat;
// "Do not show again" ticked, the next such request goes ahead unasked.
void TstProgramPrompts::openTextChatInAnotherTabAsks() {
    constexpr anyID kTarget = 78;
    SettingsDatabase::instance()->setValue(QStringLiteral("Ask"), QStringLiteral("ChangeServerTabOnChatRequest"), true);
    vmx::loopback::ServerConfig config;
    config.otherClients = {{kTarget, kLobby, "Chatty"}};
    QVERIFY(connect(config) != nullptr);
    QPointer<ServerView> first = m_view;
    QTRY_VERIFY_WITH_TIMEOUT(first->treeModel()->getClientItem(kTarget) != nullptr, 20000);
    const QString uid = first->treeModel()->getClientItem(kTarget)->getUniqueIdentifier();

    const ConnectInfo info = programsession::loopbackConnectInfo(m_server->port(), QStringLiteral("Second Tester"));
    m_window->connectWithConnectInfo(info, true);
    QPointer<ServerView> second = tabs()->getCurrentServerView();
    QVERIFY(second && second != first);
    const auto disconnectSecond = qScopeGuard([&second] {
        if (second && second->getConnectStatus() != STATUS_DISCONNECTED) second->onDisconnectRequest(false);
    });
    QTRY_VERIFY_WITH_TIMEOUT(second->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(second->treeModel()->getClientItem(kTarget) != nullptr, 20000);

    int shown = 0;
    QString title;
    QStringList others;
    QTimer answerer;
    answerer.setInterval(20);
    QObject::connect(&answerer, &QTimer::timeout, this, [&] {
        for (AreYouSureDialog* dialog : AreYouSureDialog::openDialogs()) {
            if (!dialog->isVisible()) continue;
            ++shown;
            title = dialog->windowTitle();
            dialog->checkBox()->setChecked(true);
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text().remove(QLatin1Char('&')) == QLatin1String("Yes")) button->click();
            return;
        }
        // Any other question is not the one asked for: closed, so that
        // the request ends either way.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            others << QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }
    });
    answerer.start();
    first->onOpenChatRequest(kTarget, QStringLiteral("Chatty"), uid);
    QCOMPARE(others, QStringList());
    QCOMPARE(shown, 1);
    QCOMPARE(title, QStringLiteral("Open Text Chat"));
    QCOMPARE(tabs()->getCurrentServerView(), first.data());
    QCOMPARE(SettingsDatabase::instance()
                 ->getValue(QStringLiteral("Ask"), QStringLiteral("ChangeServerTabOnChatRequest"), true)
                 .toBool(),
             false);

    // Switched off: the other tab's request changes the tab without a word.
    second->onOpenChatRequest(kTarget, QStringLiteral("Chatty"), uid);
    answerer.stop();
    QCOMPARE(shown, 1);
    QCOMPARE(tabs()->getCurrentServerView(), second.data());
}

// A private message to a partner out of view is offered as an offline
// message: a warning box with Yes and No, No the default. No sends
// nothing; Yes sends it under the subject "Out of view".
void TstProgramPrompts::offlineMessageOffer() {
    QVERIFY(connect(vmx::loopback::ServerConfig()) != nullptr);
    const QString partner = QStringLiteral("partnerUniqueIdentifier=");
    BoxAnswerer answerer({QStringLiteral("No"), QStringLiteral("Yes")});
    m_view->sendOfflineMessageIfOutOfView(partner, QStringLiteral("first try"));
    m_view->sendOfflineMessageIfOutOfView(partner, QStringLiteral("see you later"));
    QCOMPARE(answerer.seen.size(), 2);
    for (const BoxAnswerer::Seen& box : answerer.seen) {
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.title, QStringLiteral("Chat partner is out of view"));
        QCOMPARE(box.buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
        QCOMPARE(box.defaultButton, QStringLiteral("No"));
    }
    const auto sent = m_server->awaitCommand("messageadd", 0, 1, 20000);
    QVERIFY(sent.has_value());
    QCOMPARE(sent->get("message").value_or(""), std::string("see you later"));
    QCOMPARE(sent->get("subject").value_or(""), std::string("Out of view"));
    QCOMPARE(sent->get("cluid").value_or(""), partner.toStdString());
}

// A server that ends the session with "server modal quit" (0x040C): the
// main window shows a critical box titled by the message's title, with its
// text, and the tab disconnects after it.
void TstProgramPrompts::serverModalQuitIsACriticalBox() {
    QVERIFY(connect(vmx::loopback::ServerConfig()) != nullptr);
    m_server->failNext("clientmove", 0x040C, "server modal quit", "<title>Closing</title>Back \"soon\"\\nBye");
    BoxAnswerer answerer({QStringLiteral("OK")});
    m_view->onMoveClientRequest(0, kOpen, false);
    QTRY_COMPARE_WITH_TIMEOUT(answerer.seen.size(), 1, 20000);
    const BoxAnswerer::Seen box = answerer.seen.first();
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.title, QStringLiteral("Closing"));
    QVERIFY2(box.text.contains(QStringLiteral("<br>")) && box.text.contains(QStringLiteral("\"soon\"")),
             qPrintable(box.text));
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getConnectStatus() == STATUS_DISCONNECTED, 20000);
}

// Joining a channel with a password opens one password dialog, not modal;
// asking again only raises it; the password entered joins the channel. A
// move that needs no password closes an open one.
void TstProgramPrompts::channelPasswordDialog() {
    QVERIFY(connect(vmx::loopback::ServerConfig()) != nullptr);
    TreeModel* model = m_view->treeModel();
    QTRY_VERIFY_WITH_TIMEOUT(model->getChannelItem(kLocked) != nullptr && model->getChannelItem(kLocked)->isPassword(),
                             20000);

    m_view->onMoveClientRequest(0, kLocked, false);
    QTRY_VERIFY_WITH_TIMEOUT(passwordDialogs().size() == 1, 20000);
    QPointer<PasswordDialog> dialog = passwordDialogs().first();
    QVERIFY(!dialog->isModal());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    m_view->onMoveClientRequest(0, kLocked, false);
    QCOMPARE(passwordDialogs().size(), 1);
    QCOMPARE(passwordDialogs().first(), dialog.data());

    // A move without a question closes the open one.
    m_view->onMoveClientRequest(0, kOpen, false);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getCurrentChannelID() == kOpen, 20000);

    m_view->onMoveClientRequest(0, kLocked, false);
    QTRY_VERIFY_WITH_TIMEOUT(passwordDialogs().size() == 1, 20000);
    dialog = passwordDialogs().first();
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("passwordlineEdit"));
    QVERIFY(field != nullptr);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    field->setText(QString::fromLatin1(kLockedPassword));
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_view->getCurrentChannelID() == kLocked, 20000);
    QVERIFY(passwordDialogs().isEmpty());
}

int main(int argc, char** argv) { return composedprogram::run<TstProgramPrompts>(argc, argv); }

#include "tst_programprompts.moc"
