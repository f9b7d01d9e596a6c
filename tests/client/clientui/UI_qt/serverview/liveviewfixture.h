#pragma once
// A real server view logged in to the loopback server through the real
// library and the bridge, with recording doubles for the seams the chat,
// subscription and device code reads.

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>
#include <optional>

#include <vmxclient/vmxclient.h>

#include "bridgetestserver.h"
#include "loopbackserver.h"
#include "recordingseams.h"
#include "seams/serverviewseams.h"
#include "serverview.h"

namespace liveview {

using vmx::loopback::ChannelSpec;
using vmx::loopback::LoopbackServer;
using vmx::loopback::ServerConfig;

// Channel tree of every fixture: 1 default, 2 with its child 3, 4; the
// friend (7) sits in 2, the stranger (9) in 4.
constexpr uint64 kDefault = 1, kParent = 2, kChild = 3, kOther = 4;
constexpr anyID kFriend = 7, kStranger = 9;
// The bound of every wait on the server or the view: generous, since a
// loaded machine (several builds, sanitizers) stretches each step.
constexpr int kLiveWaitMs = 60000;
const QString kServerUid = QStringLiteral("loopServer/+=");

// One identity for the whole run, so the own unique identifier is known
// before connecting.
class FixedIdentity : public SvIdentities {
public:
    explicit FixedIdentity(QString identity) : m_identity(std::move(identity)) {}
    QString getIdentity(const QString&) override { return m_identity; }
    void setIdentity(const QString&, const QString&) override {}

private:
    QString m_identity;
};

// A mono 16-bit WAV of a loud tone, long enough for several voice packets.
inline bool writeToneWav(const QString& path, int sampleRate, int frames)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 bytes = static_cast<quint32>(frames) * 2;
    out.writeRawData("RIFF", 4);
    out << quint32(36 + bytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(sampleRate) << quint32(sampleRate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << bytes;
    for (int i = 0; i < frames; ++i)
        out << static_cast<qint16>(12000.0 * std::sin(2.0 * M_PI * 440.0 * i / sampleRate));
    return file.write(data) == data.size();
}

class StoredMode : public SvMainWindow {
public:
    int mode = -1;
    int storedSubscribeMode(const QString&) const override { return mode; }
};

// Profiles from fields; every value sent to the library is recorded as the
// exact text, then passed on.
class RecordingSoundSetup : public SvSoundSetup {
public:
    struct Sent {
        QByteArray key;
        QByteArray value;
    };
    SvCaptureProfile capture;
    SvPlaybackProfile playback;
    bool captureValid = true;
    QList<Sent> preProcessor;
    QList<Sent> playbackValues;

    QStringList getProfileNames(const QString&) const override {
        return {QStringLiteral("Default"), QStringLiteral("Talk")};
    }
    bool readCaptureProfile(SvCaptureProfile& p) const override {
        const QString name = p.name;
        p = capture;
        p.name = name;
        return captureValid;
    }
    bool readPlaybackProfile(SvPlaybackProfile& p) const override {
        const QString name = p.name;
        const int mono = p.monoSpeakerDestination;
        p = playback;
        p.name = name;
        p.monoSpeakerDestination = mono;
        return true;
    }
    unsigned int setPreProcessorConfigValue(uint64 h, const char* key, const QByteArray& value) override {
        preProcessor.append({key, value});
        return SvSoundSetup::setPreProcessorConfigValue(h, key, value);
    }
    unsigned int setPlaybackConfigValue(uint64 h, const char* key, const QByteArray& value) override {
        playbackValues.append({key, value});
        return SvSoundSetup::setPlaybackConfigValue(h, key, value);
    }
    QByteArray lastPlayback(const QByteArray& key) const {
        for (int i = playbackValues.size() - 1; i >= 0; --i)
            if (playbackValues.at(i).key == key) return playbackValues.at(i).value;
        return "<unset>";
    }
};

// Process-wide set-up: the bridge, one identity, a configuration folder of
// its own (the subscription cache lives below it).
struct Process {
    QTemporaryDir logs;
    QString identity;
    QString ownUid;

    static Process& get() {
        static Process p;
        return p;
    }

private:
    Process() {
        bridgetest::createBridge(logs.path());
        qRegisterMetaType<ChannelsList>("ChannelsList");
        qRegisterMetaType<ClientsList>("ClientsList");
        char* made = nullptr;
        if (vmxclient_createIdentity(&made) == 0 && made) {
            identity = QString::fromUtf8(made);
            vmxclient_freeMemory(made);
        }
        char* uid = nullptr;
        if (vmxclient_identityStringToUniqueIdentifier(identity.toUtf8().constData(), &uid) == 0 && uid) {
            ownUid = QString::fromUtf8(uid);
            vmxclient_freeMemory(uid);
        }
    }
};

class LiveView {
public:
    RecordingSeams seams;
    std::shared_ptr<StoredMode> mainWindow = std::make_shared<StoredMode>();
    std::shared_ptr<RecordingSoundSetup> sound = std::make_shared<RecordingSoundSetup>();
    std::unique_ptr<LoopbackServer> server;
    ServerView* view = nullptr;
    ServerConfig config;

    LiveView() {
        ServerViewSeams& s = ServerViewSeams::current();
        s.identities = std::make_shared<FixedIdentity>(Process::get().identity);
        s.mainWindow = mainWindow;
        s.soundSetup = sound;
        seams.lookup->resolves(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"));
        config.puzzleLevel = 20;
        // The fixture stops its server; the server's own end only reaps one
        // a crashed test left behind, so it comes after any test's time-out
        // (on a loaded machine a test outlived a 4 min end).
        config.runTimeMs = 3600000;
        config.extraServerProperties = {{"virtualserver_unique_identifier", kServerUid.toStdString()}};
        config.loginRules.subscribeAll = false;
        ChannelSpec def{kDefault, 0, "Default Channel"};
        def.isDefault = true;
        ChannelSpec parent{kParent, 0, "Parent"};
        parent.order = kDefault;
        ChannelSpec child{kChild, kParent, "Child"};
        ChannelSpec other{kOther, 0, "Other"};
        other.order = kParent;
        config.channels = {def, parent, child, other};
        config.otherClients = {{kFriend, kParent, "Friend"}, {kStranger, kOther, "Stranger"}};
    }
    ~LiveView() {
        if (view) {
            view->onDisconnectRequest(false);
            (void)QTest::qWaitFor([this] { return view->getConnectStatus() == STATUS_DISCONNECTED; }, kLiveWaitMs);
            delete view;
        }
        if (server) server->stop();
    }

    // Starts the server and connects a new view; true once the view is
    // established and its post-connect subscription has ended.
    bool connect(const ConnectInfo& extra = ConnectInfo()) {
        server = std::make_unique<LoopbackServer>(config);
        server->start();
        ConnectInfo info = extra;
        info.address = QStringLiteral("127.0.0.1");
        info.port = server->port();
        info.nickname = QStringLiteral("Chat Tester");
        // A view built with an address connects by itself, on a timer, so
        // the spy made here sees every status it reports.
        view = new ServerView(nullptr, nullptr, info);
        QSignalSpy statuses(view, &ServerView::statusChanged);
        // A connection the server or the library ends (a refused login, a
        // packet the library cannot parse) never gets established or past
        // its post-connect step: each wait ends with it instead of running
        // out its bound.
        const auto ended = [this, &statuses] {
            if (view->getConnectStatus() != STATUS_DISCONNECTED) return false;
            for (const QList<QVariant>& args : statuses)
                if (args.value(1).toInt() == STATUS_DISCONNECTED) return true;
            return false;
        };
        if (!QTest::qWaitFor(
                [&] { return view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED || ended(); }, kLiveWaitMs) ||
            ended())
            return false;
        // The view's post-connect step runs on a timer once the connection
        // is established and starts the subscription settle() waits out; on
        // a busy machine that timer can fire later than any fixed pause.
        if (!QTest::qWaitFor([&] { return view->isPostConnectDone() || ended(); }, kLiveWaitMs) || ended())
            return false;
        return settle();
    }

    // Lets queued events run until no subscription is under way.
    bool settle() {
        QTest::qWait(300);
        return QTest::qWaitFor([this] { return view->subscribeOperation() == 0; }, kLiveWaitMs);
    }

    uint64 handler() const { return view->getServerConnectionHandlerID(); }
    anyID ownId() const { return view->getClientID(); }
    SvChat& chat() { return *seams.chat; }

    QString clientUid(anyID clid) const {
        char* uid = nullptr;
        if (vmxclient_getClientVariableAsString(handler(), clid, client_unique_identifier, &uid) != 0) return {};
        const QString s = QString::fromUtf8(uid ? uid : "");
        if (uid) vmxclient_freeMemory(uid);
        return s;
    }
    // Commands of one name the server got from this view so far.
    QList<vmx::loopback::ServerCommand> commands(const std::string& name) const {
        QList<vmx::loopback::ServerCommand> out;
        for (const auto& c : server->commands(0))
            if (c.name == name) out.append(c);
        return out;
    }
    // Lines of one tab; kind -1 for every kind.
    // The n-th (1-based) command of that name, waiting with the event loop
    // running (the view sends from its slots).
    std::optional<vmx::loopback::ServerCommand> waitCommand(const std::string& name, int n = 1) const {
        if (n < 1) return std::nullopt;  // there is no 0th command: a test that counted too early
        if (!QTest::qWaitFor([&] { return commands(name).size() >= n; }, kLiveWaitMs)) return std::nullopt;
        return commands(name).at(n - 1);
    }
    QList<SvChat::Line> linesOf(int mode, uint64 target, int kind = TextMessageType_Message) const {
        QList<SvChat::Line> out;
        for (const SvChat::Line& l : seams.chat->linesOf(view->getServerConnectionHandlerID()))
            if (l.specifier.mode == mode && l.specifier.targetID == target && (kind < 0 || l.kind == kind)) out.append(l);
        return out;
    }
};

}  // namespace liveview
