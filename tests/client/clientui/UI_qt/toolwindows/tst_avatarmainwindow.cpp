// Avatars end to end in the real main window: two server tabs of two
// identities (A and B) on one loopback server with a channel file store,
// through the real library, the tool windows installed as the program does
// and the window's own transfer-status handling. The file dialog is
// answered through the prompt seam; a test plug-in in the program folder is
// loaded by the window itself and journals its avatar calls.
//
// A's new choice while its upload runs halts that upload first; A's 600x400
// picture is stored scaled, its digest becomes A's client_flag_avatar, B's
// client page fetches it into the cache (both tabs of one server share the
// folder) and shows it, and the plug-in hears of it on B's connection; A's
// removal empties the announcement and B's copy goes; B's removal of A's
// avatar by identifier, which the server no longer has, is told in B's
// server tab as "Failed to delete avatar on server.".
//
// The slots run in their declared order.
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <vmxclient/vmxclient.h>

#include "channelfilestore.h"
#include "chattab.h"
#include "chattabwidget.h"
#include "chatwindowsetup.h"
#include "foundation/clienthelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"
#include "loopbackserver.h"
#include "pluginsupport.h"
#include "pluginsupporttesting.h"
#include "program/install.h"
#include "servertabs/infoframe.h"
#include "toolwindows/avatarmanager.h"
#include "tree/treemodel.h"

using vmx::loopback::ChannelFileStore;

namespace {

QByteArray md5Hex(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex(); }

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray pngBytes(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The file dialog answers with the chosen file; warnings are kept.
class ChosenFile : public PromptSeam {
public:
    ChosenFile() { foundationseams::setPrompts(this); }
    ~ChosenFile() override { foundationseams::setPrompts(nullptr); }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) const override { return chosen; }
    int showMessage(QWidget*, const Message& m) const override {
        warnings << m.text;
        return -1;
    }
    QString chosen;
    mutable QStringList warnings;
};

// Whether the rendered frame shows a pixel of that colour.
bool shows(QWidget* frame, QColor colour) {
    QImage image(frame->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    frame->render(&image);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour.rgb()) return true;
    return false;
}

}  // namespace

class TestAvatarMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void newChoiceMidUploadHaltsFirst();
    void uploadIsAnnouncedAndShownInTheOtherTab();
    void removalTakesTheOtherTabsCopy();
    void removalByIdentifierOfAMissingFileFails();

private:
    struct Side {
        ServerView* view = nullptr;
        uint64 handler = 0;
        ConnectInfo info;
    };
    bool connectSide(Side& side, const QString& nickname, const QString& identityName);
    anyID ownId(const Side& side) const {
        anyID id = 0;
        vmxclient_getClientID(side.handler, &id);
        return id;
    }
    std::string storedName(const Side& side) const {
        return ChannelFileStore::avatarName(
            getClientVariableAsQString(side.handler, ownId(side), client_unique_identifier).toStdString());
    }
    // The cache file of A's avatar; the same folder for both tabs.
    QString cacheOfA(uint64 handler) const {
        return serverCachePath(handler, QStringLiteral("clients")) + QStringLiteral("/avatar_") +
               QString::fromStdString(storedName(m_a)).mid(8);
    }
    QString flagOfA(uint64 handler) const { return getClientVariableAsQString(handler, ownId(m_a), client_flag_avatar); }
    QStringList pluginAvatarCalls() const {
        QStringList out;
        for (const QString& line : pstest::journalOf(QStringLiteral("avatarjournal")))
            if (line.startsWith(QStringLiteral("avatar:"))) out << line.mid(7);
        return out;
    }

    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QTemporaryDir> m_files;
    std::shared_ptr<ChannelFileStore> m_store;
    std::unique_ptr<vmx::loopback::LoopbackServer> m_server;
    std::unique_ptr<ChosenFile> m_prompts;
    pstest::RecordingUiServices m_pluginServices;
    QPointer<MainWindow> m_window;
    ChatWindowAdapter* m_chat = nullptr;
    servertabs::ServerViewManager* m_tabs = nullptr;
    Side m_a;
    Side m_b;
};

