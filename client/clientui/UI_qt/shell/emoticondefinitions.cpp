#include "emoticondefinitions.h"

#include <QFile>
#include <QSettings>

namespace {

// A key or section name as the INI reader decodes it: "%XX" and "%UXXXX"
// escapes, and a backslash for the group separator.
QString unescapedKey(const QString& raw) {
    QString out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('\\')) {
            out += QLatin1Char('/');
            continue;
        }
        if (c == QLatin1Char('%')) {
            const bool wide = i + 1 < raw.size() && raw.at(i + 1) == QLatin1Char('U');
            const qsizetype digits = wide ? 4 : 2;
            const qsizetype from = i + (wide ? 2 : 1);
            bool ok = false;
            const uint code = raw.mid(from, digits).toUInt(&ok, 16);
            if (ok && from + digits <= raw.size()) {
                out += QChar(char16_t(code));
                i = from + digits - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Every key of the file in the order of its first line, as the settings
// reader names it ("Section/key" outside the general section).
QStringList keysInFileOrder(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList keys;
    QString section;
    for (const QByteArray& rawLine : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype end = line.indexOf(QLatin1Char(']'));
            section = unescapedKey(line.mid(1, end < 0 ? -1 : end - 1).trimmed());
            if (section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) section.clear();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) continue;
        const QString key = unescapedKey(line.left(equals).trimmed());
        const QString full = section.isEmpty() ? key : section + QLatin1Char('/') + key;
        if (!keys.contains(full)) keys.append(full);
    }
    return keys;
}

}  // namespace

EmoticonDefinitions EmoticonDefinitions::read(const QString& path) {
    EmoticonDefinitions out;
    // Values (quoting, escapes) exactly as the settings reader reads them;
    // only the order of the keys comes from the file's lines.
    const QSettings settings(path, QSettings::IniFormat);
    QStringList known = settings.allKeys();
    known.removeAll(QString());
    QStringList ordered;
    for (const QString& key : keysInFileOrder(path))
        if (known.contains(key)) ordered.append(key);
    for (const QString& key : known)
        if (!ordered.contains(key)) ordered.append(key);
    for (const QString& key : ordered) {
        out.imageFiles.append(key);
        out.codes.append(settings.value(key).toString());
    }
    return out;
}
