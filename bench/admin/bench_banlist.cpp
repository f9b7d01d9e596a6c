// Ban list: 10,000 list records through the window's path (nickname pattern
// decoded, entry appended to the model behind the sorting, filtering proxy)
// against bare QStandardItemModel appends of the same nine texts.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStandardItemModel>

#include <cstdio>

#include "../benchratio.h"
#include "admin/banlist.h"

namespace {

// Both benchmarks build this many records before their timed loops, so the timing covers model
// work and not record creation. The count is also spelled out in the names registered in main,
// which have to follow it if it changes.
constexpr int kRows = 10000;

// Every field is computed from i, so both benchmarks see equal data on each run. Record 300 gets
// id 301, third address part 44 (300 % 256), duration 21600 (300 % 7 = 6, times 3600) and creator
// 0 (300 % 50).
BanEntry record(int i)
{
    BanEntry e;
    e.id = static_cast<uint64>(i + 1);
    e.rawName = QStringLiteral("name&#65;%1.*").arg(i);
    e.ip = QStringLiteral("10\\.0\\.%1\\.[0-9]+").arg(i % 256);
    e.uid = QStringLiteral("uid%1=").arg(i);
    e.created = 1700000000 + static_cast<uint64>(i);
    e.duration = static_cast<uint64>(i % 7) * 3600;
    e.creatorName = QStringLiteral("creator%1").arg(i % 50);
    e.creatorDBID = static_cast<uint64>(i % 50);
    e.creatorUID = QStringLiteral("cuid%1").arg(i % 50);
    e.reason = QStringLiteral("reason %1").arg(i);
    e.enforcements = i % 5;
    return e;
}

void BM_BanListModel(benchmark::State& state)
{
    QList<BanEntry> records;
    for (int i = 0; i < kRows; ++i) records.append(record(i));
    for (auto _ : state) {
        BanListTableModel model(3, nullptr);
        BanListProxyModel proxy;
        // The proxy is attached and given its sort column while the model is still empty, so rows
        // reach it one by one as they are added. It is declared after the model and therefore
        // destroyed before it.
        proxy.setSourceModel(&model);
        proxy.setSortRole(BanListTableModel::SortRole);
        proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
        // Column -1 makes the proxy's filter look at all columns instead of one.
        proxy.setFilterKeyColumn(-1);
        proxy.sort(0);
        // The loop variable is a copy because the decoded name is written into it; records stays
        // unchanged for the next iteration.
        for (BanEntry e : records) {
            e.name = BanListTableModel::decodeName(e.rawName);
            model.addEntry(e);
        }
        benchmark::DoNotOptimize(proxy.rowCount());
    }
}

void BM_BareModel(benchmark::State& state)
{
    QList<BanEntry> records;
    for (int i = 0; i < kRows; ++i) records.append(record(i));
    for (auto _ : state) {
        QStandardItemModel model;
        for (const BanEntry& e : records) {
            QList<QStandardItem*> row;
            // rawName is listed twice, once in place of the decoded name, which brings the row to
            // nine texts without calling decodeName.
            for (const QString& text : {e.rawName, e.rawName, e.ip, e.uid, e.reason, e.creatorName,
                                        QString::number(e.created), QString::number(e.duration),
                                        QString::number(e.enforcements)})
                row.append(new QStandardItem(text));
            // appendRow hands the items to the model, which deletes them at the end of the
            // iteration, so freeing them is timed too.
            model.appendRow(row);
        }
        benchmark::DoNotOptimize(model.rowCount());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The platform is chosen when QApplication is constructed, so the variable has to be set
    // before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("banlist_model_10000", BM_BanListModel)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_standarditemmodel_10000", BM_BareModel)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times["bare_standarditemmodel_10000"];
    // Guards the division. Both lookup strings must equal the registered names exactly.
    if (base > 0)
        std::printf("ratio banlist_10000_rows_vs_bare_standarditemmodel %.2f\n",
                    reporter.times["banlist_model_10000"] / base);
    return 0;
}
