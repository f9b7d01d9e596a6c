// A client page from a template through the template reader, against the
// bare baseline: every placeholder of the same template replaced by its
// value with QString::replace, line by line.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>

#include "infotemplate.h"

namespace {

// Times the filling of one template page in two ways, through InfoTemplate::expandLines and
// through plain QString::replace calls. clientPage builds the lines and values that both ways
// read. The two registered benchmarks report their own figures, while the ratio line comes from a
// separate timing with bestOfNs in main, so a benchmark filter does not affect it.
struct Page {
    QStringList lines;
    InfoTemplate::Values values;
};

// About the size of a style's client template: a table of rows, a few
// conditional lines, a comment block with definitions.
Page clientPage() {
    Page p;
    const QStringList keys{"CLIENT_NAME", "CLIENT_ID", "CLIENT_VERSION", "CLIENT_PLATFORM", "CLIENT_UNIQUE_ID",
                           "CLIENT_CREATED", "CLIENT_LASTCONNECTED", "CLIENT_CONNECTED_SINCE", "CLIENT_TOTALCONNECTIONS",
                           "CLIENT_DESCRIPTION", "CLIENT_AWAY_MESSAGE", "CLIENT_CHANNEL_GROUP_NAME",
                           "CLIENT_SERVER_GROUP_NAME", "CLIENT_DATABASE_ID", "CLIENT_COUNTRY_TOOLTIP",
                           "CLIENT_COUNTRY_IMAGE", "CLIENT_VOLUME_MODIFIER", "CLIENT_TALK_REQUEST_MSG",
                           "PLUGIN_INFO_DATA", "CLIENT_ICON"};
    // Indexes 4, 9, 14 and 19 get an empty value, so 4 of the 20 placeholders have nothing to
    // show.
    for (int i = 0; i < keys.size(); ++i)
        p.values.insert(keys.at(i), i % 5 == 4 ? QString() : QStringLiteral("value&nbsp;of&nbsp;%1").arg(i));
    p.lines << "<!--" << "%%IMAGES_MAX_WIDTH%%200" << "-->" << "<table cellspacing=\"0\">";
    for (int i = 0; i < keys.size(); ++i) {
        const QString marker = i % 3 == 0 ? QStringLiteral("?") : QString();
        // arg(i) fills %1, then the two-argument arg puts in marker and key together: row 3 holds
        // %%?CLIENT_PLATFORM%%, row 4 %%CLIENT_UNIQUE_ID%%. The outer blanks give trimming
        // something to remove.
        p.lines << QStringLiteral("  <tr><td><b>Label %1:</b></td><td>%%%2%3%%</td></tr>  ").arg(i).arg(marker, keys.at(i));
    }
    p.lines << "</table>";
    return p;
}

QString bareFill(const Page& p) {
    QString out;
    for (QString line : p.lines) {
        line = line.trimmed();
        // Two spellings for 20 keys on 25 lines make 1,000 replace calls a page. An empty value
        // leaves its row standing with an empty cell, and IMAGES_MAX_WIDTH, which has no value
        // here, stays in the text.
        for (auto it = p.values.cbegin(); it != p.values.cend(); ++it) {
            line.replace(QStringLiteral("%%") + it.key() + QStringLiteral("%%"), it.value());
            line.replace(QStringLiteral("%%?") + it.key() + QStringLiteral("%%"), it.value());
        }
        out += line;
    }
    return out;
}

QString templateFill(const Page& p) {
    InfoTemplate::Values values = p.values;
    return InfoTemplate::expandLines(p.lines, values, true);
}

void BM_TemplateReader(benchmark::State& state) {
    const Page p = clientPage();
    for (auto _ : state) benchmark::DoNotOptimize(templateFill(p));
}
BENCHMARK(BM_TemplateReader);

void BM_BareReplace(benchmark::State& state) {
    const Page p = clientPage();
    for (auto _ : state) benchmark::DoNotOptimize(bareFill(p));
}
BENCHMARK(BM_BareReplace);

template <typename F>
double bestOfNs(F f) {
    // Keeps the lowest mean of 7 rounds of 500 calls, so a round slowed by other load does not
    // raise the result.
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 500; ++i) benchmark::DoNotOptimize(f());
        best = std::min(best, static_cast<double>(t.nsecsElapsed()) / 500.0);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Page p = clientPage();
    const double reader = bestOfNs([&] { return templateFill(p); });
    const double bare = bestOfNs([&] { return bareFill(p); });
    std::printf("ratio infoframe_client_template_vs_replace_fill %.3f\n", reader / bare);
    return 0;
}
