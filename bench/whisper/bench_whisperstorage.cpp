// 100 whisper lists of 100 entries each saved to and loaded from the real
// settings file, against bare setValue/getValue of the same 100 row texts.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>
#include <cstdio>

#include "../benchratio.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "whisper/whispermanager.h"

namespace {

constexpr int kLists = 100;
constexpr int kEntries = 100;

WhisperLists makeLists() {
    WhisperLists lists;
    for (int l = 0; l < kLists; ++l) {
        auto* list = new WhisperList(QStringLiteral("List %1").arg(l), WhisperList::ClientsAndChannels, l);
        for (int e = 0; e < kEntries; ++e)
            list->entries.append(new WhisperTarget{e % 2 ? 1 : 2, QStringLiteral("Lobby/Room %1").arg(e),
                                                   QStringLiteral("uid%1/%2+=").arg(l).arg(e)});
        lists.insert(QUuid::createUuid(), list);
    }
    return lists;
}

void BM_ManagerSaveLoad(benchmark::State& state) {
    WhisperLists lists = makeLists();
    for (auto _ : state) {
        WhisperManager::createInstance(nullptr, {});
        WhisperManager::m_instance->setWhisperLists(lists);
        WhisperManager::destroyInstance();  // saves again
        WhisperManager::createInstance(nullptr, {});
        benchmark::DoNotOptimize(WhisperManager::m_instance->whisperLists().size());
        WhisperManager::destroyInstance();
    }
    WhisperManager::deleteWhisperLists(lists);
}

void BM_BareSetGet(benchmark::State& state) {
    QStringList rows;
    for (int l = 0; l < kLists; ++l) {
        QStringList lines{QStringLiteral("Name=List %1").arg(l), QStringLiteral("Index=%1").arg(l), QStringLiteral("Type=1")};
        for (int e = 0; e < kEntries; ++e)
            lines << QStringLiteral("Type=Client") << QStringLiteral("Name=Lobby/Room %1").arg(e)
                  << QStringLiteral("Uid=uid%1/%2+=").arg(l).arg(e) << QStringLiteral("Order=%1").arg(e + 1, 3, 10, QLatin1Char('0'));
        rows << lines.join(QLatin1Char('\n'));
    }
    SettingsDatabase* db = SettingsDatabase::instance();
    const QString table = QStringLiteral("BareRows");
    for (auto _ : state) {
        // Two saves and one load, as the manager's run above does.
        for (int pass = 0; pass < 2; ++pass) {
            db->beginTransaction();
            for (int l = 0; l < kLists; ++l) db->setValue(table, QString::number(l), rows.at(l));
            db->commitTransaction();
        }
        qsizetype total = 0;
        for (int l = 0; l < kLists; ++l) total += db->getValue(table, QString::number(l)).toString().size();
        benchmark::DoNotOptimize(total);
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir config;
    ConfigLocation::Inputs in;
    const QString path = config.path() + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
    if (!SettingsDatabase::instance()) return 1;
    benchmark::RegisterBenchmark("whisper_lists_save_load_100x100", BM_ManagerSaveLoad)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_setvalue_getvalue_100", BM_BareSetGet)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times["bare_setvalue_getvalue_100"];
    if (base > 0)
        std::printf("ratio whisper_lists_save_load_vs_bare_setvalue %.2f\n",
                    reporter.times["whisper_lists_save_load_100x100"] / base);
    SettingsDatabase::destroy();
    return 0;
}
