// A whisper list of 1,000 client entries resolved to ids on a live server
// view whose tree holds 10,000 clients (started and stopped, as a key press
// and release do), against a bare hash lookup of the same 1,000 unique
// identifiers. Printed as "ratio <name> <value>" (time / baseline).

#include <QApplication>
#include <QHash>
#include <QTemporaryDir>
#include <QUuid>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "bridgetestserver.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/singleton.h"
#include "loopbackserver.h"
#include "seams/serverviewseams.h"
#include "serverview.h"
#include "standinserverviewmanager.h"
#include "treeitem.h"
#include "treemodel.h"
#include "whisper/activewhispers.h"
#include "whisper/whisperlist.h"
#include "whisper/whispermanager.h"

namespace {

using Clock = std::chrono::steady_clock;

// main starts a loopback server with a large tree, connects a ServerView to it and waits until the
// tree is filled. It then builds a whisper list and a hash from the same client items, times both
// ways of turning identifiers into ids, and compares the mean time of one pass. Everything runs on
// the main thread, where spin pumps events while waiting. Teardown follows a strict order:
// whispers, list entries, manager, connection, server, then the global objects.
constexpr int kChannels = 10;
constexpr int kClients = 10000;
constexpr int kEntries = 1000;
constexpr int kRounds = 5;
constexpr int kBareRounds = 2000;
constexpr int kWaitMs = 600000;
constexpr uint16_t kFirstFakeClient = 10;

bool spin(const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
    // The condition is tested before the deadline, so one that already holds returns true at once.
    // Events have to be processed here, as no event loop is running otherwise to bring in the
    // connection's progress.
    while (!done()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

vmx::loopback::ServerConfig bigServer() {
    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 3600000;
    config.channelListPackets = 8;
    // The fake clients take ids 10 to 10009, so numbering for real connections starts at 10020,
    // clear of them. Ids are 16 bits wide, which limits how far kClients can grow.
    config.firstClientId = kFirstFakeClient + kClients + 10;
    for (int i = 1; i <= kChannels; ++i) {
        vmx::loopback::ChannelSpec c;
        c.cid = uint64_t(i);
        c.name = "Channel " + std::to_string(i);
        c.isDefault = i == 1;
        config.channels.push_back(c);
    }
    for (int i = 0; i < kClients; ++i)
        config.otherClients.push_back(
            {uint16_t(kFirstFakeClient + i), uint64_t(i % kChannels + 1), "client " + std::to_string(i)});
    return config;
}

}  // namespace

int main(int argc, char** argv) {
    // Qt chooses its platform plugin when QApplication is constructed, so the default must be in
    // place before that; a value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    QDir().mkpath(folder.filePath(QStringLiteral("config")));
    bridgetest::createBridge(folder.path());
    ServerViewSeams::current().fillStandIns();
    int result = 0;
    {
        vmx::loopback::LoopbackServer server(bigServer());
        server.start();
        QWidget window;
        auto* tabs = new serverview::StandInServerViewManager(&window, &window);
        ServerView* view = tabs->view();
        ConnectInfo info;
        info.address = QStringLiteral("127.0.0.1");
        info.port = server.port();
        info.nickname = QStringLiteral("Bench");
        tabs->connectInView(info, view);
        const anyID lastClient = anyID(kFirstFakeClient + kClients - 1);
        const bool connected = spin([&] {
            // The connection status alone is not enough, since the entries built below dereference
            // the tree items. The highest fake id, 10009, serves as the sign that the tree is
            // filled.
            return view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED &&
                   view->treeModel()->getClientItem(lastClient) != nullptr;
        });
        if (!connected) {
            std::fprintf(stderr, "the view did not show the whole tree\n");
            result = 1;
        } else {
            WhisperManager::createInstance(nullptr, [view](uint64) { return view; });
            // Every tenth client of the tree, spread over the whole id range.
            WhisperList list(QStringLiteral("Bench"), WhisperList::ClientsAndChannels, 0);
            QHash<QString, anyID> bare;
            for (int i = 0; i < kEntries; ++i) {
                // The step is 10000 / 1000 = 10, giving ids 10, 20 and so on up to 10000.
                const anyID id = anyID(kFirstFakeClient + i * (kClients / kEntries));
                const QString uid = view->treeModel()->getClientItem(id)->getUniqueIdentifier();
                list.entries.append(new WhisperTarget{WhisperTarget::ClientEntry, QStringLiteral("c"), uid});
                bare.insert(uid, id);
            }
            const QUuid uuid = QUuid::createUuid();
            double resolved = 0;
            qsizetype found = 0;
            {
                ActiveWhispers active(view, WhisperManager::m_instance);
                for (int r = 0; r < kRounds; ++r) {
                    const auto start = Clock::now();
                    active.startWhisperList(uuid, &list);
                    // The count has to be read before the list is removed. It falls inside the
                    // timed span, and the value of the last round is checked below.
                    found = active.activeLists().value(uuid).size();
                    active.removeWhisperList(uuid);
                    resolved += std::chrono::duration<double>(Clock::now() - start).count();
                }
            }
            volatile qsizetype sink = 0;
            const auto start = Clock::now();
            // One pass of hash lookups is very short, so 2,000 passes are timed together and
            // divided, giving seconds per pass like resolved.
            for (int r = 0; r < kBareRounds; ++r) {
                QList<anyID> ids;
                for (const WhisperTarget* e : list.entries) ids.append(bare.value(e->uid));
                sink = sink + ids.size();
            }
            const double baseline = std::chrono::duration<double>(Clock::now() - start).count() / kBareRounds;
            resolved /= kRounds;
            // A pass that missed entries would look faster than it is, so no ratio is printed and
            // the program returns 1.
            if (found != kEntries) {
                std::fprintf(stderr, "resolved %lld of %d entries\n", static_cast<long long>(found), kEntries);
                result = 1;
            } else {
                std::printf("%d entries on %d clients: resolved %.6f s, bare hash lookup %.6f s\n", kEntries,
                            kClients, resolved, baseline);
                std::printf("ratio whisper_resolve_1000_entries_10000_clients_vs_bare_hash %.2f\n",
                            resolved / baseline);
            }
            qDeleteAll(list.entries);
            // The pointers dangle after qDeleteAll, so they are dropped before list itself is
            // destroyed.
            list.entries.clear();
            WhisperManager::destroyInstance();
        }
        view->onDisconnectRequest(false);
        // The disconnect completes through events, so the server stays up until the view reports
        // it or the wait runs out.
        spin([&] { return view->getConnectStatus() == STATUS_DISCONNECTED; });
        server.stop();
    }
    // Objects given to deleteLater are deleted here, since no event loop runs again; this comes
    // before the singletons go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EvtConverter::destroy();
    SingletonBase::destroyAll();
    SettingsDatabase::destroy();
    return result;
}
