// Interface text and tree costs against bare baselines:
// - bbcodeToHtml of a 2,000-line chat text (links, colours, escapes) against
//   a plain copy of the same text;
// - building and walking a 50,000-row AbstractTreeModel against a
//   QStandardItemModel holding the same data.
// Each comparison is printed as "ratio <name> <value>" (time / baseline).
#include <benchmark/benchmark.h>

#include "../benchratio.h"

#include <QCoreApplication>
#include <QStandardItemModel>
#include <QString>

#include <cstdio>
#include <map>
#include <string>

#include "foundation/abstracttreeitem.h"
#include "foundation/abstracttreemodel.h"
#include "foundation/bbcodetext.h"

namespace {

// Four benchmarks form two pairs, each a measured operation and its baseline, registered before
// main starts. The text pair works on one string built by chatText outside the timed loop, while
// the model pair builds, fills, reads and destroys a whole model in each iteration. main runs them
// through one reporter and looks up both halves of a pair by function name, so renaming a
// benchmark means changing the strings there as well.
QString chatText() {
    QString text;
    for (int i = 0; i < 2000; ++i) {
        // The five kinds of line take turns, 400 of each in the 2,000 lines.
        switch (i % 5) {
            case 0: text += QStringLiteral("[B]alice[/B]: look at [URL]http://example.com/page%1[/URL]\n").arg(i); break;
            case 1: text += QStringLiteral("[COLOR=#ff0000]bob[/COLOR]: a \\[literal\\] bracket and [I]more[/I]\n"); break;
            case 2: text += QStringLiteral("[URL=client://%1/uid%1~name]name %1[/URL] joined [URL=channelid://7]Lobby[/URL]\n").arg(i); break;
            case 3: text += QStringLiteral("plain words about nothing in particular, line %1\n").arg(i); break;
            default: text += QStringLiteral("[U]C:\\dir\\[/U] [COLOR=blue][B]x[/B][/COLOR] [IMG]http://h/i.png[/IMG]\n"); break;
        }
    }
    return text;
}

void BM_BBCodeToHtml(benchmark::State& state) {
    const QString text = chatText();
    for (auto _ : state) {
        QString html = bbcodeToHtml(text);
        benchmark::DoNotOptimize(html.constData());
    }
}

void BM_PlainCopy(benchmark::State& state) {
    const QString text = chatText();
    for (auto _ : state) {
        // Building from pointer and size forces a real copy of the characters. Assigning text to
        // copy would only share its buffer and raise a reference count, leaving almost nothing to
        // compare with.
        QString copy(text.constData(), text.size());
        benchmark::DoNotOptimize(copy.constData());
    }
}

constexpr int kRows = 50000;

// The smallest item the tree model can work with: two strings, one per column. createChild returns
// the same type, which lets insertRows create rows without knowing RowItem.
class RowItem : public AbstractTreeItem {
public:
    explicit RowItem(AbstractTreeItem* parent) : AbstractTreeItem(parent) {}
    AbstractTreeItem* createChild(AbstractTreeItem* parent) override { return new RowItem(parent); }
    int columnCount() const override { return 2; }
    QVariant data(int column, int) const override { return column == 0 ? QVariant(name) : QVariant(seen); }
    QVariant decoration(int, int) const override { return QVariant(); }
    // Column 0 goes to name and any other column to seen, the same split that data uses, so a
    // value is read back from the cell it was written to.
    bool setData(int column, const QVariant& value) override {
        (column == 0 ? name : seen) = value.toString();
        return true;
    }
    QString name, seen;
};

// Builds the rows through the model's own operations and reads every cell
// back through the index interface, as a view would.
void BM_AbstractTreeModel(benchmark::State& state) {
    for (auto _ : state) {
        AbstractTreeModel model({QStringLiteral("Name"), QStringLiteral("Last Seen")}, new RowItem(nullptr), false,
                                new RowItem(nullptr));
        model.insertRows(0, kRows);
        for (int r = 0; r < kRows; ++r) {
            model.setData(model.index(r, 0), QStringLiteral("contact %1").arg(r));
            // The day runs from 1 to 28 and starts over: row 27 gets 28, row 28 gets 1. The other
            // model gets the same strings, so the two differ only in how they store and serve
            // them.
            model.setData(model.index(r, 1), QStringLiteral("2026-12-%1").arg(r % 28 + 1));
        }
        // Summing the lengths uses each of the 100,000 cells read, so the compiler cannot drop the
        // walk.
        qsizetype total = 0;
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c) total += model.index(r, c).data().toString().size();
        benchmark::DoNotOptimize(total);
    }
}

void BM_StandardItemModel(benchmark::State& state) {
    for (auto _ : state) {
        QStandardItemModel model(0, 2);
        // This adds empty rows only; QStandardItemModel creates the item of a cell when setData
        // first reaches it, so that cost falls in the fill loop.
        model.insertRows(0, kRows);
        for (int r = 0; r < kRows; ++r) {
            model.setData(model.index(r, 0), QStringLiteral("contact %1").arg(r));
            model.setData(model.index(r, 1), QStringLiteral("2026-12-%1").arg(r % 28 + 1));
        }
        qsizetype total = 0;
        for (int r = 0; r < model.rowCount(); ++r)
            for (int c = 0; c < model.columnCount(); ++c) total += model.index(r, c).data().toString().size();
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(BM_BBCodeToHtml)->Unit(benchmark::kMillisecond);
// The copy is shown in microseconds and the conversion in milliseconds, so the ratio relies on the
// reporter holding both times in one unit.
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AbstractTreeModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardItemModel)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* name, const char* measured, const char* baseline) {
        const auto m = reporter.times.find(measured), b = reporter.times.find(baseline);
        // When a filter on the command line drops one half of a pair, its ratio is skipped.
        if (m == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
        std::printf("ratio %s %.2f\n", name, m->second / b->second);
    };
    ratio("bbcode_to_html_2000_lines_vs_copy", "BM_BBCodeToHtml", "BM_PlainCopy");
    ratio("abstract_tree_model_50000_rows_vs_standard_item_model", "BM_AbstractTreeModel", "BM_StandardItemModel");
    benchmark::Shutdown();
    return 0;
}
