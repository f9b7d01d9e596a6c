// The avatar service of a real server view logged in to the loopback server
// through the real library: the own upload stored under the own name and
// announced, another client's avatar fetched into the cache, a file of
// another digest shown as broken, a reset download fetched again, and the
// removals with the server's answers.

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QDir>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <memory>

#include <vmxclient/vmxclient_filetransfer.h>

#include "channelfilestore.h"
#ifdef VMX_AVATAR_PLUGINS
#include "pluginsupport.h"
#include "pluginsupport_lock.h"
#include "pluginsupporttesting.h"
#endif
#include "foundation/clienthelpers.h"
#include "foundation/filehelpers.h"
#include "foundation/seams.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingstestsupport.h"
#include "liveviewfixture.h"
#include "servertabs/infoframe.h"
#include "servertabs/infoframepanel.h"
#include "servertabs/infoframeservices.h"
#include "tree/treemodel.h"
#include "shell/statusevents.h"
#include "toolwindows/avatarmanager.h"
#include "toolwindows/toolwindowsseams.h"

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

// What the main window does with the library's transfer ends for the
// avatar service: failed record-less downloads go to the manager first,
// then every end goes out as transferCompleted / transferFailed.
class TransferEnds : public QObject {
    Q_OBJECT
public:
    TransferEnds() {
        bridgetest::setTransferStatusDetailHook([this](anyID id, unsigned int status, const QString&, uint64, uint64 sc) {
            QMetaObject::invokeMethod(this, [this, id, status, sc] { handle(id, status, sc); }, Qt::QueuedConnection);
        });
    }
    ~TransferEnds() override { bridgetest::setTransferStatusDetailHook({}); }
    QList<unsigned int> statuses;

signals:
    void transferCompleted(anyID transferID);
    void transferFailed(anyID transferID, bool& handled);

private:
    void handle(anyID id, unsigned int status, uint64 sc) {
        statuses << status;
        if (status == kTransferComplete) {
            emit transferCompleted(id);
            return;
        }
        int sender = 0;
        vmxclient_isTransferSender(id, &sender);
        if (sender == 0) AvatarProgramSeam().downloadFailed(sc, id, status);
        bool handled = false;
        emit transferFailed(id, handled);
    }
};

// The first tab's identity, and a second one for the second tab ("B").
class TwoIdentities : public SvIdentities {
public:
    TwoIdentities(QString a, QString b) : m_a(std::move(a)), m_b(std::move(b)) {}
    QString getIdentity(const QString& name) override { return name == QStringLiteral("B") ? m_b : m_a; }
    void setIdentity(const QString&, const QString&) override {}

private:
    QString m_a;
    QString m_b;
};

QString newIdentity() {
    char* made = nullptr;
    if (vmxclient_createIdentity(&made) != 0 || made == nullptr) return {};
    const QString identity = QString::fromUtf8(made);
    vmxclient_freeMemory(made);
    return identity;
}

// The tab's info frame is the real one.
class FrameTabs : public SvServerTabs {
public:
    SvInfoFrame* makeInfoFrame(uint64 scHandlerID, QWidget* parent) override {
        return InfoFramePanel::create(scHandlerID, parent);
    }
};

// The client page's avatar comes from the tab's avatar service, as in the
// program.
class AvatarPages : public InfoFrameServices {
public:
    QString avatarPath(uint64 h, anyID c, const QString& hash) override {
        AvatarManager* manager = AvatarManager::instance(h);
        return manager != nullptr ? manager->getAvatar(c, hash.toUtf8()) : QString();
    }
};

// Whether the rendered frame shows a pixel of that colour.
bool shows(QWidget* frame, QColor colour, QImage* out = nullptr) {
    QImage image(frame->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    frame->render(&image);
    if (out != nullptr) *out = image;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour.rgb()) return true;
    return false;
}

}  // namespace

class TestAvatarLive : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<QTemporaryDir> m_files;
    std::shared_ptr<ChannelFileStore> m_store;
    std::unique_ptr<liveview::LiveView> m_live;
    std::unique_ptr<TransferEnds> m_ends;
    std::unique_ptr<ChosenFile> m_prompts;
    ServerViewToolWindowsProgramSeam m_seam;
