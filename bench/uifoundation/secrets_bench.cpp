// Saving and loading the secrets file with 100 identities, unencrypted and
// under a master password, each against the same settings written and read
// by a plain QSettings INI file (the least any settings file costs).

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <functional>

#include "foundation/passwordconfigfile.h"
#include "foundation/singleton.h"

namespace {

using Clock = std::chrono::steady_clock;
// main takes the same two timings three times: on an INI file, on the secrets file as first
// filled, and on that same file once a key is set. fill writes the identities, saveCost changes
// one value and syncs, loadCost opens a new QSettings on the path, and both time their rounds
// through bestOf. The secrets steps depend on their order, because one QSettings object and one
// path serve the plain and then the encrypted timings.
constexpr int kIdentities = 100;
constexpr int kRounds = 40;

double bestOf(int rounds, const std::function<void(int)>& f) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        f(i);
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        // The fastest round is kept instead of the mean, so rounds slowed by other activity on the
        // machine drop out.
        if (s < best) best = s;
    }
    return best;
}

QString identity(int i) {
    // About the size of an exported identity.
    return QStringLiteral("%1V").arg(i) + QString(220, QLatin1Char('A' + i % 26));
}

void fill(QSettings& s) {
    for (int i = 0; i < kIdentities; ++i) {
        // Groups count from 1 while i counts from 0, so Identities/50 holds identity(49): "49V"
        // followed by 220 times X, since 49 % 26 is 23. loadCost checks exactly that value.
        const QString group = QStringLiteral("Identities/%1/").arg(i + 1);
        s.setValue(group + QStringLiteral("id"), identity(i));
        s.setValue(group + QStringLiteral("nickname"), QStringLiteral("User %1").arg(i));
        s.setValue(group + QStringLiteral("name"), QStringLiteral("Identity %1").arg(i));
    }
    s.sync();
}

// One changed identity, then the whole file written again.
double saveCost(QSettings& s) {
    return bestOf(kRounds, [&s](int round) {
        s.setValue(QStringLiteral("Identities/1/nickname"), QStringLiteral("Changed %1").arg(round));
        s.sync();
    });
}

// A fresh reader of the file; a new time stamp makes Qt read it again.
double loadCost(const QString& path, QSettings::Format format) {
    volatile qsizetype sink = 0;
    return bestOf(kRounds, [&](int round) {
        {
            QFile f(path);
            f.open(QIODevice::ReadWrite);
            // Rounds 0 to 39 stamp the file 1000 down to 961 seconds in the past, so successive
            // stamps differ by about a second or more, even where file times are coarse. The block
            // closes f before QSettings opens the path. Its cost is part of the timed span for
            // each format.
            f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-1000 + round), QFileDevice::FileModificationTime);
        }
        QSettings s(path, format);
        const QString id = s.value(QStringLiteral("Identities/50/id")).toString();
        if (id != identity(49)) std::fprintf(stderr, "load read a wrong value\n");
        sink = sink + id.size();
    });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;

    const QString iniPath = dir.filePath(QStringLiteral("plain.ini"));
    QSettings ini(iniPath, QSettings::IniFormat);
    fill(ini);
    const double iniSave = saveCost(ini);
    const double iniLoad = loadCost(iniPath, QSettings::IniFormat);

    const QString secretsPath = dir.filePath(QStringLiteral("secrets.conf"));
    PasswordConfigFile::setFilePathForTesting(secretsPath);
    QSettings* secrets = PasswordConfigFile::settings();
    fill(*secrets);
    const QSettings::Format format = PasswordConfigFile::instance()->format();
    const double plainSave = saveCost(*secrets);
    const double plainLoad = loadCost(secretsPath, format);

    // The plain timings must be complete before this call, as the same file is saved and loaded
    // under the key afterwards.
    PasswordConfigFile::forceWriteKey(QStringLiteral("master password"));
    const double encryptedSave = saveCost(*secrets);
    const double encryptedLoad = loadCost(secretsPath, format);

    std::printf("100 identities, best of %d: INI save %.3f ms, load %.3f ms\n", kRounds, iniSave * 1e3, iniLoad * 1e3);
    std::printf("secrets file plain: save %.3f ms, load %.3f ms; encrypted: save %.3f ms, load %.3f ms\n",
                plainSave * 1e3, plainLoad * 1e3, encryptedSave * 1e3, encryptedLoad * 1e3);
    std::printf("ratio secrets_save_plain_vs_ini %.3f\n", plainSave / iniSave);
    std::printf("ratio secrets_load_plain_vs_ini %.3f\n", plainLoad / iniLoad);
    std::printf("ratio secrets_save_encrypted_vs_ini %.3f\n", encryptedSave / iniSave);
    std::printf("ratio secrets_load_encrypted_vs_ini %.3f\n", encryptedLoad / iniLoad);
    SingletonBase::destroyAll();
    return 0;
}
