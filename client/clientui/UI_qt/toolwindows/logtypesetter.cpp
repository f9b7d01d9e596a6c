#include "toolwindows/logtypesetter.h"

#include <QHash>

#include "foundation/settings/settingsdatabasehelper.h"

namespace {

// Splits at line feeds, drops empty lines and splits each line at its first
// "=" with the settings helpers' field reader, which reports a line
// without "=" (only this program writes these values).
QList<QPair<QString, QString>> fieldsOf(const QVariant& value)
{
    QList<QPair<QString, QString>> fields;
    if (!value.isValid()) return fields;
    const QStringList lines = value.toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    fields.reserve(lines.size());
    for (const QString& line : lines) fields.append(readSettingField(line));
    return fields;
}

QColor colourOf(const QHash<QString, QString>& record, const QString& key, Qt::GlobalColor absent)
{
    const auto it = record.constFind(key);
    if (it == record.constEnd()) return QColor(absent);
    bool ok = false;
    const uint argb = it->toUInt(&ok);
    return QColor::fromRgba(ok ? argb : 0u);
}

}  // namespace

QString LogTypeSetter::settingsGroup(int logType)
{
    return logType == ServerLog ? QStringLiteral("ServerLogView") : QStringLiteral("ClientLogView");
}

QList<LogHighlightRule> LogTypeSetter::readHighlightRules(const QVariant& value)
{
    // A new record begins wherever a key repeats, so every "Keyword" line
    // opens a rule; lines with an empty key are skipped.
    QList<QHash<QString, QString>> records;
    QHash<QString, QString> current;
    for (const auto& [key, text] : fieldsOf(value)) {
        if (key.isEmpty()) continue;
        if (current.contains(key)) {
            records.append(current);
            current.clear();
        }
        current.insert(key, text);
    }
    // A value of nothing but empty or key-less lines holds no rule.
    if (!current.isEmpty()) records.append(current);

    QList<LogHighlightRule> rules;
    rules.reserve(records.size());
    for (const auto& record : records) {
        LogHighlightRule rule;
        rule.keyword = record.value(QStringLiteral("Keyword"));
        rule.foreground = colourOf(record, QStringLiteral("Foreground"), Qt::black);
        rule.background = colourOf(record, QStringLiteral("Background"), Qt::white);
        rules.append(rule);
    }
    return rules;
}

QString LogTypeSetter::highlightSetting(const QList<LogHighlightRule>& rules)
{
    QStringList lines;
    lines.reserve(rules.size() * 3);
    for (const LogHighlightRule& rule : rules) {
        lines << QStringLiteral("Keyword=") + rule.keyword
              << QStringLiteral("Foreground=") + QString::number(rule.foreground.rgba())
              << QStringLiteral("Background=") + QString::number(rule.background.rgba());
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList LogTypeSetter::readExcludeTerms(const QVariant& value)
{
    QStringList terms;
    // An emptied term is kept: the user made it, the dialog shows it again,
    // and it is contained in every message, so the log shows only separators
    // until it is removed.
    for (const auto& field : fieldsOf(value)) terms.append(field.second);
    return terms;
}

QString LogTypeSetter::excludeSetting(const QStringList& terms)
{
    QStringList lines;
    lines.reserve(terms.size());
    for (const QString& term : terms) lines << QStringLiteral("Exclude=") + term;
    return lines.join(QLatin1Char('\n'));
}