void TestAvatarMainWindow::initTestCase() {
    m_config = std::make_unique<QTemporaryDir>();
    m_files = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid() && m_files->isValid());
    SettingsDatabase::destroy();
    // A program folder of its own, with the plug-in in its "plugins" and the
    // loading and broken pictures of the default pack.
    pstest::useProgramFolder(QStringLiteral("avatarmainwindow"), m_config->path());
    const QString program = pstest::caseFolder(QStringLiteral("avatarmainwindow"));
    QDir().mkpath(program + QStringLiteral("plugins/"));
    QFile::remove(program + QStringLiteral("plugins/avatarjournal.so"));
    QVERIFY(QFile::copy(QStringLiteral(VMX_AVATAR_PLUGINS "/avatarjournal.so"),
                        program + QStringLiteral("plugins/avatarjournal.so")));
    QDir().mkpath(program + QStringLiteral("gfx/default/"));
    for (const char* picture : {"200x200_loading_image.png", "100x100_broken_image.png"}) {
        QFile::remove(program + QStringLiteral("gfx/default/") + QLatin1String(picture));
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/gfx/default/") + QLatin1String(picture),
                    program + QStringLiteral("gfx/default/") + QLatin1String(picture));
    }
    QVERIFY(SettingsDatabase::instance() != nullptr);
    qRegisterMetaType<uint64>("uint64");
    qRegisterMetaType<anyID>("anyID");
    setPluginUiServices(&m_pluginServices);
    pstest::clearJournal();
    m_prompts = std::make_unique<ChosenFile>();

    // The seams as the program's start installs them; the window loads the
    // plug-ins itself.
    const chatwindowsetup::ChatWindow started =
        chatwindowsetup::start([](MainWindowSeams&) { program::installToolWindows(); });
    m_window = started.window;
    m_chat = started.chat;
    QVERIFY(m_window != nullptr);
    QVERIFY(g_pluginSupport != nullptr);
    QVERIFY(pstest::journalOf(QStringLiteral("avatarjournal")).contains(QStringLiteral("init")));
    m_tabs = qobject_cast<servertabs::ServerViewManager*>(m_window->serverViewManager());
    QVERIFY(m_tabs != nullptr);
    auto identities = std::make_shared<chatwindowsetup::NamedIdentities>();
    identities->byName = {{QStringLiteral("A"), chatwindowsetup::newIdentity()},
                          {QStringLiteral("B"), chatwindowsetup::newIdentity()}};
    ServerViewSeams::current().identities = identities;

    m_store = std::make_shared<ChannelFileStore>();
    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 300000;
    config.fileStore = m_store;
    m_server = std::make_unique<vmx::loopback::LoopbackServer>(config);
    m_server->start();
    m_window->show();
    QVERIFY(connectSide(m_a, QStringLiteral("Anna"), QStringLiteral("A")));
    QVERIFY(connectSide(m_b, QStringLiteral("Bert"), QStringLiteral("B")));
    QVERIFY(AvatarManager::instance(m_a.handler) != nullptr);
    QVERIFY(AvatarManager::instance(m_b.handler) != nullptr);
    QVERIFY(AvatarManager::instance(m_a.handler) != AvatarManager::instance(m_b.handler));
    // B sees A in its tree before anything is announced.
    QTRY_VERIFY_WITH_TIMEOUT(m_b.view->treeModel()->getClientItem(ownId(m_a)) != nullptr, 20000);
}

bool TestAvatarMainWindow::connectSide(Side& side, const QString& nickname, const QString& identityName) {
    side.info.address = QStringLiteral("127.0.0.1");
    side.info.port = m_server->port();
    side.info.nickname = nickname;
    side.info.identity = identityName;
    // A sound pack, so that server errors are printed in the server tab.
    side.info.soundPack = QStringLiteral("default");
    return chatwindowsetup::connectTab(m_tabs, side.info, side.view, side.handler);
}

