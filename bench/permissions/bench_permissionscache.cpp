// Reading a 5,000-entry permission cache file: the checked reader (every
// field bounded, the tables each other's inverse) against a bare
// QDataStream read of the same bytes into the same hashes.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QDataStream>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdio>

#include "../benchratio.h"
#include "permissions/permissionscachefile.h"

namespace {

// Shared by the writer, which makes this many names and IDs, and by the bare reader, which checks
// its name count against it.
constexpr int kEntries = 5000;

QByteArray makeFile()
{
    PermissionsCacheContents c;
    c.key = QStringLiteral("1500000000");
    for (int i = 1; i <= kEntries; ++i) {
        const QString name = QStringLiteral("i_permission_name_number_%1").arg(i);
        c.names.insert(quint32(i), name);
        c.ids.insert(name, quint32(i));
    }
    // Integer division spreads the 26 group ends over the IDs: i = 1 gives 192, i = 2 gives 384
    // and i = 26 gives 5000, so the last group closes at the last ID.
    for (int i = 1; i <= 26; ++i) c.groupEndIDs.append(quint32(i * kEntries / 26));
    c.host = QStringLiteral("voice.example");
    c.port = 9987;
    return permissionscachefile::encode(c, true);
}

const QByteArray& file()
{
    // Encoded at the first call and kept for the rest of the run, so both benchmarks read the same
    // bytes.
    static const QByteArray bytes = makeFile();
    return bytes;
}

void BM_CheckedReader(benchmark::State& state)
{
    for (auto _ : state) {
        PermissionsCacheContents c;
        QString error;
        if (!permissionscachefile::decode(file(), true, &c, &error)) {
            state.SkipWithError("file rejected");
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            break;
        }
        benchmark::DoNotOptimize(c.names.size());
    }
}

void BM_BareDataStream(benchmark::State& state)
{
    for (auto _ : state) {
        QDataStream in(file());
        // The stream version decides how strings are laid out, so it is set before the first field
        // is read.
        in.setVersion(QDataStream::Qt_4_8);
        QString key;
        in >> key;
        // The reads follow the order of the file: key, counted ID and name pairs, counted name and
        // ID pairs, counted group ends, host and port. One n serves for each count in turn.
        QHash<quint32, QString> names;
        QHash<QString, quint32> ids;
        quint32 n = 0;
        in >> n;
        for (quint32 i = 0; i < n; ++i) {
            quint32 id;
            QString name;
            in >> id >> name;
            names.insert(id, name);
        }
        in >> n;
        for (quint32 i = 0; i < n; ++i) {
            quint32 id;
            QString name;
            in >> name >> id;
            ids.insert(name, id);
        }
        QList<quint32> ends;
        in >> n;
        for (quint32 i = 0; i < n; ++i) {
            quint32 id;
            in >> id;
            ends.append(id);
        }
        QString host;
        quint16 port;
        in >> host >> port;
        // A QDataStream keeps its first error through later reads, so one check at the end covers
        // the whole sequence.
        if (in.status() != QDataStream::Ok || names.size() != kEntries) {
            state.SkipWithError("bare read failed");
            break;
        }
        benchmark::DoNotOptimize(names.size());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("permissions_cache_read_5000", BM_CheckedReader)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("bare_qdatastream_read_5000", BM_BareDataStream)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    SecondsRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times["bare_qdatastream_read_5000"];
    if (base > 0)
        std::printf("ratio permissions_cache_read_5000_vs_bare_qdatastream %.2f\n",
                    reporter.times["permissions_cache_read_5000"] / base);
    return 0;
}
