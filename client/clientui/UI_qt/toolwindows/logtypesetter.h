#pragma once
// Which log a highlight or exclude-filter dialog serves, and the two stored
// value formats both log windows read: "Highlight" (three key=value lines
// per rule) and "FilterExclude" (one "Exclude=" line per term).
//
// The readers and writers are plain functions over the stored text and use
// nothing but QtCore and QColor, so the fuzz build (which has no interface
// targets) compiles this one source on its own.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct LogHighlightRule {
    QString keyword;
    QColor foreground;
    QColor background;
};

class LogTypeSetter {
public:
    enum LogType { ServerLog = 0, ClientLog = 1 };

    explicit LogTypeSetter(int logType) : m_logType(logType) {}
    int logType() const { return m_logType; }

    // "ServerLogView" for 0, "ClientLogView" for any other value.
    static QString settingsGroup(int logType);

    // The rules of a stored "Highlight" value in stored order (a repeated
    // keyword is kept; the windows let the later one win). An invalid value
    // gives none. A missing colour counts as black (foreground) or white
    // (background); one that does not parse as an unsigned 32-bit ARGB
    // number gives colour 0, fully transparent black.
    static QList<LogHighlightRule> readHighlightRules(const QVariant& value);
    // The stored form of the rules, lines joined by '\n'; empty for none.
    static QString highlightSetting(const QList<LogHighlightRule>& rules);

    // The terms of a stored "FilterExclude" value: per non-empty line the
    // part after its first "=" (a line without "=" is the term itself);
    // an empty term ("Exclude=") is kept, as the user made it.
    static QStringList readExcludeTerms(const QVariant& value);
    static QString excludeSetting(const QStringList& terms);

private:
    int m_logType;
};