#ifdef VMX_AVATAR_PLUGINS
    pstest::RecordingUiServices m_pluginServices;
#endif
    // The avatar calls the test plug-in journalled ("<handler> <client>
    // <path>"); empty without the plug-in host.
    QStringList pluginAvatarCalls() const {
        QStringList out;
#ifdef VMX_AVATAR_PLUGINS
        for (const QString& line : pstest::journalOf(QStringLiteral("avatarjournal")))
            if (line.startsWith(QStringLiteral("avatar:"))) out << line.mid(7);
#endif
        return out;
    }
    QString callOf(anyID clid, const QString& path) const {
        return QStringLiteral("%1 %2 %3").arg(handler()).arg(clid).arg(path);
    }

    uint64 handler() const { return m_live->handler(); }
    AvatarManager* manager() const { return AvatarManager::instance(handler()); }
    QString flagOf(anyID clid) const { return getClientVariableAsQString(handler(), clid, client_flag_avatar); }
    QString cacheOf(anyID clid) const {
        return serverCachePath(handler(), QStringLiteral("clients")) + QStringLiteral("/avatar_") +
               QString::fromStdString(ChannelFileStore::avatarName(m_live->clientUid(clid).toStdString())).mid(8);
    }
    std::string storedName(anyID clid) const { return ChannelFileStore::avatarName(m_live->clientUid(clid).toStdString()); }
    // Announces `bytes` as the avatar of a client of the server.
    void announce(anyID clid, const QByteArray& bytes) {
        m_store->put(0, storedName(clid), bytes.toStdString(), 0);
        m_live->server->scriptUpdateClient(clid, {{"client_flag_avatar", md5Hex(bytes).toStdString()}});
        QTRY_COMPARE_WITH_TIMEOUT(flagOf(clid), QString::fromLatin1(md5Hex(bytes)), 20000);
    }
    bool chatMentions(const QString& text) const {
        for (const SvChat::Line& line : m_live->seams.chat->linesOf(handler()))
            if (line.text.contains(text)) return true;
        return false;
    }

private slots:
    void initTestCase() {
        m_config = std::make_unique<QTemporaryDir>();
        m_files = std::make_unique<QTemporaryDir>();
        SettingsDatabase::destroy();
#ifdef VMX_AVATAR_PLUGINS
        // A program folder of its own, with the plug-in in its "plugins".
        // One per test of this program: the screenshot test runs it too,
        // at the same time, and a copy into a shared folder fails while
        // the other test has removed or is writing the same file.
        const QString programCase =
            QStringLiteral("avatarlive-") + qEnvironmentVariable("VMX_TEST_NAME", QStringLiteral("by-hand"));
        pstest::useProgramFolder(programCase, m_config->path());
        const QString plugins = pstest::caseFolder(programCase) + QStringLiteral("plugins/");
        QDir().mkpath(plugins);
        QFile::remove(plugins + QStringLiteral("avatarjournal.so"));
        QVERIFY(QFile::copy(QStringLiteral(VMX_AVATAR_PLUGINS "/avatarjournal.so"), plugins + QStringLiteral("avatarjournal.so")));
        // The loading and broken pictures of the program's default pack.
        const QString gfx = pstest::caseFolder(programCase) + QStringLiteral("gfx/default/");
        QDir().mkpath(gfx);
        for (const char* picture : {"200x200_loading_image.png", "100x100_broken_image.png"}) {
            QFile::remove(gfx + QLatin1String(picture));
            QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/gfx/default/") + QLatin1String(picture),
                        gfx + QLatin1String(picture));
        }
        QVERIFY(SettingsDatabase::instance() != nullptr);
        setPluginUiServices(&m_pluginServices);
        pstest::clearJournal();
        PluginSupport::loadAllPlugins();
        QVERIFY(g_pluginSupport != nullptr);
        QVERIFY(pstest::journalOf(QStringLiteral("avatarjournal")).contains(QStringLiteral("init")));
#else
        useConfigFolder(m_config->path());
        QVERIFY(SettingsDatabase::instance() != nullptr);
