// The channel dialog's sibling list over 10,000 sibling channels against a
// bare QComboBox fed the same elided texts one by one.
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>

#include <cstdio>
#include <memory>
#include <vector>

#include "../benchratio.h"
#include "admin/channeledithelpers.h"
#include "treeitem.h"

namespace {

// Sets the number of children in the tree that both benchmarks read; the parent's own entry comes
// on top of it in the bare list. The registered names repeat the figure as text.
constexpr int kSiblings = 10000;

// The vector owns the child items, while parent is only given raw pointers to them and they are
// given the address of parent. A Tree therefore has to stay where it was constructed. Child ids
// run from 100 to 10099 and cannot meet the parent's id 1.
struct Tree {
    TreeItem parent{1, Channel, QStringLiteral("Parent"), QString(), false};
    std::vector<std::unique_ptr<TreeItem>> children;
    Tree()
    {
        for (int i = 0; i < kSiblings; ++i) {
            children.push_back(std::make_unique<TreeItem>(100 + i, Channel,
                                                          QStringLiteral("Sibling channel number %1").arg(i),
                                                          QString(), false));
            parent.appendChild(children.back().get(), i);
            children.back()->setParent(&parent);
        }
    }
};

// The tree is built on the first call and kept until the program exits, so both benchmarks work on
// the same items and names.
Tree& tree()
{
    static Tree t;
    return t;
}

void BM_ChannelOrderCombo(benchmark::State& state)
{
    // One combo box serves all iterations, so every call after the first replaces a list that is
    // already full.
    ChannelOrderComboBox combo;
    for (auto _ : state) {
        // A new channel: no library read, the whole list built.
        combo.setChannelItems(1, 1, &tree().parent);
        benchmark::DoNotOptimize(combo.count());
    }
}

void BM_BareCombo(benchmark::State& state)
{
    QComboBox combo;
    // Eliding with the combo's own font and the shared width constant happens before the timed
    // loop, so the baseline measures filling only, not text measurement.
    const QFontMetrics metrics(combo.font());
    QStringList texts;
    texts << metrics.elidedText(tree().parent.getName(), Qt::ElideRight, ChannelOrderComboBox::kEntryWidthPixels);
    for (const auto& child : tree().children)
        texts << metrics.elidedText(child->getName(), Qt::ElideRight, ChannelOrderComboBox::kEntryWidthPixels);
    for (auto _ : state) {
        // Without this the list would grow by 10,001 entries per iteration, the parent's name plus
        // 10,000 siblings.
        combo.clear();
        // The position doubles as the entry's user data, giving each entry a 64-bit value to store
        // alongside its text.
        for (int i = 0; i < texts.size(); ++i) combo.addItem(texts.at(i), QVariant::fromValue<qulonglong>(i));
        combo.setCurrentIndex(combo.count() - 1);
        benchmark::DoNotOptimize(combo.count());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, which picks its platform while being constructed. The
    // application in turn must exist before the benchmarks create widgets and fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("channel_order_combo_10000", BM_ChannelOrderCombo)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("bare_combo_10000", BM_BareCombo)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times["bare_combo_10000"];
    // Skips the ratio when there is no base time to divide by.
    if (base > 0) std::printf("ratio channel_order_combo %.2f\n", reporter.times["channel_order_combo_10000"] / base);
    return 0;
}
