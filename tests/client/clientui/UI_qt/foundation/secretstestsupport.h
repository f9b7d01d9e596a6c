#pragma once
// Small helpers shared by the secrets and encryption tests: running the
// openssl program (the independent second implementation the known answers
// come from) and catching the interface's log lines.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "foundation/uilog.h"

namespace secretstest {

// Runs "openssl <args>" with the given standard input; sets *ok.
inline QByteArray openssl(const QStringList& args, const QByteArray& input = QByteArray(), bool* ok = nullptr) {
    QProcess p;
    p.start(QStringLiteral("openssl"), args);
    bool fine = p.waitForStarted(60000);
    if (fine) {
        p.write(input);
        p.closeWriteChannel();
        fine = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    if (ok) *ok = fine;
    return p.readAllStandardOutput();
}

struct LogLine {
    int level;
    QString text;
    QString channel;
};

// Collects every line the interface writes while it lives.
class LogCatcher {
public:
    LogCatcher() {
        uilog::setObserverForTesting([this](int level, const QString& text, const QString& channel) {
            lines.append({level, text, channel});
        });
    }
    ~LogCatcher() { uilog::setObserverForTesting({}); }
    LogCatcher(const LogCatcher&) = delete;
    LogCatcher& operator=(const LogCatcher&) = delete;

    bool contains(const QString& part) const {
        for (const LogLine& l : lines)
            if (l.text.contains(part)) return true;
        return false;
    }
    QString all() const {
        QStringList texts;
        for (const LogLine& l : lines) texts << l.text;
        return texts.join(QLatin1Char('\n'));
    }

    QList<LogLine> lines;
};

}  // namespace secretstest
