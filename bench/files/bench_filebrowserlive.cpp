// A 10,000-entry listing from the loopback server through the real library,
// printed as "ratio <name> <value>" (time / baseline):
// - into a channel's file browser window on a real server view, until the
//   window shows every row, against
// - the same listing requested bare, its events only counted as they reach
//   the UI thread, until its end arrives.
#include "../benchratio.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

#include "channelfilestore.h"
#include "files/filebrowser.h"
#include "files/filebrowserseam.h"
#include "files/filebrowsersupport.h"
#include "files/filetransferseams.h"
#include "foundation/singleton.h"
#include "jumppad.h"
#include "liveviewfixture.h"
#include "tree/treemodel.h"

using namespace liveview;
using vmx::loopback::ChannelFileStore;

namespace {

constexpr int kEntries = 10000;
constexpr int kRounds = 3;
constexpr int kWaitMs = 120000;

LiveView* g_lv = nullptr;
FileBrowser* g_browser = nullptr;

// Into the window: away to the root, then into the long folder.
double windowRound() {
    g_browser->changeDirectory(QStringLiteral("/"));
    (void)QTest::qWaitFor([] { return g_browser->currentPath() == QLatin1String("/") && !g_browser->isRefreshing(); },
                          kWaitMs);
    QElapsedTimer t;
    t.start();
    g_browser->changeDirectory(QStringLiteral("/long"));
    const bool shown = QTest::qWaitFor(
        [] {
            return g_browser->currentPath() == QLatin1String("/long") && !g_browser->isRefreshing() &&
                   g_browser->model()->rowCount() == kEntries;
        },
        kWaitMs);
    return shown ? t.nsecsElapsed() / 1e9 : -1;
}

// Bare: a return code the interface does not own, so the view passes the
// events by; only this counter takes them.
double bareRound(int round) {
    JumpPad* pad = EvtConverter::getJumpPad(g_lv->handler());
    int entries = 0;
    bool finished = false;
    const QString code = QStringLiteral("bench:%1").arg(round);
    auto c1 = QObject::connect(pad, &JumpPad::onFileList,
                               [&](uint64, QString, QString, uint64, uint64, int, uint64, QString rc) {
                                   if (rc == code) ++entries;
                               });
    auto c2 = QObject::connect(pad, &JumpPad::onFileListFinished, [&](uint64, QString path) {
        if (path == QLatin1String("/long")) finished = true;
    });
    QElapsedTimer t;
    t.start();
    vmxclient_requestFileList(g_lv->handler(), kParent, "", "/long", code.toUtf8().constData());
    const bool all = QTest::qWaitFor([&] { return finished && entries == kEntries; }, kWaitMs);
    const double s = all ? t.nsecsElapsed() / 1e9 : -1;
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Process::get();
    auto store = std::make_shared<ChannelFileStore>();
    std::vector<ChannelFileStore::ListedEntry> entries;
    for (int i = 0; i < kEntries; ++i) entries.push_back({"f" + std::to_string(i), 1, 1, 1, 0});
    store->makeFolder(kParent, "/long", 1);
    store->scriptListing(kParent, "/long", entries);
    auto lv = std::make_unique<LiveView>();
    lv->config.fileStore = store;
    ServerViewSeams::current().fileBrowser = std::make_shared<FileBrowserSeam>();
    if (!lv->connect()) {
        std::fprintf(stderr, "could not connect to the loopback server\n");
        return 1;
    }
    g_lv = lv.get();
    lv->view->onFileBrowserRequest(lv->view->treeModel()->getChannelItem(kParent));
    (void)QTest::qWaitFor([&] { return lv->view->browserOf(kParent) != nullptr; }, kWaitMs);
    g_browser = qobject_cast<FileBrowser*>(lv->view->browserOf(kParent));
    if (g_browser == nullptr) return 1;
    double window = 0;
    double bare = 0;
    for (int r = 0; r < kRounds; ++r) {
        const double w = windowRound();
        const double b = bareRound(r);
        if (w < 0 || b < 0) {
            std::fprintf(stderr, "the listing did not arrive whole\n");
            return 1;
        }
        window += w;
        bare += b;
    }
    std::printf("window %.3f s, bare %.3f s for %d rounds\n", window, bare, kRounds);
    if (bare > 0) std::printf("ratio filebrowser_loopback_10000_entries_into_window_vs_bare_events %.2f\n", window / bare);
    delete g_browser;
    lv.reset();
    SingletonBase::destroyAll();
    return 0;
}
