// The channel tree fed from the loopback server through the real library.
// The same client moves, made by the server, are timed until they are seen:
// - by the library alone (a connection whose events no one receives),
// - through the bridge by a counting slot on the UI thread,
// - through the bridge in the tree model with a view attached;
// and one full-viewport repaint of that live tree with the tree's delegate
// against the default delegate. Printed as "ratio <name> <value>" (time /
// baseline).

#include <QApplication>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "bridgetestserver.h"
#include "foundation/singleton.h"
#include "foundation/settings/settingsdatabase.h"
#include "treelivewiring.h"
#include "treemodel.h"
#include "treedelegate.h"
#include "treeseams.h"
#include "treetestsupport.h"
#include "treeview.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr anyID kFirstClient = 100;
constexpr int kClients = 200;  // each round moves every one of them once
constexpr int kRounds = 8;
constexpr int kRepaints = 200;
constexpr int kWaitMs = 120000;

bool spin(const std::function<bool()>& done)
{
    const auto end = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (!done()) {
        if (Clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool libraryHasClientIn(uint64 h, anyID client, uint64 channel)
{
    uint64 at = 0;
    return vmxclient_getChannelOfClient(h, client, &at) == 0 && at == channel;
}

// The clients enter the default channel in one command.
bool enterClients(bridgetest::ConnectedHandler& handler)
{
    std::string text = "notifycliententerview cfid=0 ctid=1 reasonid=0 ";
    for (int i = 0; i < kClients; ++i) {
        const std::string id = std::to_string(kFirstClient + i);
        if (i) text += "|";
        text += "clid=" + id + " client_unique_identifier=uid" + id + " client_nickname=client\\s" + id +
                " client_type=0 client_talk_power=" + std::to_string((i % 3) * 25);
    }
    return handler.server().sendCommand(text) &&
           spin([&] { return libraryHasClientIn(handler.id(), kFirstClient + kClients - 1, 1); });
}

// One round: every client moved once into `channel`; seconds until `seen`.
double round(bridgetest::ConnectedHandler& handler, uint64 channel, const std::function<bool()>& seen)
{
    const auto start = Clock::now();
    for (int i = 0; i < kClients; ++i)
        if (!handler.server().sendCommand("notifyclientmoved ctid=" + std::to_string(channel) +
                                          " reasonid=0 clid=" + std::to_string(kFirstClient + i)))
            return -1;
    if (!spin(seen)) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int run(QApplication& app);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(folder.filePath(QStringLiteral("config"))));
    QDir().mkpath(folder.filePath(QStringLiteral("config")));
    treetest::writeIconPack(folder.path(), treetest::iconNames());
    bridgetest::createBridge(folder.path());
    const int result = run(app);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EvtConverter::destroy();
    SingletonBase::destroyAll();
    SettingsDatabase::destroy();
    return result;
}

// The connections end before the bridge goes.
int run(QApplication& app)
{

    bridgetest::ConnectedHandler bare, counted, modelled;
    int received = 0;
    ServerViewSeam seam;
    std::unique_ptr<TreeModel> model;
    std::unique_ptr<treetest::TreeWiring> wiring;
    const bool up =
        bare.start() && counted.start([&](JumpPad* pad) {
            QObject::connect(pad, &JumpPad::onClientMove, &app,
                             [&](anyID, uint64, uint64, int, const QString&, const QString&, int, const QString&,
                                 int) { ++received; },
                             Qt::QueuedConnection);
        }) && modelled.start([&](JumpPad* pad) {
            seam.m_scHandlerID = modelled.id();
            model = std::make_unique<TreeModel>(&seam);
            model->addServer(QStringLiteral("Loopback Server"));
            wiring = std::make_unique<treetest::TreeWiring>(modelled.id(), model.get());
            wiring->wire(pad);
        });
    if (!up) {
        std::fprintf(stderr, "login to the loopback server failed\n");
        return 1;
    }
    TreeView view(model.get(), &seam);
    view.resize(600, 800);
    view.show();
    view.expandAll();
    const anyID last = kFirstClient + kClients - 1;
    const auto modelHas = [&](uint64 channel) {
        TreeItem* item = model->getClientItem(last);
        return item && item->getParent() && item->getParent()->getID() == channel;
    };
    if (!enterClients(bare) || !enterClients(counted) || !enterClients(modelled) || !spin([&] { return modelHas(1); })) {
        std::fprintf(stderr, "clients did not arrive\n");
        return 1;
    }
    view.expandAll();

    double libraryTime = 0, bridgeTime = 0, modelTime = 0;
    for (int r = 0; r < kRounds; ++r) {
        const uint64 to = r % 2 == 0 ? bridgetest::kNamedChannel : 1;
        const double a = round(bare, to, [&] { return libraryHasClientIn(bare.id(), last, to); });
        const int expected = received + kClients;
        const double b = round(counted, to, [&] { return received >= expected; });
        const double c = round(modelled, to, [&] { return modelHas(to); });
        if (a < 0 || b < 0 || c < 0) {
            std::fprintf(stderr, "round %d did not complete\n", r);
            return 1;
        }
        libraryTime += a;
        bridgeTime += b;
        modelTime += c;
    }
    const double events = double(kClients) * kRounds;
    std::printf("client moves seen: library %.0f/s, bridge slot %.0f/s, model with view %.0f/s\n",
                events / libraryTime, events / bridgeTime, events / modelTime);
    std::printf("ratio loopback_moves_bridge_slot_vs_library %.2f\n", bridgeTime / libraryTime);
    std::printf("ratio loopback_moves_model_with_view_vs_library %.2f\n", modelTime / libraryTime);

    // Every row's data is read from the real library while painting.
    QCoreApplication::processEvents();
    QPixmap target(view.viewport()->size());
    const auto repaint = [&] {
        const auto start = Clock::now();
        for (int i = 0; i < kRepaints; ++i) view.viewport()->render(&target);
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    const double treeDelegate = repaint();
    QStyledItemDelegate plain;
    view.setItemDelegate(&plain);
    const double defaultDelegate = repaint();
    view.setItemDelegate(view.treeDelegate());
    std::printf("ratio loopback_tree_full_viewport_repaint_vs_default_delegate %.2f\n", treeDelegate / defaultDelegate);

    wiring.reset();
    return 0;
}
