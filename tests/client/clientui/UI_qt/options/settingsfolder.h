#pragma once
// A configuration folder of its own with a fresh settings database for
// each case, and the log lines written meanwhile.

#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingstestsupport.h"
#include "foundation/uilog.h"

class OptionsTestFolder {
public:
    OptionsTestFolder() : m_dir(std::make_unique<QTemporaryDir>()) {
        SettingsDatabase::destroy();
        useConfigFolder(m_dir->path());
        SettingsDatabase::instance();
    }
    ~OptionsTestFolder() { SettingsDatabase::destroy(); }

    QString path() const { return m_dir->path() + QLatin1Char('/'); }
    QString databaseFile() const { return path() + QStringLiteral("settings.db"); }
    SettingsDatabase* db() const { return SettingsDatabase::instance(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Every log line while it lives: (level, text).
class LogRecorder {
public:
    LogRecorder() {
        uilog::setObserverForTesting([this](int level, const QString& text, const QString&) {
            lines.append(qMakePair(level, text));
        });
    }
    ~LogRecorder() { uilog::setObserverForTesting({}); }
    int count(const QString& text) const {
        int n = 0;
        for (const auto& l : lines)
            if (l.second == text || uilog::isAssertionLineOf(l.second, text)) ++n;
        return n;
    }
    QList<QPair<int, QString>> lines;
};
