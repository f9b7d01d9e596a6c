// The server list's table and its cache, printed as "ratio <name> <value>"
// (time / baseline):
// - 10,000 receiveServer rows through the window's queued slots, then the
//   sort of the finished list, against a bare QStandardItemModel filled
//   with the same seven texts per row and sorted alike;
// - saving and loading the 10,000-row cache against a bare QDataStream of
//   the same items in Qt's own item form.
#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>

#include "../benchratio.h"

#include "foundation/configlocation.h"
#include "toolwindows/webserverlist.h"
#include "toolwindows/webserverlistcache.h"

namespace {

constexpr int kRows = 10000;

QString nameOf(int i) { return QStringLiteral("Server %1").arg(i); }

// A fresh one-row cache, so an opened window shows it and sends no
// request of its own that could clear the table half-way.
void writeOneRowCache() {
    // The file gets the seven columns of the real table and the current time, so it counts as
    // fresh when the window opens. The model owns the row and frees it on return.
    QStandardItemModel model(0, 7);
    QList<QStandardItem*> row;
    for (int c = 0; c < 7; ++c) row << new QStandardItem(QStringLiteral("cached"));
    model.appendRow(row);
    // No separator is added between the two parts, so this relies on configPath() ending in one.
    // The directory has to exist before the file is opened, as QFile does not create it.
    QDir().mkpath(ConfigLocation::configPath() + QStringLiteral("cache"));
    QFile file(WebServerList::cacheFilePath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(webserverlistcache::writeCache(model, QDateTime::currentDateTime()));
}

// The cache has to be written first, because the window looks for it when it opens.
WebServerList* openWindow() {
    writeOneRowCache();
    WebServerList::showWebServerList(nullptr);
    return WebServerList::instance();
}

// Queued calls copy their arguments and wait in the event queue, so no row is added until events
// are processed. The slot is found by name at run time: Q_ARG types that do not match its
// signature make the call fail while running, not while compiling.
void fillWindow(WebServerList* window) {
    for (int i = 0; i < kRows; ++i)
        QMetaObject::invokeMethod(window, "onReceiveServer", Qt::QueuedConnection, Q_ARG(QString, nameOf(i)),
                                  Q_ARG(ushort, ushort(100)), Q_ARG(ushort, ushort(i % 100)), Q_ARG(bool, i % 2 == 0),
                                  Q_ARG(bool, i % 3 == 0), Q_ARG(QString, QStringLiteral("Germany")),
                                  Q_ARG(QString, QStringLiteral("Bayern")), Q_ARG(QString, QStringLiteral("Munich")),
                                  Q_ARG(QString, QStringLiteral("192.0.2.%1").arg(i % 250)),
                                  Q_ARG(ushort, ushort(9987)));
    // Posted last to the same object, so it is delivered after all the rows.
    QMetaObject::invokeMethod(window, "onReceiveServerDone", Qt::QueuedConnection);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (window->model()->rowCount() < kRows) QCoreApplication::processEvents(QEventLoop::AllEvents);
    // The cached row counts in rowCount() too, so the loop above may stop with the last row and
    // the closing call still queued. This pass delivers them.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void BM_WindowRows(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Opening the window, with the writing of its cache file, happens while the timer is
        // paused.
        WebServerList* window = openWindow();
        state.ResumeTiming();
        fillWindow(window);
        benchmark::DoNotOptimize(window->model()->rowCount());
        state.PauseTiming();
        // No cache is written between runs.
        window->model()->removeRows(0, window->model()->rowCount());
        // Deleted with the timer paused, so destroying the window is not counted.
        delete window;
        state.ResumeTiming();
    }
}

// Uses the same values as fillWindow(): for i = 6 the row reads "Server 6", "6 / 100", "Yes",
// "Yes", "Germany", "Bayern", "Munich". The model takes ownership of the items.
void fillBare(QStandardItemModel& model) {
    for (int i = 0; i < kRows; ++i) {
        QList<QStandardItem*> row;
        row << new QStandardItem(nameOf(i)) << new QStandardItem(QStringLiteral("%1 / 100").arg(i % 100))
            << new QStandardItem(i % 2 == 0 ? "Yes" : "No") << new QStandardItem(i % 3 == 0 ? "Yes" : "No")
            << new QStandardItem("Germany") << new QStandardItem("Bayern") << new QStandardItem("Munich");
        model.appendRow(row);
    }
}

void BM_BareModel(benchmark::State& state) {
    for (auto _ : state) {
        QStandardItemModel model(0, 7);
        fillBare(model);
        // Sorts on the shown text, so "9 / 100" lands between "90 / 100" and "89 / 100". The
        // amount of work is what counts here, not the order.
        model.sort(1, Qt::DescendingOrder);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

// Set in main() before the benchmarks run. It points to a local model there, which outlives them,
// and both cache benchmarks read it without changing it.
QStandardItemModel* g_cacheModel = nullptr;

void BM_CacheSaveLoad(benchmark::State& state) {
    // The same time is used for writing and for reading, so the cache is zero seconds old when it
    // is read back, however long the run takes.
    const QDateTime now = QDateTime::currentDateTime();
    for (auto _ : state) {
        const QByteArray bytes = webserverlistcache::writeCache(*g_cacheModel, now);
        QDateTime stored;
        QList<QList<QStandardItem*>> rows;
        webserverlistcache::readCache(bytes, now, &stored, &rows);
        benchmark::DoNotOptimize(rows.size());
        // The rows read back belong to no model, so they are deleted here. Both sides do this
        // within the timed part.
        for (const auto& row : rows) qDeleteAll(row);
    }
}

void BM_BareStream(benchmark::State& state) {
    for (auto _ : state) {
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            // The item format depends on the stream version, so writer and reader must be set to
            // the same one.
            out.setVersion(QDataStream::Qt_4_8);
            for (int r = 0; r < g_cacheModel->rowCount(); ++r)
                for (int c = 0; c < g_cacheModel->columnCount(); ++c) out << *g_cacheModel->item(r, c);
        }
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_4_8);
        QList<QStandardItem*> items;
        // The stream holds no count, so the reader takes it from the model: 10,000 x 7 = 70,000
        // items, in the row by row order they were written.
        for (int i = 0; i < g_cacheModel->rowCount() * g_cacheModel->columnCount(); ++i) {
            auto* item = new QStandardItem;
            in >> *item;
            items << item;
        }
        benchmark::DoNotOptimize(items.size());
        qDeleteAll(items);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    if (!config.isValid()) return 1;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    // No list service is asked: every window opens on a fresh cache.
    WebServerList::setServiceForTesting(QStringLiteral("127.0.0.1"), 1);

    // The cache's rows as the window makes them (tool tips and sort values
    // included), without icons.
    fillWindow(openWindow());
    QStandardItemModel cacheModel(0, 7);
    // The window has to hold at least 10,001 rows at this point, the cached one and the 10,000
    // received, because item() returns null beyond the last row and clone() is called on the
    // result.
    for (int r = 1; r <= kRows; ++r) {
        QList<QStandardItem*> row;
        for (int c = 0; c < 7; ++c) {
            // An item can belong to one model at a time, so cacheModel gets a copy and the window
            // keeps its own.
            QStandardItem* item = WebServerList::instance()->model()->item(r, c)->clone();
            item->setIcon(QIcon());
            // An invalid QVariant removes the background, so it does not add to the saved bytes.
            item->setData(QVariant(), Qt::BackgroundRole);
            row << item;
        }
        cacheModel.appendRow(row);
    }
    // Emptied before the window is deleted, as between runs, so these rows do not end up in the
    // cache file.
    WebServerList::instance()->model()->removeRows(0, WebServerList::instance()->model()->rowCount());
    delete WebServerList::instance();
    g_cacheModel = &cacheModel;

    benchmark::RegisterBenchmark("webserverlist_10000_rows", BM_WindowRows)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("bare_model_10000_rows", BM_BareModel)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("webserverlist_cache_10000_rows", BM_CacheSaveLoad)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("bare_qdatastream_10000_rows", BM_BareStream)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Both keys carry the suffix the library adds for Iterations(3). Each ratio is guarded on its
    // own, so one pair can be run without the other.
    const double bareModel = reporter.times["bare_model_10000_rows/iterations:3"];
    const double bareStream = reporter.times["bare_qdatastream_10000_rows/iterations:3"];
    if (bareModel > 0)
        std::printf("ratio webserverlist_10000_queued_rows_sorted_vs_bare_qstandarditemmodel %.2f\n",
                    reporter.times["webserverlist_10000_rows/iterations:3"] / bareModel);
    if (bareStream > 0)
        std::printf("ratio webserverlist_cache_save_load_10000_rows_vs_bare_qdatastream %.2f\n",
                    reporter.times["webserverlist_cache_10000_rows/iterations:3"] / bareStream);
    return 0;
}
