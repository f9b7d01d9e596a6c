#pragma once
// Rewrites what the program's own rich-text views put on the clipboard as
// plain text: paragraphs and list ends end a line, table rows become lines
// of run-together cells, emoticon images become their codes, style
// attributes, "mailto:" prefixes and no-break spaces are cleaned away.
// Content other programs put there is left alone.

#include <QClipboard>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

class CopyAndPaste : public QObject {
    Q_OBJECT

public:
    // Code -> image file name, in the table's order.
    using EmoticonTable = QList<QPair<QString, QString>>;

    CopyAndPaste();

    static void setEmoticons(const EmoticonTable& emoticons);
    // The plain text of copied HTML; ok turns false when the HTML cannot be
    // read to its end (the text then holds what was read).
    static QString htmlToPlainText(const QString& html, bool& ok);
    // The code of the emoticon shown by an image file, empty if none.
    static QString emoticonCode(const QString& fileName);

public slots:
    void onChanged(QClipboard::Mode mode);
};
