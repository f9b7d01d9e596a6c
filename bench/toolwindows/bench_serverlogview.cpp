// The server log window's rebuild of 10,000 entries (level bits, an exclude
// term, highlight rules, measured tab stops) against a bare QTextEdit given
// the same lines in one edit block; printed as a ratio.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>

#include <cstdio>

#include "../benchratio.h"

#include "foundation/settings/settingsdatabase.h"
#include "toolwindows/logtypesetter.h"
#include "toolwindows/serverlogview.h"

namespace {

constexpr int kEntries = 10000;
constexpr uint64 kHandler = 1;

QString lineOf(int i) {
    static const char* levels[] = {"INFO", "WARNING", "ERROR", "DEBUG"};
    return QStringLiteral("2024-03-01 12:%1:%2.123456|%3|VirtualServer|1|client %4 connected from 192.0.2.%5")
        .arg((i / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(i % 60, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(levels[i % 4]))
        .arg(i)
        .arg(i % 250);
}

// Made and filled in main() before the benchmarks run, so BM_Rebuild measures the rebuild and not
// the arrival of the messages.
ServerLogView* g_window = nullptr;

void BM_Rebuild(benchmark::State& state) {
    for (auto _ : state) {
        g_window->onDisplayLogMessages();
        benchmark::DoNotOptimize(g_window->entries().size());
    }
}

// The lines are made once, outside the loop. Clearing the previous text is part of the timed work.
void BM_BareTextEdit(benchmark::State& state) {
    QStringList lines;
    for (int i = 0; i < kEntries; ++i) lines << lineOf(i);
    QTextEdit edit;
    for (auto _ : state) {
        edit.clear();
        QTextCursor cursor(edit.document());
        // The edit block groups 10,000 insertions into one change, so the document is laid out
        // once at endEditBlock() and not after each line.
        cursor.beginEditBlock();
        for (const QString& l : lines) cursor.insertText(l + QLatin1Char('\n'));
        cursor.endEditBlock();
        benchmark::DoNotOptimize(edit.document()->blockCount());
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    if (!config.isValid()) return 1;
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    // All settings are stored before the window is constructed below.
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue(QStringLiteral("ServerLogView"), QStringLiteral("Highlight"),
                 LogTypeSetter::highlightSetting({{QStringLiteral("Error"), QColor(Qt::white), QColor(Qt::darkRed)},
                                                  {QStringLiteral("Warning"), QColor(Qt::black), QColor(Qt::yellow)},
                                                  {QStringLiteral("192.0.2.7"), QColor(Qt::blue), QColor(Qt::white)}}));
    // The trailing space matters: lineOf() puts a space after the client number, and the text
    // "client 9999 " occurs in one entry alone, the last.
    db->setValue(QStringLiteral("ServerLogView"), QStringLiteral("FilterExclude"), QStringLiteral("Exclude=client 9999 "));
    // Level bits: DEBUG off, the rest shown.
    db->setValue(QStringLiteral("ServerLogView"), QStringLiteral("LogLevel"), QStringLiteral("111011"));
    // Replaces the window's timer hook with one that drops the callback it is given, so no delayed
    // work passed to it can run during a measurement.
    ServerLogView::setTimerForTesting([](int, QObject*, std::function<void()>) {});
    g_window = new ServerLogView(kHandler, QStringLiteral("Bench"));
    // The handler must be the one the window was made for. Entries arrive with the highest index
    // first, 9999 down to 0.
    for (int i = kEntries - 1; i >= 0; --i) g_window->onServerLogMessage(kHandler, lineOf(i));

    benchmark::RegisterBenchmark("serverlog_rebuild_10000", BM_Rebuild)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::RegisterBenchmark("bare_qtextedit_10000", BM_BareTextEdit)->Unit(benchmark::kMillisecond)->Iterations(5);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The suffix comes from Iterations(5) above and has to follow it. The test below keeps a zero
    // baseline out of the division.
    const double bare = reporter.times["bare_qtextedit_10000/iterations:5"];
    if (bare > 0)
        std::printf("ratio serverlog_rebuild_10000_entries_vs_bare_qtextedit_edit_block %.2f\n",
                    reporter.times["serverlog_rebuild_10000/iterations:5"] / bare);
    // The window is a widget, so it is deleted while the QApplication still exists, and the timer
    // hook is cleared after it is gone.
    delete g_window;
    ServerLogView::setTimerForTesting({});
    return 0;
}
