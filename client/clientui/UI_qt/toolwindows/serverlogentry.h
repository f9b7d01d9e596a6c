#pragma once
// One parsed line of a virtual server's log, and the rules that turn the
// server's text lines into entries. Plain functions over QtCore only, so the
// fuzz build compiles this source on its own.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

struct ServerLogEntry {
    // LogLevel 0 CRITICAL .. 5 DEVELOP; a separator line has -1.
    static constexpr int kSeparator = -1;

    QDateTime time;   // UTC; invalid when the time field did not parse
    QString channel;  // the server component that logged the line
    QString message;
    int level = 4;

    // One received line. A continuation line (three blanks, no "|") is
    // appended to `pending` and gives no entry; any other line gives an
    // entry to which the pending lines are appended (and `pending` is
    // emptied). Never fails: a line of another form becomes an entry as far
    // as its fields reach.
    static std::optional<ServerLogEntry> fromLine(const QString& line, QStringList& pending);

    // "CRITICAL" 0, "ERROR" 1, "WARNING" 2, "DEBUG" 3, "INFO" 4, anything
    // else 5; the word is trimmed and upper-cased first.
    static int levelOfWord(const QString& word);
    // 0 "Critical" .. 5 "Devel"; empty for any other value.
    static QString levelName(int level);
    // The time field without its last three characters, as
    // "yyyy-MM-dd hh:mm:ss.zzz" in UTC (a six-digit fraction is cut to
    // milliseconds); invalid when it does not read.
    static QDateTime parseTime(const QString& field);
    // Each "&#<decimal>;" becomes the character of the number's low 16 bits;
    // a code 0 or a lone surrogate becomes U+FFFD. A reference without ";"
    // or whose digits are no number (too long) stays as it is.
    static QString decodeCharacterReferences(const QString& text);
};
