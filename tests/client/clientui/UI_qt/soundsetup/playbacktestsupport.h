#pragma once
// Shared pieces of the playback tests: a settings file of the process's own,
// the real library loading the sound backends built beside the tests (the
// file backend lists one playback device, "File playback", whose id is
// `kFilePlaybackId`), and the log lines the interface writes.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_sound.h>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"

namespace playbacktest {

inline const char* kFilePlaybackId = "play;pace=fast";

struct LogLine {
    int level;
    QString text;
    QString channel;
};

class Log {
public:
    Log() {
        uilog::setObserverForTesting(
            [this](int level, const QString& text, const QString& channel) { lines.append({level, text, channel}); });
    }
    ~Log() { uilog::setObserverForTesting({}); }
    int count(const QString& prefix, int level, const QString& channel = QStringLiteral("PlaySoundSet")) const {
        int n = 0;
        for (const LogLine& l : lines) n += l.text.startsWith(prefix) && l.level == level && l.channel == channel;
        return n;
    }
    QList<LogLine> lines;
};

// Call from initTestCase, before anything reads the settings. The library
// loads only the named backends ("file", "pulse"), copied from the build
// into a program folder of the test's own (`program`), so the automatic mode
// is the same on every machine.
inline void startLibrary(QTemporaryDir& config, QTemporaryDir& program, const QStringList& backends = {"file"},
                         const EventCallbackTable& events = EventCallbackTable{}, int logTypes = LogType_NONE) {
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(config.path() + QLatin1Char('/')));
    qputenv("VMX_SOUND_FILE_PLAYBACK", kFilePlaybackId);
    const QString built = QString::fromLocal8Bit(qgetenv("VMX_BINARY_DIR")) + QStringLiteral("/bin/soundbackends/");
    QVERIFY(QDir(program.path()).mkpath(QStringLiteral("soundbackends")));
    for (const QString& name : backends) {
        const QString file = name + QStringLiteral("_linux_amd64.so");
        QVERIFY2(QFile::copy(built + file, program.filePath(QStringLiteral("soundbackends/") + file)), qPrintable(file));
    }
    const QByteArray resources = QFile::encodeName(program.path() + QLatin1Char('/'));
    QCOMPARE(vmxclient_initClientLib(&events, nullptr, logTypes, nullptr, resources.constData()), 0u);
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
}

inline void clearProfiles() {
    SettingsDatabase* db = SettingsDatabase::instance();
    for (const QString& key : db->getKeys(QStringLiteral("Profiles"))) db->remove(QStringLiteral("Profiles"), key);
}

// The stored record as a set of lines (the record is written in hash order).
inline QSet<QString> storedLines(const QString& name) {
    const QString text =
        SettingsDatabase::instance()->getValue(QStringLiteral("Profiles"), QStringLiteral("Playback/") + name).toString();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return QSet<QString>(lines.cbegin(), lines.cend());
}

}  // namespace playbacktest