void TestAvatarMainWindow::cleanupTestCase() {
    if (m_window) {
        chatwindowsetup::disconnectTab(m_a.view);
        chatwindowsetup::disconnectTab(m_b.view);
        delete m_window.data();
    }
    if (g_pluginSupport != nullptr) PluginSupport::unloadAllPlugins();
    setPluginUiServices(nullptr);
    if (m_server) m_server->stop();
    m_prompts.reset();
}

// A new choice while A's upload runs: the running one is halted on the
// server first, then the new file is uploaded and announced.
void TestAvatarMainWindow::newChoiceMidUploadHaltsFirst() {
    const QString first = m_files->path() + QStringLiteral("/first.png");
    const QString second = m_files->path() + QStringLiteral("/second.png");
    const QByteArray secondBytes = pngBytes(120, 90, QColor(20, 20, 220));
    QVERIFY(writeFile(first, pngBytes(100, 100, QColor(240, 240, 0))));
    QVERIFY(writeFile(second, secondBytes));
    const size_t before = m_store->uploads().size();
    vmx::loopback::FileTransferKnobs stall;
    stall.stallAfterKey = true;
    m_store->setKnobs(stall);
    m_prompts->chosen = first;
    QVERIFY(QMetaObject::invokeMethod(m_a.view, "onSelectAvatar"));
    QTRY_COMPARE_WITH_TIMEOUT(m_store->uploads().size(), before + 1, 20000);
    AvatarManager* managerA = AvatarManager::instance(m_a.handler);
    QCOMPARE(managerA->uploadCount(), 1);
    QVERIFY(!m_store->uploads()[before].stopped);
    m_store->setKnobs({});
    m_prompts->chosen = second;
    QVERIFY(QMetaObject::invokeMethod(m_a.view, "onSelectAvatar"));
    QTRY_COMPARE_WITH_TIMEOUT(flagOfA(m_a.handler), QString::fromLatin1(md5Hex(secondBytes)), 30000);
    const auto uploads = m_store->uploads();
    QCOMPARE(uploads.size(), before + 2);
    QVERIFY(uploads[before].stopped);
    QVERIFY(!uploads[before + 1].stopped);
    // On A's connection the halt (with the file's removal) comes before the
    // second file's upload request.
    std::vector<std::string> order;
    for (const auto& c : m_server->commands(0))
        if (c.name == "ftstop")
            order.push_back("ftstop delete=" + c.get("delete").value_or(""));
        else if (c.name == "ftinitupload")
            order.push_back("ftinitupload");
    QVERIFY(order.size() >= 3);
    QCOMPARE(std::vector<std::string>(order.end() - 3, order.end()),
             (std::vector<std::string>{"ftinitupload", "ftstop delete=1", "ftinitupload"}));
    QCOMPARE(QByteArray::fromStdString(m_store->content(0, storedName(m_a)).value_or("")), secondBytes);
    QCOMPARE(managerA->uploadCount(), 0);
    QVERIFY(m_prompts->warnings.isEmpty());
    m_store->endpoint().releaseStalls();
    // B hears of the new digest too.
    QTRY_COMPARE_WITH_TIMEOUT(flagOfA(m_b.handler), QString::fromLatin1(md5Hex(secondBytes)), 20000);
}

