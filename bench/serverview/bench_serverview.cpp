// Connecting a server view to a server with 2,000 channels and 5,000
// clients until the whole tree is shown, against the library alone
// reaching STATUS_CONNECTION_ESTABLISHED with the same lists from the same
// loopback server. Printed as "ratio <name> <value>" (time / baseline).

#include <QApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "bridgetestserver.h"
#include "foundation/singleton.h"
#include "loopbackserver.h"
#include "seams/serverviewseams.h"
#include "serverview.h"
#include "standinserverviewmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "treeitem.h"
#include "treemodel.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measures two ways of connecting to one loopback server that lists the same channels and clients
// for both. In each round libraryAlone connects a bare handler and viewShown then connects a real
// view in a window; both drive the Qt event loop through spin and disconnect again before
// returning. Their seconds are summed over the rounds and printed as averages and a ratio. A
// negative time from either one ends the run with exit code 1 and no ratio.
constexpr int kChannels = 2000;
constexpr int kClients = 5000;
constexpr int kRounds = 3;
constexpr int kWaitMs = 300000;
constexpr uint16_t kFirstFakeClient = 10;

// Runs the event loop in slices of up to 5 ms until done() holds. The condition is tested before
// the clock, so one that came true during the last slice still counts; false means that kWaitMs,
// five minutes, ran out.
bool spin(const std::function<bool()>& done)
{
    const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A tree three levels deep; the clients spread over all channels.
vmx::loopback::ServerConfig bigServer()
{
    vmx::loopback::ServerConfig config;
    config.puzzleLevel = 20;
    config.runTimeMs = 3600000;
    config.newSessionOnNewHandshake = true;
    config.channelListPackets = 8;
    // The listed clients take ids 10 to 5009, so starting at 5020 keeps the ids of connecting
    // clients clear of them.
    config.firstClientId = kFirstFakeClient + kClients + 10;
    for (int i = 1; i <= kChannels; ++i) {
        vmx::loopback::ChannelSpec c;
        c.cid = uint64_t(i);
        // Channels 1 to 20 are roots, 21 to 200 hang under those, and the rest under 21 to 200:
        // channel 21 gets parent 1, 201 gets 41 and 2000 gets 40. A parent's id is lower than its
        // child's, so parents come first in the list.
        c.cpid = i <= 20 ? 0 : i <= 200 ? uint64_t((i - 1) % 20 + 1) : uint64_t((i - 1) % 180 + 21);
        c.name = "Channel " + std::to_string(i);
        c.isDefault = i == 1;
        config.channels.push_back(c);
    }
    // Going round the channels gives channels 1 to 1000 three clients and the others two.
    for (int i = 0; i < kClients; ++i)
        config.otherClients.push_back({uint16_t(kFirstFakeClient + i), uint64_t(i % kChannels + 1),
                                       "client " + std::to_string(i)});
    return config;
}

double libraryAlone(vmx::loopback::LoopbackServer& server)
{
    const uint64 h = EvtConverter::spawnServerConnectionHandler();
    int status = 0;
    // The queued connection with the application object as context runs the lambda in the main
    // thread, inside spin's processEvents, whichever thread emits the signal. That is why a plain
    // int is enough for status.
    QObject::connect(EvtConverter::getJumpPad(h), &JumpPad::onConnectStatusChange, QCoreApplication::instance(),
                     [&](int s, uint) { status = s; }, Qt::QueuedConnection);
    char* identity = nullptr;
    vmxclient_createIdentity(&identity);
    // The clock starts after the identity is made, so that work is not part of the time.
    const auto start = Clock::now();
    const unsigned int started =
        vmxclient_startConnection(h, identity, "127.0.0.1", server.port(), "Bench", nullptr, 0, "", "", "hw");
    vmxclient_freeMemory(identity);
    // A start that returns an error skips the wait, which could otherwise last the full five
    // minutes.
    const bool ok = started == 0 && spin([&] { return status == STATUS_CONNECTION_ESTABLISHED; });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    vmxclient_stopConnection(h, "");
    spin([&] { return status == STATUS_DISCONNECTED; });
    EvtConverter::destroyServerConnectionHandler(h);
    return ok ? seconds : -1;
}

double viewShown(vmx::loopback::LoopbackServer& server)
{
    QWidget window;
    window.resize(900, 700);
    auto* tabs = new serverview::StandInServerViewManager(&window, &window);
    tabs->resize(900, 700);
    window.show();
    ServerView* view = tabs->view();
    ConnectInfo info;
    info.address = QStringLiteral("127.0.0.1");
    info.port = server.port();
    info.nickname = QStringLiteral("Bench");
    const anyID lastClient = anyID(kFirstFakeClient + kClients - 1);
    const auto start = Clock::now();
    tabs->connectInView(info, view);
    // An established connection is not enough here: the highest channel id, 2000, and the highest
    // listed client id, 5009, must also have items in the model.
    const bool ok = spin([&] {
        TreeModel* model = view->treeModel();
        return view->getConnectStatus() == STATUS_CONNECTION_ESTABLISHED && model->getChannelItem(kChannels) != nullptr &&
               model->getClientItem(lastClient) != nullptr;
    });
    // One more pass lets events still pending, such as repaints, run before the clock is read.
    QCoreApplication::processEvents();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    view->onDisconnectRequest(false);
    spin([&] { return view->getConnectStatus() == STATUS_DISCONNECTED; });
    return ok ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv)
{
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
        double library = 0, view = 0;
        for (int r = 0; r < kRounds && result == 0; ++r) {
            const double a = libraryAlone(server);
            const double b = viewShown(server);
            if (a < 0 || b < 0) {
                std::fprintf(stderr, "round %d did not complete\n", r);
                result = 1;
                break;
            }
            library += a;
            view += b;
        }
        if (result == 0) {
            std::printf("connect with %d channels and %d clients: library %.3f s, view with tree shown %.3f s\n",
                        kChannels, kClients, library / kRounds, view / kRounds);
            // Both sums cover the same number of rounds, so their quotient equals that of the
            // averages: 6.0 s against 1.5 s prints 4.00.
            std::printf("ratio serverview_connect_full_tree_shown_vs_library_established %.2f\n", view / library);
        }
        server.stop();
    }
    // app.exec() is never entered, so deletions queued with deleteLater are carried out here,
    // before the singletons and the settings database go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EvtConverter::destroy();
    SingletonBase::destroyAll();
    SettingsDatabase::destroy();
    return result;
}
