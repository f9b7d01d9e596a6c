// The contact list: 10,000 contacts saved and loaded through the settings
// database, against bare QSQLITE inserts and selects of the same record
// texts in one transaction; and the contacts window built over 10,000
// contacts, against a bare QStandardItemModel filled and sorted alike.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdio>

#include "../benchratio.h"
#include "foundation/settings/settingsdatabase.h"
#include "identities/friendfoelist.h"
#include "foundation/abstracttreemodel.h"
#include "identities/friendfoemanager.h"

namespace {
// Each bench here works on this many contacts, all made by fields(), so the list, the bare table,
// the window and the bare model get the same nicknames and states. The settings-backed benches
// first call fillStore(), while the bare ones make their data themselves. The benchmark names and
// ratio labels in main spell out 10000 as plain text, so they have to change together with this
// number.
constexpr int kContacts = 10000;

// Builds contact i from its number alone, so repeated calls give equal records.
FriendFoeListItem::Fields fields(int i) {
    FriendFoeListItem::Fields f;
    f.ids = {QStringLiteral("uid%1abcdefghijklmnopqrstu=").arg(i)};
    // 7919 shares no factor with 10000, so the names are a permutation without duplicates and
    // arrive out of order: contact 1 is "Contact 7919", contact 2 is "Contact 5838" (15838 %
    // 10000). That leaves real work for sorting.
    f.nickname = QStringLiteral("Contact %1").arg((i * 7919) % kContacts);
    f.status = i % 3;
    f.lastSeenServerName = QStringLiteral("Server %1").arg(i % 20);
    f.lastSeenServerAddress = QStringLiteral("host%1.example").arg(i % 20);
    return f;
}

void fillStore() {
    SettingsDatabase* db = SettingsDatabase::instance();
    // One transaction spans the removal and all 10,000 writes, so they are committed together and
    // not one by one.
    db->beginTransaction();
    if (db->exists(QStringLiteral("Contacts"), QString())) db->remove(QStringLiteral("Contacts"), QString());
    for (int i = 0; i < kContacts; ++i)
        db->setAll(QStringLiteral("Contacts"), QString::number(i), friendfoerecord::write(fields(i)));
    db->commitTransaction();
}

void BM_ContactsSaveLoad(benchmark::State& state) {
    fillStore();
    FriendFoeListData list;
    // Loaded once before the timed loop, so that each pass has a full list to save and the first
    // save does not write an empty one.
    list.load();
    for (auto _ : state) {
        list.save();
        // A fresh list for each pass, so that load() starts from nothing and not from the entries
        // of the pass before.
        FriendFoeListData again;
        again.load();
        benchmark::DoNotOptimize(again.getFriendFoes().size());
    }
}

void BM_BareSqlite(benchmark::State& state, const QString& file) {
    QStringList texts;
    // The texts are made before the loop, so the baseline's time holds only SQLite work and not
    // the building of records.
    for (int i = 0; i < kContacts; ++i) texts << friendfoerecord::write(fields(i)).join(QLatin1Char('\n'));
    {
        // The inner block ends the life of db before removeDatabase() below; Qt warns and leaves
        // handles broken when a connection is removed while still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
        db.setDatabaseName(file);
        db.open();
        for (auto _ : state) {
            db.transaction();
            QSqlQuery q(db);
            // Dropping the table in each pass lets the same keys go in again; without it the
            // UNIQUE constraint would refuse every insert from the second pass on.
            q.exec(QStringLiteral("DROP TABLE IF EXISTS c"));
            q.exec(QStringLiteral("CREATE TABLE c (timestamp INTEGER, key TEXT UNIQUE, value TEXT)"));
            // Prepared once and only rebound per row, so the statement is not parsed 10,000 times.
            q.prepare(QStringLiteral("INSERT INTO c (timestamp, key, value) VALUES (0, :k, :v)"));
            for (int i = 0; i < kContacts; ++i) {
                q.bindValue(QStringLiteral(":k"), QString::number(i));
                q.bindValue(QStringLiteral(":v"), texts[i]);
                q.exec();
            }
            db.commit();
            QSqlQuery read(db);
            read.exec(QStringLiteral("SELECT key, value FROM c"));
            // Adding up the lengths makes the loop fetch and convert each value, not merely step
            // over the rows.
            qsizetype n = 0;
            while (read.next()) n += read.value(1).toString().size();
            benchmark::DoNotOptimize(n);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bare"));
}

void BM_ContactsWindow(benchmark::State& state) {
    fillStore();
    // Called ahead of the loop so that whatever the first access costs stays out of the timing.
    FriendFoeList::instance();
    for (auto _ : state) {
        auto* window = new FriendFoeManager;
        benchmark::DoNotOptimize(window->model()->rowCount());
        // With this attribute set, Qt deletes a window when it closes; it is cleared so that the
        // delete below is the only one. Construction and destruction are both timed.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        delete window;
    }
}

void BM_BareModel(benchmark::State& state) {
    for (auto _ : state) {
        QStandardItemModel model;
        for (int i = 0; i < kContacts; ++i) {
            const FriendFoeListItem::Fields f = fields(i);
            auto* name = new QStandardItem(f.nickname);
            // The sort key is the state digit followed by the lower-case name: contact 1 gives
            // "1contact 7919". Rows are thus grouped by state and then ordered as text, where
            // "contact 10" comes before "contact 2".
            name->setData(QString::number(f.status) + f.nickname.toLower(), Qt::UserRole);
            model.appendRow({name, new QStandardItem(QStringLiteral("Never"))});
        }
        // Set before sort(), which would otherwise compare the display text.
        model.setSortRole(Qt::UserRole);
        model.sort(0);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    const QString bareFile = config.filePath(QStringLiteral("bare.db"));
    benchmark::RegisterBenchmark("contacts_save_load_10000", BM_ContactsSaveLoad)->Unit(benchmark::kMillisecond);
    // The lambda holds its own copy of the path, which the plain benchmark signature has no room
    // for.
    benchmark::RegisterBenchmark("bare_sqlite_10000", [bareFile](benchmark::State& s) { BM_BareSqlite(s, bareFile); })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("contacts_window_10000", BM_ContactsWindow)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_standarditemmodel_10000", BM_BareModel)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* name, const char* a, const char* b) {
        // The keys must equal the registered names exactly. A baseline that did not run, for
        // instance because of a filter, reads as 0 and its ratio line is left out.
        const double base = reporter.times[b];
        if (base > 0) std::printf("ratio %s %.2f\n", name, reporter.times[a] / base);
    };
    ratio("contacts_save_load_10000_vs_bare_sqlite", "contacts_save_load_10000", "bare_sqlite_10000");
    ratio("contacts_window_10000_vs_bare_standarditemmodel", "contacts_window_10000", "bare_standarditemmodel_10000");
    // Runs while the application object and the temporary folder still exist, as both are locals
    // that go away only after the return.
    SingletonBase::destroyAll();
    return 0;
}
