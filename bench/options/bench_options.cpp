// The away and ban presets model loading and saving 10,000 presets against
// the bare settings reads (every key, every value) and one transaction of
// the same inserts; the subscriptions list built from 10,000 remembered
// servers against a bare QStandardItemModel fill of two columns.
// Printed as "ratio <name> <value>" (time / baseline).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <cstdio>

#include "../benchratio.h"
#include "foundation/settings/settingsdatabase.h"
#include "options/statusmodel.h"
#include "options/subscriptionsdialog.h"

namespace {

// Number of records that storePresets() writes and both preset benches then read and write back.
// The ratio label in main names the count as text, so the two have to be changed together.
constexpr int kPresets = 10000;
// Number of entries in the map that servers() builds for both list benches; its ratio label in
// main carries the count too.
constexpr int kServers = 10000;
const QString kTable = QStringLiteral("Presets");

// Puts the table into the same state before each preset bench, whatever the bench before it left
// there. Clearing and refilling share one transaction. Record 3 has the key "Preset 3" and the
// lines "Message=away for a while 3", "Type=1", "Index=-1" and "Time=0".
void storePresets() {
    SettingsDatabase* db = SettingsDatabase::instance();
    db->beginTransaction();
    db->remove(kTable, QString());
    for (int i = 0; i < kPresets; ++i)
        db->setAll(kTable, QStringLiteral("Preset %1").arg(i),
                   QStringLiteral("Message=away for a while %1\nType=%2\nIndex=-1\nTime=0").arg(i).arg(i % 2));
    db->commitTransaction();
}

void BM_StatusModelLoadSave(benchmark::State& state) {
    storePresets();
    for (auto _ : state) {
        // Made anew in each pass, so that loading begins with an empty model; its construction and
        // destruction count towards the time.
        StatusModel model;
        model.loadPresets();
        if (!model.savePresets()) state.SkipWithError("save failed");
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void BM_BareSettingsReadsAndInserts(benchmark::State& state) {
    storePresets();
    for (auto _ : state) {
        SettingsDatabase* db = SettingsDatabase::instance();
        QList<QPair<QString, QString>> rows;
        // All rows are copied into memory before the removal below, since they are the only source
        // for the inserts that follow. Each value is fetched by its own key lookup, not by one
        // query for the whole table.
        for (const QString& key : db->getKeys(kTable)) rows.append({key, db->getValue(kTable, key).toString()});
        db->beginTransaction();
        db->remove(kTable, QString());
        // Makes sure the table is there for the inserts after the removal.
        db->createTable(kTable);
        for (const auto& [key, value] : rows) db->setAll(kTable, key, value);
        db->commitTransaction();
        benchmark::DoNotOptimize(rows.size());
    }
}

// The modes alternate between 0 for even and 1 for odd numbers. Being a hash, the map hands out
// its entries in no useful order, so rows do not follow the server number.
QHash<QString, QPair<QString, int>> servers() {
    QHash<QString, QPair<QString, int>> modes;
    for (int i = 0; i < kServers; ++i)
        modes.insert(QStringLiteral("uid%1=").arg(i), qMakePair(QStringLiteral("Server %1").arg(i), i % 2));
    return modes;
}

void BM_SubscriptionsList(benchmark::State& state) {
    const auto modes = servers();
    for (auto _ : state) {
        QStandardItemModel model;
        // Fills a plain model without creating the dialog, so no widget cost enters the
        // comparison.
        SubscriptionsDialog::fillModel(&model, modes);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void BM_BareStandardItemFill(benchmark::State& state) {
    const auto modes = servers();
    for (auto _ : state) {
        QStandardItemModel model;
        model.setHorizontalHeaderLabels({QStringLiteral("Server"), QStringLiteral("Subscribe Mode")});
        // The model takes ownership of the items and frees them at the end of the pass, inside the
        // timing. Mode 1 becomes "Current", mode 0 "All".
        for (auto it = modes.cbegin(); it != modes.cend(); ++it)
            model.appendRow({new QStandardItem(it.value().first),
                             new QStandardItem(it.value().second ? QStringLiteral("Current") : QStringLiteral("All"))});
        benchmark::DoNotOptimize(model.rowCount());
    }
}

}  // namespace

// A fixed iteration count becomes part of the reported name, as in
// "BM_StatusModelLoadSave/iterations:3". The lookups in main use these full names, so a new count
// here must be repeated there.
BENCHMARK(BM_StatusModelLoadSave)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareSettingsReadsAndInserts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SubscriptionsList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareStandardItemFill)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    // Must precede the QApplication, which chooses its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(dir.path() + QLatin1Char('/')));
    // First access to the database, made only after the variable above points to the temporary
    // folder, and ahead of the timed runs.
    SettingsDatabase::instance();

    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&reporter](const char* name, const char* model, const char* bare) {
        const auto m = reporter.times.find(model);
        const auto b = reporter.times.find(bare);
        // No line is printed when either bench did not run or the baseline has no time, which also
        // avoids a division by zero.
        if (m != reporter.times.end() && b != reporter.times.end() && b->second > 0)
            std::printf("ratio %s %.2f\n", name, m->second / b->second);
    };
    ratio("statusmodel_load_save_10000_presets_vs_bare_settings_reads_and_one_insert_transaction",
          "BM_StatusModelLoadSave/iterations:3", "BM_BareSettingsReadsAndInserts/iterations:3");
    ratio("subscriptions_list_10000_servers_vs_bare_qstandarditemmodel_fill", "BM_SubscriptionsList/iterations:5",
          "BM_BareStandardItemFill/iterations:5");
    // Done before the return, while the temporary folder still exists; dir removes it when main's
    // locals are destroyed.
    SettingsDatabase::destroy();
    return 0;
}
