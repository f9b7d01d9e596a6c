/*
 * Parses the built-in list into one process-wide hash from code to display name; until
 * loadCountryList() has run, every lookup gives the translated fallback.
 */
#include "countries.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

#include "textformat.h"

namespace {

QHash<QString, QString>& countryTable() {
    static QHash<QString, QString> table;
    return table;
}

}  // namespace

void loadCountryList() {
    QHash<QString, QString>& table = countryTable();
    const QStringList lines = QString::fromUtf8(builtInCountryList()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char(';'));
        // Skips the empty piece after a final line break, and also any line whose name itself
        // holds a semicolon.
        if (fields.size() != 2) continue;
        const QString code = fields.at(1).toLower();
        table.insert(code, capitalizeName(fields.at(0)));
        if (code == QLatin1String("gb")) table.insert(QStringLiteral("uk"), table.value(code));
    }
}

QString countryToolTip(const QString& code) {
    const auto it = countryTable().constFind(code);
    if (it != countryTable().constEnd()) return it.value();
    return QCoreApplication::translate("Countries", "Country");
}

// The alias "uk" counts as an entry of its own beside "gb".
int countryTableSize() { return static_cast<int>(countryTable().size()); }