void TestAvatarMainWindow::uploadIsAnnouncedAndShownInTheOtherTab() {
    const QString file = m_files->path() + QStringLiteral("/wide.png");
    const QColor green(30, 170, 80);
    QVERIFY(writeFile(file, pngBytes(600, 400, green)));
    m_prompts->chosen = file;
    const QString previous = flagOfA(m_a.handler);
    QVERIFY(QMetaObject::invokeMethod(m_a.view, "onSelectAvatar"));
    // The server keeps the scaled picture under A's name; A's announcement
    // becomes its digest, and B is told the same.
    QTRY_VERIFY_WITH_TIMEOUT(flagOfA(m_a.handler) != previous, 30000);
    const QByteArray stored = QByteArray::fromStdString(m_store->content(0, storedName(m_a)).value_or(""));
    QImage image;
    QVERIFY(image.loadFromData(stored));
    QCOMPARE(image.size(), QSize(300, 200));
    const QString digest = QString::fromLatin1(md5Hex(stored));
    QCOMPARE(flagOfA(m_a.handler), digest);
    QTRY_COMPARE_WITH_TIMEOUT(flagOfA(m_b.handler), digest, 20000);
    QVERIFY(m_prompts->warnings.isEmpty());

    // Both tabs share the server's cache folder; A's copy is taken away so
    // that B's page fetches its own through the window's transfer handling.
    const QString cached = cacheOfA(m_b.handler);
    QCOMPARE(cached, cacheOfA(m_a.handler));
    QFile::remove(cached);
    QVERIFY(!QFileInfo::exists(cached));
    m_tabs->setCurrentWidget(m_b.view);
    InfoFrame* frameB = m_b.view->findChild<InfoFrame*>();
    QVERIFY(frameB != nullptr);
    frameB->resize(360, 480);
    frameB->showClientInfo(m_b.handler, m_b.view->treeModel()->getClientItem(ownId(m_a)));
    QTRY_VERIFY_WITH_TIMEOUT(frameB->lastHtml().contains(cached), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(shows(frameB, green), 10000);
    QCOMPARE(readAll(cached), stored);
    QCOMPARE(AvatarManager::instance(m_b.handler)->getAvatar(ownId(m_a), digest.toLatin1()), cached);
    QVERIFY(pluginAvatarCalls().contains(QStringLiteral("%1 %2 %3").arg(m_b.handler).arg(ownId(m_a)).arg(cached)));
}

// A removes its avatar from its own tab: the server announces the empty
// value, B's cached copy goes and plug-ins hear of it on B's connection.
void TestAvatarMainWindow::removalTakesTheOtherTabsCopy() {
    const QString cached = cacheOfA(m_b.handler);
    QVERIFY(QFileInfo::exists(cached));
    QVERIFY(QMetaObject::invokeMethod(m_a.view, "onDeleteAvatar"));
    QTRY_VERIFY_WITH_TIMEOUT(flagOfA(m_b.handler).isEmpty(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(cached), 20000);
    QVERIFY(!m_store->hasFile(0, storedName(m_a)));
    QTRY_VERIFY_WITH_TIMEOUT(
        pluginAvatarCalls().contains(QStringLiteral("%1 %2 (null)").arg(m_b.handler).arg(ownId(m_a))), 10000);
}

// B removes A's avatar by its identifier (as the client database list
// does) after the server no longer has it: the answer 0x0806 is told in
// B's server tab as the avatar's failure, A's tab shows nothing of it.
void TestAvatarMainWindow::removalByIdentifierOfAMissingFileFails() {
    const QString message = QStringLiteral("Failed to delete avatar on server.");
    ChatTab* tabB = m_chat->widget()->getServerTab(m_b.handler);
    ChatTab* tabA = m_chat->widget()->getServerTab(m_a.handler);
    QVERIFY(tabA != nullptr && tabB != nullptr);
    QVERIFY(!tabB->toPlainText().contains(message));
    const QString uidA = getClientVariableAsQString(m_a.handler, ownId(m_a), client_unique_identifier);
    const std::vector<std::string> logBefore = m_store->avatarLog();
    ServerViewSeams::current().toolWindows->haltAvatarTransferByUid(m_b.handler, uidA);
    QTRY_VERIFY_WITH_TIMEOUT(tabB->toPlainText().contains(message), 20000);
    const std::vector<std::string> log = m_store->avatarLog();
    QCOMPARE(log.size(), logBefore.size() + 1);
    QCOMPARE(log.back(), "ftdeletefile " + storedName(m_a));
    QVERIFY(!tabA->toPlainText().contains(message));
}

int main(int argc, char** argv) {
    VMXApplication app(argc, argv);
    TestAvatarMainWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_avatarmainwindow.moc"
