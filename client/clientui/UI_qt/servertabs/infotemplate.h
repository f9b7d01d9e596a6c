#pragma once
// The template language of the info pages: a style may lay out the server,
// channel and client page itself with "serverinfo.tpl", "channelinfo.tpl"
// and "clientinfo.tpl". A template is HTML with %%KEY%% placeholders, "#"
// lines and <!-- --> comment blocks; in the channel and client templates a
// comment line beginning with a placeholder defines that key.
//
// Values come from the server and from other users, so an inserted value is
// never scanned again: only the template's own text holds placeholders. A
// value that itself reads "%%CLIENT_NAME%%" is shown as that text.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

class InfoTemplate {
public:
    using Values = QHash<QString, QString>;

    // What a page may change in the handling of one content line.
    struct LineRules {
        // Called for each placeholder with its text between the marks (a
        // leading "?" still there) before anything else; may change values.
        // A known placeholder met again on the same line is not handled
        // again: it takes the text of its first place.
        std::function<void(const QString& rawKey, Values& values)> beforePlaceholder;
        // The key looked up for a placeholder once its "?" is gone; the
        // identity when unset.
        std::function<QString(const QString& key)> lookupKey;
        // The text standing for a known key; the value when unset. The
        // table is passed as it stands then (definitions included).
        std::function<QString(const QString& key, const QString& value, const Values& values)> insert;
    };

    // Reads a template line by line (UTF-8). `definitions` is false for the
    // server template, whose comment lines define nothing. `afterLine`, when
    // set, is called after each content line with the line as read and may
    // append more lines to the output (the client page repeats its group
    // lines so).
    static QString expand(QIODevice& file, Values& values, bool definitions,
                          const LineRules& rules = {},
                          const std::function<void(const QString& line, Values& values, QString& out)>& afterLine = {});
    static QString expandLines(const QStringList& lines, Values& values, bool definitions,
                               const LineRules& rules = {},
                               const std::function<void(const QString& line, Values& values, QString& out)>&
                                   afterLine = {});

    // One content line: its placeholders replaced, or empty with *hidden
    // set when a "?" key hid it.
    static QString expandLine(const QString& line, Values& values, const LineRules& rules, bool* hidden);

    // The keys of the placeholders of a line, left to right, as written.
    static QStringList placeholderKeys(const QString& line);
    // The line with every placeholder taken out.
    static QString withoutPlaceholders(const QString& line);
};