#endif
        liveview::Process::get();
        m_store = std::make_shared<ChannelFileStore>();
        m_live = std::make_unique<liveview::LiveView>();
        m_live->config.fileStore = m_store;
        ServerViewSeams::current().identities =
            std::make_shared<TwoIdentities>(liveview::Process::get().identity, newIdentity());
        // The tab makes its avatar service as the program's does.
        ServerViewSeams::current().toolWindows = std::make_shared<ServerViewToolWindowsProgramSeam>();
        ServerViewSeams::current().serverTabs = std::make_shared<FrameTabs>();
        InfoFrameServices::install(std::make_shared<AvatarPages>());
        m_ends = std::make_unique<TransferEnds>();
        m_prompts = std::make_unique<ChosenFile>();
        // A sound pack, so that server errors are printed in the tab.
        ConnectInfo info;
        info.soundPack = QStringLiteral("default");
        QVERIFY(m_live->connect(info));
        QVERIFY(manager() != nullptr);
        connect(m_ends.get(), SIGNAL(transferCompleted(anyID)), manager(), SLOT(onTransferCompleted(anyID)));
        connect(m_ends.get(), SIGNAL(transferFailed(anyID, bool&)), manager(), SLOT(onTransferFailed(anyID)));
    }
    void cleanupTestCase() {
        m_live.reset();
        InfoFrameServices::install(nullptr);
#ifdef VMX_AVATAR_PLUGINS
        PluginSupport::unloadAllPlugins();
        setPluginUiServices(nullptr);
#endif
        m_ends.reset();
        m_prompts.reset();
    }

    void ownUploadIsStoredScaledAndAnnounced() {
        const QString file = m_files->path() + QStringLiteral("/wide.png");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(pngBytes(600, 400, QColor(10, 150, 60)));
        f.close();
        m_prompts->chosen = file;
        const anyID own = m_live->ownId();
        m_seam.uploadAvatar(handler(), own, -1, true);
        QVERIFY(m_prompts->warnings.isEmpty());
        // The server keeps the scaled file under the own name; the own
        // announcement becomes its digest.
        QTRY_VERIFY_WITH_TIMEOUT(m_store->content(0, storedName(own)).has_value(), 30000);
        const QByteArray stored = QByteArray::fromStdString(*m_store->content(0, storedName(own)));
        QImage image;
        QVERIFY(image.loadFromData(stored));
        QCOMPARE(image.size(), QSize(300, 200));
        QTRY_COMPARE_WITH_TIMEOUT(flagOf(own), QString::fromLatin1(md5Hex(stored)), 20000);
        QCOMPARE(readAll(cacheOf(own)), stored);
        QCOMPARE(manager()->getAvatar(own, md5Hex(stored)), cacheOf(own));
        QCOMPARE(manager()->uploadCount(), 0);
    }

    // A new choice while an upload runs: the running one is halted on the
    // server first, then the new one is uploaded and announced.
    void newChoiceMidUploadHaltsFirst() {
        const anyID own = m_live->ownId();
        const size_t before = m_store->uploads().size();
        vmx::loopback::FileTransferKnobs stall;
        stall.stallAfterKey = true;
        m_store->setKnobs(stall);
        const QString first = m_files->path() + QStringLiteral("/first.png");
        const QString second = m_files->path() + QStringLiteral("/second.png");
        const QByteArray secondBytes = pngBytes(120, 90, QColor(20, 20, 220));
        for (const auto& [path, bytes] : {std::pair{first, pngBytes(100, 100, QColor(240, 240, 0))},
                                          std::pair{second, secondBytes}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        m_prompts->chosen = first;
        m_seam.uploadAvatar(handler(), own, -1, true);
        QTRY_COMPARE_WITH_TIMEOUT(m_store->uploads().size(), before + 1, 20000);
        QCOMPARE(manager()->uploadCount(), 1);
        m_store->setKnobs({});
        m_prompts->chosen = second;
        const int stops = m_live->commands("ftstop").size();
        m_seam.uploadAvatar(handler(), own, -1, true);
        const auto stop = m_live->waitCommand("ftstop", stops + 1);
        QVERIFY(stop.has_value());
        QCOMPARE(stop->get("delete").value_or(""), std::string("1"));
        QTRY_COMPARE_WITH_TIMEOUT(flagOf(own), QString::fromLatin1(md5Hex(secondBytes)), 30000);
        const auto uploads = m_store->uploads();
        QCOMPARE(uploads.size(), before + 2);
        QVERIFY(uploads[before].stopped);
        QCOMPARE(QByteArray::fromStdString(m_store->content(0, storedName(own)).value_or("")), secondBytes);
        QCOMPARE(manager()->uploadCount(), 0);
        m_store->endpoint().releaseStalls();
    }

    // The server has not started the first upload when the second avatar
    // is chosen: the library stops the first itself and sends nothing, so
    // no answer will come; the second is uploaded at once all the same.
    // The same for a removal while such an upload waits.
    void haltOfAnUploadTheServerHadNotStarted() {
        const anyID own = m_live->ownId();
        const QString first = m_files->path() + QStringLiteral("/waiting.png");
        const QString second = m_files->path() + QStringLiteral("/after.png");
        const QByteArray secondBytes = pngBytes(80, 60, QColor(200, 90, 10));
        for (const auto& [path, bytes] : {std::pair{first, pngBytes(70, 70, QColor(90, 10, 200))},
                                          std::pair{second, secondBytes}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        const auto initUploads = [this] {
            const std::vector<std::string> log = m_store->avatarLog();
            return std::count_if(log.begin(), log.end(),
                                 [](const std::string& line) { return line.rfind("ftinitupload ", 0) == 0; });
        };
        ChannelFileStore::AvatarKnobs hold;
        hold.holdUploads = true;
        m_store->setAvatarKnobs(hold);
        const int stops = m_live->commands("ftstop").size();
        const auto before = initUploads();
        m_prompts->chosen = first;
        m_seam.uploadAvatar(handler(), own, -1, true);
        QTRY_COMPARE_WITH_TIMEOUT(initUploads(), before + 1, 20000);
        QCOMPARE(manager()->uploadCount(), 1);
        m_store->setAvatarKnobs({});
        m_prompts->chosen = second;
        m_seam.uploadAvatar(handler(), own, -1, true);
        QTRY_COMPARE_WITH_TIMEOUT(flagOf(own), QString::fromLatin1(md5Hex(secondBytes)), 30000);
        QCOMPARE(QByteArray::fromStdString(m_store->content(0, storedName(own)).value_or("")), secondBytes);
        QCOMPARE(initUploads(), before + 2);
        QCOMPARE(m_live->commands("ftstop").size(), stops);
        QTRY_COMPARE_WITH_TIMEOUT(manager()->uploadCount(), 0, 20000);

        // A removal while an upload waits for the server to start it.
        m_store->setAvatarKnobs(hold);
        m_prompts->chosen = first;
        m_seam.uploadAvatar(handler(), own, -1, true);
        QTRY_COMPARE_WITH_TIMEOUT(initUploads(), before + 3, 20000);
        m_store->setAvatarKnobs({});
        m_seam.haltAvatarTransfer(handler(), own);
        QTRY_VERIFY_WITH_TIMEOUT(!m_store->hasFile(0, storedName(own)), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(flagOf(own).isEmpty(), 20000);
        QCOMPARE(manager()->uploadCount(), 0);
        QCOMPARE(m_live->commands("ftstop").size(), stops);
    }

    void anotherClientsAvatarIsFetched() {
        const QColor red(200, 30, 30);
        const QByteArray bytes = pngBytes(64, 48, red);
        announce(liveview::kFriend, bytes);
        // The client page asks for it: the loading picture first, the
        // avatar itself once the download ends and the page is redrawn.
        InfoFrame* frame = m_live->view->findChild<InfoFrame*>();
        QVERIFY(frame != nullptr);
        frame->resize(320, 480);
        frame->showClientInfo(handler(), m_live->view->treeModel()->getClientItem(liveview::kFriend));
        QVERIFY(frame->lastHtml().contains(QStringLiteral("200x200_loading_image.png")));
        QVERIFY(!shows(frame, red));
        QTRY_VERIFY_WITH_TIMEOUT(frame->lastHtml().contains(cacheOf(liveview::kFriend)), 30000);
        QImage page;
        QTRY_VERIFY_WITH_TIMEOUT(shows(frame, red, &page), 10000);
        const QString folder = qEnvironmentVariable("VMX_BINARY_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        page.save(folder + QStringLiteral("/avatar.png"));
        QCOMPARE(manager()->getAvatar(liveview::kFriend, md5Hex(bytes)), cacheOf(liveview::kFriend));
#ifdef VMX_AVATAR_PLUGINS
        QVERIFY(pluginAvatarCalls().contains(callOf(liveview::kFriend, cacheOf(liveview::kFriend))));
#endif
        QCOMPARE(readAll(cacheOf(liveview::kFriend)), bytes);
        unsigned int code = 1;
        QString path;
        QVERIFY(m_seam.avatar(handler(), liveview::kFriend, &code, &path));
        QCOMPARE(code, 0u);
        QCOMPARE(path, cacheOf(liveview::kFriend));
    }

    void otherDigestIsBroken() {
        const QByteArray bytes = pngBytes(30, 30, QColor(1, 2, 3));
        ChannelFileStore::AvatarKnobs knobs;
        knobs.wrongDigest = true;
        m_store->setAvatarKnobs(knobs);
        announce(liveview::kStranger, bytes);
        manager()->getAvatar(liveview::kStranger, md5Hex(bytes));
        QTRY_VERIFY_WITH_TIMEOUT(manager()->isBroken(liveview::kStranger), 30000);
        m_store->setAvatarKnobs({});
        unsigned int code = 0;
        QString path;
        QVERIFY(m_seam.avatar(handler(), liveview::kStranger, &code, &path));
        QCOMPARE(code, 0x0804u);
        QVERIFY(manager()->getAvatar(liveview::kStranger, md5Hex(bytes)).endsWith(QStringLiteral("100x100_broken_image.png")));
#ifdef VMX_AVATAR_PLUGINS
        QVERIFY(pluginAvatarCalls().contains(callOf(liveview::kStranger, QString())));
#endif
    }

    void resetDownloadIsFetchedAgain() {
        const QByteArray bytes = pngBytes(40, 40, QColor(90, 90, 250));
        ChannelFileStore::AvatarKnobs knobs;
        knobs.resetsLeft = 1;
        m_store->setAvatarKnobs(knobs);
        announce(liveview::kStranger, bytes);
        const int before = m_ends->statuses.size();
        manager()->getAvatar(liveview::kStranger, md5Hex(bytes));
        QTRY_COMPARE_WITH_TIMEOUT(manager()->getAvatar(liveview::kStranger, md5Hex(bytes)),
                                  cacheOf(liveview::kStranger), 30000);
        QVERIFY(m_ends->statuses.mid(before).contains(0x0816u));
        QCOMPARE(readAll(cacheOf(liveview::kStranger)), bytes);
    }

    // The server reports an emptied announcement: the cached copy goes and
    // plug-ins are told.
    void emptiedAnnouncementRemovesTheCopy() {
        const QString cached = cacheOf(liveview::kFriend);
        QVERIFY(QFileInfo::exists(cached));
        m_live->server->scriptUpdateClient(liveview::kFriend, {{"client_flag_avatar", ""}});
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(cached), 20000);
#ifdef VMX_AVATAR_PLUGINS
        QVERIFY(pluginAvatarCalls().contains(callOf(liveview::kFriend, QStringLiteral("(null)"))));
#endif
    }

    // Two tabs with their own identities on one server: A's new avatar is
    // announced to B, B's client page fetches and shows it, plug-ins hear
    // of it on B's connection; A removes it and B's copy goes.
    void secondClientSeesTheAvatar() {
        ConnectInfo info;
        info.address = QStringLiteral("127.0.0.1");
        info.port = m_live->server->port();
        info.nickname = QStringLiteral("Second Tester");
        info.identity = QStringLiteral("B");
        info.soundPack = QStringLiteral("default");
        std::unique_ptr<ServerView> b(new ServerView(nullptr, nullptr, info));
        QVERIFY(QTest::qWaitFor([&] { return b->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED; }, 60000));
        // Its own first pages are drawn before the test shows another one.
        QTest::qWait(300);
        QVERIFY(QTest::qWaitFor([&] { return b->subscribeOperation() == 0; }, 20000));
        const uint64 hb = b->getServerConnectionHandlerID();
        AvatarManager* managerB = AvatarManager::instance(hb);
        QVERIFY(managerB != nullptr && managerB != manager());
        connect(m_ends.get(), SIGNAL(transferCompleted(anyID)), managerB, SLOT(onTransferCompleted(anyID)));
        connect(m_ends.get(), SIGNAL(transferFailed(anyID, bool&)), managerB, SLOT(onTransferFailed(anyID)));

        // A uploads a 600x400 picture.
        const QString file = m_files->path() + QStringLiteral("/a.png");
        const QColor green(30, 170, 80);
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pngBytes(600, 400, green));
        }
        m_prompts->chosen = file;
        const anyID a = m_live->ownId();
        const QString previous = flagOf(a);
        m_seam.uploadAvatar(handler(), a, -1, true);
        QTRY_VERIFY_WITH_TIMEOUT(!flagOf(a).isEmpty() && flagOf(a) != previous && m_store->content(0, storedName(a)).has_value() &&
                                     flagOf(a) == QString::fromLatin1(md5Hex(QByteArray::fromStdString(
                                                      *m_store->content(0, storedName(a))))),
                                 30000);
        const QString digest = flagOf(a);
        QTRY_COMPARE_WITH_TIMEOUT(getClientVariableAsQString(hb, a, client_flag_avatar), digest, 20000);
        // Both tabs share this process's cache folder: A's copy is taken
        // away so that B fetches its own.
        const QString cached = cacheOf(a);
        QVERIFY(QFile::remove(cached));
        InfoFrame* frameB = b->findChild<InfoFrame*>();
        QVERIFY(frameB != nullptr);
        frameB->resize(360, 480);
        frameB->showClientInfo(hb, b->treeModel()->getClientItem(a));
        QTRY_VERIFY_WITH_TIMEOUT(frameB->lastHtml().contains(cached), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(shows(frameB, green), 10000);
        QCOMPARE(md5Hex(readAll(cached)), digest.toLatin1());
#ifdef VMX_AVATAR_PLUGINS
        QVERIFY(pluginAvatarCalls().contains(QStringLiteral("%1 %2 %3").arg(hb).arg(a).arg(cached)));
#endif
        // A removes it: the server announces the empty value and B's copy goes.
        m_seam.haltAvatarTransfer(handler(), a);
        QTRY_VERIFY_WITH_TIMEOUT(getClientVariableAsQString(hb, a, client_flag_avatar).isEmpty(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(cached), 20000);
        QVERIFY(!m_store->hasFile(0, storedName(a)));

        b->onDisconnectRequest(false);
        (void)QTest::qWaitFor([&] { return b->getConnectStatus() == STATUS_DISCONNECTED; }, 20000);
    }

    void removals() {
        const anyID own = m_live->ownId();
        m_store->put(0, storedName(own), "own bytes", 0);
        m_seam.haltAvatarTransfer(handler(), own);
        QTRY_VERIFY_WITH_TIMEOUT(!m_store->hasFile(0, storedName(own)), 20000);
        // Another client's avatar by identifier that the server no longer
        // has: the answer 0x0806 is told as the avatar's failure.
        const QString friendUid = m_live->clientUid(liveview::kFriend);
        m_store->remove(0, storedName(liveview::kFriend));
        m_live->seams.notifications->setTextLocation(NOTIFY_SERVER_ERROR, SvNotifications::ServerTab);
        m_seam.haltAvatarTransferByUid(handler(), friendUid);
        QTRY_VERIFY_WITH_TIMEOUT(chatMentions(QStringLiteral("Failed to delete avatar on server.")), 20000);
        const std::vector<std::string> log = m_store->avatarLog();
        QVERIFY(std::find(log.begin(), log.end(), "ftdeletefile " + storedName(own)) != log.end());
        QVERIFY(std::find(log.begin(), log.end(), "ftdeletefile " + storedName(liveview::kFriend)) != log.end());
    }
};

QTEST_MAIN(TestAvatarLive)
#include "tst_avatarlive.moc"
