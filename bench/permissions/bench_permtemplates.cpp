// The basic permission page: detecting the template of 30 server groups of
// 500 permissions each, one after another, against a bare hash comparison
// of each group with every template's definitions; and the modified check
// after every click on a 500-permission group against a bare comparison of
// the collected definitions with the group's values.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "../benchratio.h"
#include "foundation/configlocation.h"
#include "permissions/easypermissionswidget.h"
#include "permissions/permissionsmanager.h"
#include "permissions/permissiontemplates.h"

namespace {

constexpr int kGroups = 30;
constexpr int kGroupPermissions = 500;

// The connection handed to the manager; it reports the same build number whatever the argument.
class BuildConnection : public PermissionsManager::Connection {
public:
    quint64 serverBuild(uint64) const override { return 1500000000; }
};

// Template values come as bool or int, group values as int only. Turning true into 1 and false
// into 0 lets the two be compared directly.
int intOf(const QVariant& v) {
    return v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toInt();
}

// Every definition a template names with a plain value; table values
// resolve per option and are left out of both sides.
QList<PermDef> plainDefinitions(const Template& t) {
    // Collects the base permissions first, then those of the check boxes, then those of each combo
    // box table. A name that occurs in several places stays in the list several times; the Fixture
    // constructor relies on this order when it keeps the first one.
    QList<PermDef> out;
    auto add = [&out](const QList<PermDef>& defs) {
        for (const PermDef& d : defs)
            if (d.value.typeId() == QMetaType::Bool || d.value.typeId() == QMetaType::Int) out.append(d);
    };
    add(t.m_permissions);
    for (const auto& defs : t.m_checkBoxPermissions) add(defs);
    for (const auto& table : t.m_comboBoxPermissions)
        for (const auto& defs : table) add(defs);
    return out;
}

// Holds the catalogue, the templates and the 30 generated lists that both sides work from. The
// pages are set up with the addresses of manager and current, so the fixture has to outlive them.
struct Fixture {
    QObject owner;
    PermissionsManager manager{73, &owner, std::make_shared<BuildConnection>()};
    std::vector<std::unique_ptr<Template>> templates;
    QHash<QString, uint> ids;
    uint64 current = 1;
    // Per group: (id, value) in the order the server lists them.
    QList<QList<QPair<uint, int>>> groups;

