// Saving and loading 2,000 bookmarks in 50 folders through the bookmark
// storage (rows, secrets file, loading pass) against writing and reading the
// same rows straight through the sqlite3 C API in one transaction.
// Printed as "ratio <name> <value>" (time / baseline).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

#include "../benchratio.h"
#include "bookmarksstorage.h"
#include "foundation/passwordconfigfile.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// The ratio name printed in main spells out the product of these two sizes (50 * 40 = 2,000) and
// the folder count, so a change here needs a change of that text.
constexpr int kFolders = 50;
constexpr int kPerFolder = 40;  // 2,000 bookmarks

// Borrowed from main, which sets it before the benchmarks run; the baseline dereferences it
// unchecked.
QTemporaryDir* g_dir = nullptr;

// Each call draws new random UUIDs, so the two benchmarks work on different keys, while names,
// addresses and passwords come out the same.
QList<BookmarksStorage::Node> makeTree() {
    QList<BookmarksStorage::Node> tree;
    for (int f = 0; f < kFolders; ++f) {
        BookmarksStorage::Node folder;
        folder.isFolder = true;
        folder.name = QStringLiteral("Folder %1").arg(f);
        for (int i = 0; i < kPerFolder; ++i) {
            BookmarksStorage::Node n;
            n.bookmark.uuid = QUuid::createUuid();
            n.bookmark.name = QStringLiteral("Server %1-%2").arg(f).arg(i);
            n.bookmark.address = QStringLiteral("host%1.example").arg(i);
            n.bookmark.port = 9987;
            n.bookmark.nick = QStringLiteral("nick");
            n.bookmark.serverPassword = QStringLiteral("secret");
            folder.children << n;
        }
        tree << folder;
    }
    return tree;
}

// The tree is built outside the timed loop, so only save and load count. The same tree is saved in
// each iteration, so from the second one on the save meets what the one before stored.
void BM_StorageSaveAndLoad(benchmark::State& state) {
    const QList<BookmarksStorage::Node> tree = makeTree();
    for (auto _ : state) {
        if (!BookmarksStorage::save(tree)) state.SkipWithError("save failed");
        auto entries = BookmarksStorage::load();
        benchmark::DoNotOptimize(entries.size());
    }
}

void BM_BareSqliteRows(benchmark::State& state) {
    const QList<BookmarksStorage::Node> tree = makeTree();
    // The same row texts, made once: the baseline only stores and reads.
    QList<QPair<QByteArray, QByteArray>> rows;
    for (int f = 0; f < tree.size(); ++f) {
        // Zero-padded to three digits so that text order equals number order up to 999: f = 0
        // gives "001/folder/", f = 49 gives "050/folder/".
        const QString folderOrder = QStringLiteral("%1/folder/").arg(f + 1, 3, 10, QLatin1Char('0'));
        // A folder node gets no UUID in makeTree, so its row key is made here.
        rows << qMakePair(QUuid::createUuid().toString().toUtf8(),
                          BookmarksStorage::folderLines(tree[f].name, folderOrder).join('\n').toUtf8());
        for (int i = 0; i < tree[f].children.size(); ++i) {
            const Bookmark& b = tree[f].children[i].bookmark;
            // Bookmark 40 of the first folder (f = 0, i = 39) gets "001/folder/040".
            const QString order = folderOrder + QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            rows << qMakePair(b.uuid.toString().toUtf8(), BookmarksStorage::bookmarkLines(b, order).join('\n').toUtf8());
        }
    }
    const QByteArray file = QFile::encodeName(g_dir->filePath(QStringLiteral("bare.db")));
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(file.constData(), &db);
        // The file outlives the iteration, so the old table is dropped first; otherwise the UNIQUE
        // keys would clash on the second round. The BEGIN stays open until the COMMIT below, so
        // all 2,050 rows (50 folders and 2,000 bookmarks) share one transaction.
        sqlite3_exec(db, "BEGIN; DROP TABLE IF EXISTS b; CREATE TABLE b (timestamp integer unsigned NOT NULL, "
                         "key varchar NOT NULL UNIQUE, value varchar);", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO b VALUES (1, ?, ?)", -1, &insert, nullptr);
        for (const auto& [key, value] : rows) {
            // SQLITE_STATIC makes SQLite keep the pointer instead of copying the bytes. That holds
            // because rows is not changed and outlives the statement.
            sqlite3_bind_text(insert, 1, key.constData(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, value.constData(), static_cast<int>(value.size()), SQLITE_STATIC);
            sqlite3_step(insert);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, value FROM b", -1, &select, nullptr);
        // Adding up the value lengths gives the read loop a result that DoNotOptimize can keep
        // alive.
        size_t bytes = 0;
        while (sqlite3_step(select) == SQLITE_ROW) bytes += static_cast<size_t>(sqlite3_column_bytes(select, 1));
        // Both statements have to be finalized before sqlite3_close, which refuses to close a
        // connection that still has some.
        sqlite3_finalize(select);
        sqlite3_close(db);
        benchmark::DoNotOptimize(bytes);
    }
}

}  // namespace

// A fixed iteration count adds "/iterations:5" to the reported name, and main looks the times up
// under that full name.
BENCHMARK(BM_StorageSaveAndLoad)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareSqliteRows)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    g_dir = &dir;
    // The folder and the secrets path are redirected before the settings database is first asked
    // for.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(dir.path() + QLatin1Char('/')));
    PasswordConfigFile::setFilePathForTesting(dir.filePath(QStringLiteral("secrets.conf")));
    SettingsDatabase::instance();

    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto m = reporter.times.find("BM_StorageSaveAndLoad/iterations:5");
    const auto b = reporter.times.find("BM_BareSqliteRows/iterations:5");
    // A run narrowed by a benchmark filter may lack one of the two times; then no ratio is printed
    // and the exit code is still 0.
    if (m != reporter.times.end() && b != reporter.times.end() && b->second > 0)
        std::printf("ratio bookmarks_save_load_2000_in_50_folders_vs_bare_sqlite %.2f\n", m->second / b->second);
    // Runs while dir still exists, since the temporary folder is deleted only when main returns.
    SettingsDatabase::destroy();
    return 0;
}
