// "transfers.dat" with 100,000 entries in one server's list, printed as
// "ratio <name> <value>" (time / baseline):
// - the table written to the file (temporary file renamed into place) and
//   read back into a table, against
// - the same fields streamed bare through a QDataStream into a plain file
//   and read back into a list.
#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "files/unfinishedtransfer.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kRounds = 3;

// Every field follows from the index, so each run writes the same data. Entry 250 gets channel 1
// (1 + 250 % 50), album 2, track 250 and upload false, since 250 % 3 is 1.
QList<UnfinishedTransfer> makeEntries() {
    QList<UnfinishedTransfer> entries;
    entries.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        UnfinishedTransfer e;
        e.channelID = uint64(1 + i % 50);
        e.source = QStringLiteral("/music/album %1/track %2.flac").arg(i / 100).arg(i);
        e.targetFolder = QStringLiteral("/home/user/Downloads/album %1/").arg(i / 100);
        e.upload = (i % 3) == 0;
        e.state = 1;
        entries.append(e);
    }
    return entries;
}

// Returns seconds, or -1 when writing, reading or the entry count under the key fails. The table
// is filled before the timer starts, so only the file work and the count are timed.
double tableRound(const QString& path, const QList<UnfinishedTransfer>& entries) {
    UnfinishedTransferTable table;
    table.add(QStringLiteral("c2VydmVyLWtleQ=="), entries);
    QElapsedTimer t;
    t.start();
    if (!table.writeFile(path)) return -1;
    UnfinishedTransferTable back;
    if (!back.readFile(path) || back.countEntries(QStringLiteral("c2VydmVyLWtleQ==")) != kEntries) return -1;
    return t.nsecsElapsed() / 1e9;
}

double bareRound(const QString& path, const QList<UnfinishedTransfer>& entries) {
    QElapsedTimer t;
    t.start();
    {
        // The inner scope closes the file, which flushes its buffered bytes before the path is
        // opened again for reading.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
        QDataStream out(&f);
        // The reader below must set the same version, as it decides how the stream encodes its
        // types.
        out.setVersion(QDataStream::Qt_4_8);
        out << qint32(1) << qint32(entries.size()) << QStringLiteral("c2VydmVyLWtleQ==");
        // The stream holds no field names, so the read loop has to take the fields in exactly this
        // order and with these widths.
        for (const auto& e : entries) out << qint64(e.channelID) << e.source << e.upload << e.state << e.targetFolder;
    }
    QList<UnfinishedTransfer> back;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return -1;
        QDataStream in(&f);
        in.setVersion(QDataStream::Qt_4_8);
        qint32 lists = 0, count = 0;
        QString key;
        in >> lists >> count >> key;
        // A failed read changes the stream's status and ends the loop early, instead of appending
        // blank entries up to the count.
        for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            UnfinishedTransfer e;
            qint64 channel = 0;
            in >> channel >> e.source >> e.upload >> e.state >> e.targetFolder;
            e.channelID = uint64(channel);
            back.append(e);
        }
    }
    return back.size() == kEntries ? t.nsecsElapsed() / 1e9 : -1;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QList<UnfinishedTransfer> entries = makeEntries();
    double table = 0;
    double bare = 0;
    for (int r = 0; r < kRounds; ++r) {
        const double a = tableRound(dir.filePath(QStringLiteral("transfers.dat")), entries);
        const double b = bareRound(dir.filePath(QStringLiteral("bare.dat")), entries);
        // One failed round ends the run with exit code 1 and no ratio, so a -1 never enters the
        // sums.
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "the file was not written and read back whole\n");
            return 1;
        }
        table += a;
        bare += b;
    }
    std::printf("table %.3f s, bare %.3f s for %d rounds of %d entries\n", table, bare, kRounds, kEntries);
    // The ratio is taken from the summed times: 0.6 s against 0.3 s over all rounds prints 2.00.
    if (bare > 0) std::printf("ratio transfers_dat_100000_entries_write_read_vs_bare_datastream %.2f\n", table / bare);
    return 0;
}