    Fixture() {
        templates.push_back(std::make_unique<TemplateServerAdmin>());
        templates.push_back(std::make_unique<TemplateNormal>());
        templates.push_back(std::make_unique<TemplateGuest>());
        // Starts with three names that are in the catalogue whatever the templates say, then adds
        // each name the templates use. The set drops repeats, so a name gets one ID only.
        QSet<QString> names = {QStringLiteral("i_icon_id"), QStringLiteral("i_group_auto_update_type"),
                               QStringLiteral("i_group_auto_update_max_value")};
        for (const auto& t : templates) {
            for (const PermDef& d : plainDefinitions(*t)) names.insert(d.name);
            for (const QString& n : t->m_specialPermissions) names.insert(n);
        }
        QStringList sorted(names.begin(), names.end());
        // The iteration order of a QSet can change from run to run. Sorting gives the names a
        // fixed order, and with it the same IDs each time.
        sorted.sort();
        // Tops the catalogue up to at least 550 names, 50 more than a group needs, so that the
        // filling of a group below does not run out of IDs. The number is padded to three digits,
        // as in i_bench_extra_007.
        for (int n = 0; sorted.size() < kGroupPermissions + 50; ++n)
            sorted << QStringLiteral("i_bench_extra_%1").arg(n, 3, 10, QLatin1Char('0'));
        manager.onConnected();
        for (int i = 0; i < sorted.size(); ++i) {
            manager.onPermissionList(uint(i + 1), sorted.at(i));
            // IDs are the position plus one. That leaves 0 free, which is what ids.value() returns
            // for a name it does not have.
            ids.insert(sorted.at(i), uint(i + 1));
        }
        // Group g holds the definitions of template g % 3, then other
        // permissions up to 500 entries.
        for (int g = 0; g < kGroups; ++g) {
            QList<QPair<uint, int>> list;
            QSet<uint> taken;
            for (const PermDef& d : plainDefinitions(*templates[size_t(g % 3)])) {
                const uint id = ids.value(d.name);
                // The first definition of a permission wins; later ones with the same ID are
                // passed over, so a group lists a permission once at most.
                if (id == 0 || taken.contains(id)) continue;
                taken.insert(id);
                list.append({id, intOf(d.value)});
            }
            // Takes the lowest IDs still free until the list has 500 entries. The values run from
            // 0 to 74: ID 80, for one, gets 5.
            for (uint id = 1; list.size() < kGroupPermissions; ++id)
                if (!taken.contains(id)) {
                    taken.insert(id);
                    list.append({id, int(id % 75)});
                }
            groups.append(list);
        }
    }
    void feed(EasyPermissionsWidget& page, int g) {
        // The page was given the address of current, so the group has to be switched before its
        // entries arrive. Groups count from 1 here: index 0 is sent as group 1.
        current = uint64(g + 1);
        for (const auto& [id, value] : groups.at(g)) page.onReceiveGroupPermList(current, id, value, 0, 0);
        page.onReceiveGroupPermListFinished(current);
    }
};

// Benchmark functions receive only their State, so they reach the fixture through this pointer.
// main sets it before the run and keeps the object on its own stack until the end.
Fixture* g_fixture = nullptr;

void BM_PageDetection(benchmark::State& state) {
    Fixture& f = *g_fixture;
    QWidget tab;
    tab.setObjectName(QStringLiteral("PermServerGroupWidget"));
    // Owned by tab as its child, so it goes when tab leaves the scope and needs no delete.
    auto* page = new EasyPermissionsWidget(&tab);
    page->setup(true, &f.manager, nullptr, &f.current);
    for (auto _ : state) {
        // One iteration is a full round of 30 groups. The detected index is read once, after the
        // last of them.
        for (int g = 0; g < kGroups; ++g) f.feed(*page, g);
        benchmark::DoNotOptimize(page->detectedTemplateIndex());
    }
}

// The bare side: each group's values into a hash, then each template's
// definitions looked up and compared.
void BM_BareDetection(benchmark::State& state) {
    Fixture& f = *g_fixture;
    QList<QList<QPair<uint, int>>> defs;
    for (const auto& t : f.templates) {
        QList<QPair<uint, int>> list;
        // Names are turned into IDs before the timing starts, leaving only integer lookups in the
        // loop. A name without an ID would become 0, which no group contains, and so could never
        // score.
        for (const PermDef& d : plainDefinitions(*t)) list.append({f.ids.value(d.name), intOf(d.value)});
        defs.append(list);
    }
    for (auto _ : state) {
        int best = -1;
        for (int g = 0; g < kGroups; ++g) {
            QHash<uint, int> values;
            for (const auto& [id, value] : f.groups.at(g)) values.insert(id, value);
            // Starting below zero lets the first template win even with no match at all. The
            // strict comparison further down keeps the earlier template on a tie.
            int bestScore = -1;
            for (int t = 0; t < defs.size(); ++t) {
                int score = 0;
                for (const auto& [id, value] : defs.at(t)) {
                    auto it = values.constFind(id);
                    // The score is the plain number of definitions the group holds with the same
                    // value. An absent permission and a different value both count as no match.
                    if (it != values.constEnd() && *it == value) ++score;
                }
                if (score > bestScore) {
                    bestScore = score;
                    best = t;
                }
            }
        }
        benchmark::DoNotOptimize(best);
    }
}

void BM_PageModifiedPerClick(benchmark::State& state) {
    Fixture& f = *g_fixture;
    QWidget tab;
    tab.setObjectName(QStringLiteral("PermServerGroupWidget"));
    auto* page = new EasyPermissionsWidget(&tab);
    page->setup(true, &f.manager, nullptr, &f.current);
    // Index 1 is filled from the second template, since 1 % 3 = 1. The bare comparison uses the
    // same group.
    f.feed(*page, 1);
    const QList<QCheckBox*> boxes = page->findChildren<QCheckBox*>();
    for (auto _ : state) {
        // Twice round, so every box ends as it started.
        int modified = 0;
        for (int round = 0; round < 2; ++round)
            for (QCheckBox* box : boxes) {
                box->click();
                // Asking after each single click, not once per round, is what makes this the cost
                // per click.
                modified += page->isModified() ? 1 : 0;
            }
        benchmark::DoNotOptimize(modified);
    }
    // Reports how many clicks one iteration holds, so the time per click can be worked out from
    // the iteration time.
    state.counters["clicks"] = double(2 * boxes.size());
}

// The bare side: as many comparisons of the collected definitions with a
// copy of the group's values as the page had clicks.
void BM_BareModifiedPerClick(benchmark::State& state) {
    Fixture& f = *g_fixture;
    QWidget tab;
    tab.setObjectName(QStringLiteral("PermServerGroupWidget"));
    auto* page = new EasyPermissionsWidget(&tab);
    page->setup(true, &f.manager, nullptr, &f.current);
    f.feed(*page, 1);
    // A page is built here only to learn the number of clicks and the definitions it collects for
    // the group. It takes no part in the timed loop.
    const int clicks = 2 * int(page->findChildren<QCheckBox*>().size());
    QList<QPair<uint, int>> collected;
    for (const auto& [name, value] : page->collectedDefinitions()) collected.append({f.ids.value(name), value});
    QHash<uint, int> values;
    for (const auto& [id, value] : f.groups.at(1)) values.insert(id, value);
    for (auto _ : state) {
        int modified = 0;
        for (int n = 0; n < clicks; ++n) {
            // The group's values without the icon, each collected
            // definition taken out; what is left would be deleted.
            QHash<uint, int> left = values;
            left.remove(f.ids.value(QStringLiteral("i_icon_id")));
            bool differs = false;
            for (const auto& [id, value] : collected) {
                auto it = left.find(id);
                // One missing or different value settles the answer, so the rest of the
                // definitions need no look.
                if (it == left.end() || *it != value) {
                    differs = true;
                    break;
                }
                left.erase(it);
            }
            // Both directions count: a definition the group lacks or holds with another value, and
            // an entry of the group that no definition accounts for.
            modified += (differs || !left.isEmpty()) ? 1 : 0;
        }
        benchmark::DoNotOptimize(modified);
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir config;
    ConfigLocation::Inputs in;
    const QString path = config.path() + QLatin1Char('/');
    in.environmentValue = [path] { return path; };
    ConfigLocation::setInputsForTesting(in);
    // Set before the fixture and the pages exist, so all of them are created under the same
    // setting.
    PermissionsManager::setAdvancedPermissions(false);
    // Has to live in main, after the QApplication and until the benchmarks are done, since they
    // use it through the global pointer.
    Fixture fixture;
    g_fixture = &fixture;
    benchmark::RegisterBenchmark("permtemplates_detect_30x500", BM_PageDetection)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_hash_detect_30x500", BM_BareDetection)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("permtemplates_modified_per_click", BM_PageModifiedPerClick)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_compare_per_click", BM_BareModifiedPerClick)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* name, const char* a, const char* b) {
        // A benchmark without a positive time, such as one that was not run, would make the
        // division meaningless, so its line is left out.
        const double base = reporter.times[b];
        if (base > 0) std::printf("ratio %s %.2f\n", name, reporter.times[a] / base);
    };
    ratio("permtemplates_detection_vs_bare_hash", "permtemplates_detect_30x500", "bare_hash_detect_30x500");
    ratio("permtemplates_modified_per_click_vs_bare_compare", "permtemplates_modified_per_click",
          "bare_compare_per_click");
    return 0;
}
