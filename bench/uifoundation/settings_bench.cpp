// The settings store against the bare SQLite C interface running the same
// statements: a read, a write (table-list query, REPLACE, directory-table
// UPDATE, each committed on its own) and a 1,000-row bulk fill in one
// transaction. Printed as "ratio <name> <store time / bare time>".
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <string>

#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"

namespace {

// Each Store benchmark has a Bare twin that issues the matching SQL by hand, and main pairs them
// by the name after the prefix. setUp fills both databases with the same single row, in separate
// temporary folders, before the benchmarks run, and tearDown closes them. The bare side works on
// the global connection g_bare through exec and run. RatioReporter collects the times while the
// benchmarks run, and main divides them at the end.
const int kBulkRows = 1000;

// Raw pointers let tearDown decide when the folders go: deleting a QTemporaryDir removes its
// files, so both databases have to be closed first.
QTemporaryDir* g_storeDir = nullptr;
QTemporaryDir* g_bareDir = nullptr;
sqlite3* g_bare = nullptr;

void exec(const char* sql) { sqlite3_exec(g_bare, sql, nullptr, nullptr, nullptr); }

// One statement prepared, bound and stepped to the end, as the store does
// for every call (it caches nothing between calls).
void run(const char* sql, const char* key = nullptr, const char* value = nullptr, sqlite3_int64 time = -1) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(g_bare, sql, -1, &st, nullptr);
    int i = 1;
    // Parameters are numbered in the fixed order time, key, value, and those not given take no
    // number. With time 2 and key "Bench", ?1 is 2 and ?2 is "Bench"; with a key alone, ?1 is the
    // key. The SQL passed in must number its placeholders to match, which is why one INSERT below
    // reads (?2, ?1).
    if (time >= 0) sqlite3_bind_int64(st, i++, time);
    if (key) sqlite3_bind_text(st, i++, key, -1, SQLITE_TRANSIENT);
    if (value) sqlite3_bind_text(st, i++, value, -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
}

void tableList() { run("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"); }

void setUp() {
    g_storeDir = new QTemporaryDir;
    g_bareDir = new QTemporaryDir;
    ConfigLocation::Inputs in;
    const QString path = g_storeDir->path() + QLatin1Char('/');
    // The lambda holds its own copy of path, because it can be called after setUp has returned.
    // The inputs are set before the store is first asked for, so that it starts out with the
    // temporary folder.
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue(QStringLiteral("Bench"), QStringLiteral("key"), QStringLiteral("value"));

    sqlite3_open((g_bareDir->path() + QStringLiteral("/settings.db")).toUtf8().constData(), &g_bare);
    exec("CREATE TABLE \"VMXTables\" (key varchar NOT NULL UNIQUE,timestamp integer unsigned NOT NULL)");
    // The UNIQUE key is what makes REPLACE overwrite the existing row; without it BareSetValue
    // would add a row on each iteration.
    exec("CREATE TABLE \"Bench\" (timestamp integer unsigned NOT NULL,key varchar NOT NULL UNIQUE,value varchar)");
    exec("INSERT INTO \"VMXTables\" (key, timestamp) VALUES ('Bench', 1)");
    exec("INSERT INTO \"Bench\" (timestamp, key, value) VALUES (1, 'key', 'value')");
}

void tearDown() {
    SettingsDatabase::destroy();
    sqlite3_close(g_bare);
    delete g_storeDir;
    delete g_bareDir;
}

void StoreGetValue(benchmark::State& state) {
    SettingsDatabase* db = SettingsDatabase::instance();
    for (auto _ : state) benchmark::DoNotOptimize(db->getValue(QStringLiteral("Bench"), QStringLiteral("key")));
}

void BareGetValue(benchmark::State& state) {
    for (auto _ : state) run("SELECT value from \"Bench\" WHERE key = ?1", "key");
}

void StoreSetValue(benchmark::State& state) {
    SettingsDatabase* db = SettingsDatabase::instance();
    int i = 0;
    // The counter gives each write a new value, as in the bare twin.
    for (auto _ : state) db->setValue(QStringLiteral("Bench"), QStringLiteral("key"), ++i);
}

void BareSetValue(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        tableList();
        const std::string value = std::to_string(++i);
        run("REPLACE INTO \"Bench\" (timestamp, key, value) VALUES (?1, ?2, ?3)", "key", value.c_str(), 2);
        run("UPDATE \"VMXTables\" SET timestamp = ?1 WHERE key = ?2", "Bench", nullptr, 2);
    }
}

void StoreBulkSetAll(benchmark::State& state) {
    SettingsDatabase* db = SettingsDatabase::instance();
    for (auto _ : state) {
        // Removal of the previous iteration's rows is timed too and stays outside the transaction,
        // matching the DROP and bookkeeping statements of the bare side.
        db->remove(QStringLiteral("Bulk"), QString());
        db->beginTransaction();
        for (int i = 0; i < kBulkRows; ++i)
            db->setAll(QStringLiteral("Bulk"), QString::number(i), QStringLiteral("value %1").arg(i));
        db->commitTransaction();
    }
}

void BareBulkSetAll(benchmark::State& state) {
    for (auto _ : state) {
        // In the first iteration there is no such table yet; the statement fails, exec ignores the
        // result and the loop goes on.
        exec("DROP TABLE \"Bulk\"");
        run("UPDATE \"VMXTables\" SET timestamp = ?1 WHERE key = ?2", "Bulk", nullptr, 3);
        run("DELETE from \"VMXTables\" WHERE key = ?1", "Bulk");
        run("UPDATE \"VMXTables\" SET timestamp = ?1 WHERE key = ?2", "VMXTables", nullptr, 3);
        exec("BEGIN");
        for (int i = 0; i < kBulkRows; ++i) {
            tableList();
            // The table is created with the first row, inside the transaction. The extra tableList
            // here brings the count to 1,001 table queries for 1,000 rows.
            if (i == 0) {
                exec("CREATE TABLE \"Bulk\" (timestamp integer unsigned NOT NULL,key varchar NOT NULL UNIQUE,value varchar)");
                exec("CREATE INDEX \"index_Bulk_key\" ON \"Bulk\" (key)");
                tableList();
                run("INSERT INTO \"VMXTables\" (key, timestamp) VALUES (?2, ?1)", "Bulk", nullptr, 3);
            }
            const std::string key = std::to_string(i);
            const std::string value = "value " + key;
            run("INSERT INTO \"Bulk\" (timestamp, key, value) VALUES (?1, ?2, ?3)", key.c_str(), value.c_str(), 3);
        }
        exec("COMMIT");
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The adjusted time is in the unit the benchmark was registered with, so the two halves of
        // a pair must share a unit or their ratio is off by a power of ten.
        for (const auto& r : runs) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

BENCHMARK(StoreGetValue);
BENCHMARK(BareGetValue);
BENCHMARK(StoreSetValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareSetValue)->Unit(benchmark::kMicrosecond);
BENCHMARK(StoreBulkSetAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BareBulkSetAll)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    setUp();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    tearDown();
    for (const char* name : {"GetValue", "SetValue", "BulkSetAll"}) {
        const auto store = reporter.times.find(std::string("Store") + name);
        const auto bare = reporter.times.find(std::string("Bare") + name);
        // A benchmark left out by a command-line filter has no entry, so its pair prints no ratio;
        // the last test keeps a zero time out of the division.
        if (store == reporter.times.end() || bare == reporter.times.end() || bare->second <= 0) continue;
        std::printf("ratio settings_%s_vs_sqlite3 %.2f\n", name, store->second / bare->second);
    }
    return 0;
}
