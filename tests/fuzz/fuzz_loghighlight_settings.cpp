// The stored "Highlight" and "FilterExclude" values of the log windows on
// arbitrary bytes: no crash, no hang; what is read survives a write and a
// second read unchanged.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "toolwindows/logtypesetter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QList<LogHighlightRule> rules = LogTypeSetter::readHighlightRules(text);
    const QList<LogHighlightRule> again = LogTypeSetter::readHighlightRules(LogTypeSetter::highlightSetting(rules));
    // A keyword holding a line feed cannot be stored (the dialog's editor
    // has one line); others come back whole, colours included.
    bool storable = true;
    for (const LogHighlightRule& r : rules) storable = storable && !r.keyword.contains(QLatin1Char('\n'));
    if (storable) {
        if (again.size() != rules.size()) std::abort();
        for (qsizetype i = 0; i < rules.size(); ++i) {
            if (again.at(i).keyword != rules.at(i).keyword) std::abort();
            if (again.at(i).foreground.rgba() != rules.at(i).foreground.rgba()) std::abort();
            if (again.at(i).background.rgba() != rules.at(i).background.rgba()) std::abort();
        }
    }

    const QStringList terms = LogTypeSetter::readExcludeTerms(text);
    bool plain = true;
    for (const QString& t : terms) plain = plain && !t.contains(QLatin1Char('\n'));
    if (plain && LogTypeSetter::readExcludeTerms(LogTypeSetter::excludeSetting(terms)) != terms) std::abort();
    return 0;
}
