#pragma once
// Rewrites what the program's own rich-text views put on the clipboard as
// plain text: paragraphs and list ends end a line, table rows become lines
// of run-together cells, emoticon images become their codes, style
// attributes, "mailto:" prefixes and no-break spaces are cleaned away.
// Content other programs put there is left alone.

#include <QClipboard>
#include <QObject>
#include <QString>

#include "chattextpatterns.h"

class CopyAndPaste : public QObject {
    Q_OBJECT

public:
    CopyAndPaste();

    // Installs the chat's one emoticon table (the chat tabs read the same).
    static void setEmoticons(const chattextpatterns::EmoticonTable& emoticons);
    // The plain text of copied HTML; ok turns false when the HTML cannot be
    // read to its end (the text then holds what was read).
    static QString htmlToPlainText(const QString& html, bool& ok);
    // The code of the emoticon shown by an image file, empty if none.
    static QString emoticonCode(const QString& fileName);

public slots:
    void onChanged(QClipboard::Mode mode);
};
