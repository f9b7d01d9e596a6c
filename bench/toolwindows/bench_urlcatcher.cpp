// The "Collected URLs" window, printed as "ratio <name> <value>" (time /
// baseline): the window opened on 10,000 collected links, then 1,000 live
// mentions (half of known links, half new ones), against a bare
// QStandardItemModel behind a dynamically sorting QSortFilterProxyModel
// filled with the same four texts per row and updated alike.
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>

#include "../benchratio.h"

#include "toolwindows/urlcatcher.h"
#include "toolwindows/urlcatchertable.h"
#include "toolwindows/urlcatcherviewer.h"

namespace {

constexpr int kLinks = 10000;
// Even updates name links 0, 14, 28 up to 6986, all different and below kLinks. Odd ones name
// links 10001 up to 10999. That makes 500 repeats and 500 new links, so a run ends with 10,500
// links.
constexpr int kUpdates = 1000;

QString linkOf(int i) { return QStringLiteral("http://example.org/page/%1").arg(i); }
// Every other update names a known link, the others new ones.
QString updateOf(int i) { return i % 2 == 0 ? linkOf(i * 7 % kLinks) : linkOf(kLinks + i); }

// The time the catcher sees, through the clock set in main(). It moves on by one second before
// each mention, so times are distinct and rising however fast the loop runs.
QDateTime g_now;

// Starts each run from a new, emptied catcher, so links left from the run before do not count as
// known. The 50 sender names repeat, which gives each sender 200 links.
void fillCatcher() {
    UrlCatcher::destroyInstance();
    UrlCatcher* catcher = UrlCatcher::instance();
    catcher->clear();
    for (int i = 0; i < kLinks; ++i) {
        g_now = g_now.addSecs(1);
        catcher->parseText(linkOf(i), QStringLiteral("Sender %1").arg(i % 50));
    }
}

void BM_Window(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fillCatcher();
        state.ResumeTiming();
        // Opening the window on the full list is part of the timed work, while filling the catcher
        // is not.
        auto* viewer = new UrlCatcherViewer(UrlCatcher::instance()->urls());
        for (int i = 0; i < kUpdates; ++i) {
            g_now = g_now.addSecs(1);
            // Updates go to the catcher and not to the viewer, so the measured path includes how a
            // mention reaches the open window.
            UrlCatcher::instance()->parseText(updateOf(i), QStringLiteral("Live"));
        }
        benchmark::DoNotOptimize(viewer->tableView->model()->rowCount());
        state.PauseTiming();
        delete viewer;
        // The links are cleared after the viewer is gone, so removing them costs it nothing.
        UrlCatcher::instance()->clear();
        state.ResumeTiming();
    }
}

// Count and time carry their typed value under Qt::UserRole beside the shown text, so sorting
// compares numbers and dates; as text, "10" would come before "9". The caller owns the four items
// until appendRow() passes them to the model.
QList<QStandardItem*> bareRow(const QString& link, int times, const QDateTime& when, const QString& names) {
    auto* url = new QStandardItem(link);
    auto* count = new QStandardItem(QString::number(times));
    count->setData(times, Qt::UserRole);
    auto* last = new QStandardItem(when.toString());
    last->setData(when, Qt::UserRole);
    return {url, count, last, new QStandardItem(names)};
}

void BM_Bare(benchmark::State& state) {
    for (auto _ : state) {
        QStandardItemModel model(0, 4);
        QSortFilterProxyModel proxy;
        proxy.setSortRole(Qt::UserRole);
        // With a dynamic filter the proxy puts a row back in its sorted place whenever its data
        // changes, which is the cost the live updates are meant to include.
        proxy.setDynamicSortFilter(true);
        proxy.setSourceModel(&model);
        QDateTime when = QDateTime::currentDateTime();
        // Maps a link to its first item, whose row() gives the current row in the source model.
        // Sorting happens in the proxy, so source rows keep their order.
        QHash<QString, QStandardItem*> rows;
        for (int i = 0; i < kLinks; ++i) {
            when = when.addSecs(1);
            const QList<QStandardItem*> row = bareRow(linkOf(i), 1, when, QStringLiteral("Sender %1").arg(i % 50));
            rows.insert(linkOf(i), row.first());
            model.appendRow(row);
        }
        // Sorting starts after the fill, so the 10,000 rows are sorted once here instead of being
        // placed one by one. From now on, changes and new rows are sorted as they come.
        proxy.sort(2, Qt::DescendingOrder);
        for (int i = 0; i < kUpdates; ++i) {
            when = when.addSecs(1);
            const QString link = updateOf(i);
            if (QStandardItem* url = rows.value(link)) {
                const int r = url->row();
                // The count can be a fixed 2, because no known link is named twice among the
                // updates.
                model.item(r, 1)->setData(2, Qt::UserRole);
                model.item(r, 1)->setText(QStringLiteral("2"));
                model.item(r, 2)->setData(when, Qt::UserRole);
                model.item(r, 2)->setText(when.toString());
                model.item(r, 3)->setText(QStringLiteral("Live"));
            } else {
                const QList<QStandardItem*> row = bareRow(link, 1, when, QStringLiteral("Live"));
                rows.insert(link, row.first());
                model.appendRow(row);
            }
        }
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    if (!config.isValid()) return 1;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path() + QStringLiteral("/")));
    QApplication app(argc, argv);
    g_now = QDateTime::currentDateTime();
    // Set before a catcher exists. The lambda needs no capture, since g_now is a global.
    UrlCatcher::setClockForTesting([] { return g_now; });

    benchmark::RegisterBenchmark("urlcatcher_window_10000_links_1000_updates", BM_Window)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("bare_proxy_model_10000_rows_1000_updates", BM_Bare)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The "/iterations:3" suffix is added by the library for Iterations(3), so the keys must
    // change together with the count.
    const double bare = reporter.times["bare_proxy_model_10000_rows_1000_updates/iterations:3"];
    if (bare > 0)
        std::printf("ratio urlcatcher_window_10000_links_1000_updates_vs_bare_sorted_proxy_model %.2f\n",
                    reporter.times["urlcatcher_window_10000_links_1000_updates/iterations:3"] / bare);
    // The catcher is destroyed before app leaves scope.
    UrlCatcher::destroyInstance();
    return 0;
}
