/*
 * Turns rich text that this program copies into plain text on the clipboard. Each clipboard change
 * reaches onChanged, which hands the HTML to htmlToPlainText; that cleans it with prepare, walks
 * it as XML with a stack of open elements and collects the text in Lines. The result is written
 * back only if the HTML could be read to its end. Image names are turned into codes through the
 * emoticon table shared with the chat tabs.
 */
#include "copyandpaste.h"

#include <QApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>

#include <vmxclient/vmxclient_types.h>

#include "foundation/uilog.h"

namespace {

// The HTML the toolkit copies, made readable for the XML reader: style
// attributes go (each up to its own closing quotation mark), the fragment
// markers go, and an empty paragraph becomes a line break.
QString prepare(const QString& html) {
    // Inverted greediness lets ".*" end at the nearest quotation mark. Otherwise a match would run
    // to the last one on the line and take the text between two styled elements with it.
    static const QRegularExpression style(QStringLiteral("style=\".*\""),
                                          QRegularExpression::InvertedGreedinessOption);
    QString text = html;
    text.remove(style);
    text.remove(QStringLiteral("<!--StartFragment-->"));
    text.remove(QStringLiteral("<!--EndFragment-->"));
    // The space in "<p >" is what removing the style attribute leaves behind, so this replacement
    // must follow that removal.
    text.replace(QStringLiteral("<p ><br /></p>"), QStringLiteral("<br />"));
    return text;
}

// index is the line the next piece belongs to. While it is below the list's size, pieces are
// joined to the last line; once a paragraph end has raised it, the next piece starts a new line.
class Lines {
public:
    void add(const QString& piece) {
        if (index < lines.size())
            lines.last() += piece;
        else
            lines.append(piece);
    }
    QStringList lines;
    qsizetype index = 0;
};

}  // namespace

CopyAndPaste::CopyAndPaste() {
    connect(QApplication::clipboard(), &QClipboard::changed, this, &CopyAndPaste::onChanged);
}

void CopyAndPaste::setEmoticons(const chattextpatterns::EmoticonTable& table) { chattextpatterns::setEmoticons(table); }

QString CopyAndPaste::emoticonCode(const QString& fileName) {
    return chattextpatterns::emoticonCodeForImage(chattextpatterns::emoticons(), fileName);
}

// ok is only ever set to false here, so the caller must start it as true.
QString CopyAndPaste::htmlToPlainText(const QString& html, bool& ok) {
    QXmlStreamReader reader(prepare(html));
    QStringList stack;
    Lines out;
    int cells = 0;
    const QString body = QStringLiteral("body");
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = reader.name().toString();
            stack.append(name);
            if (!stack.contains(body)) continue;
            if (name == QLatin1String("td")) {
                ++cells;
            } else if (name == QLatin1String("img")) {
                const QString src = reader.attributes().value(QStringLiteral("src")).toString();
                if (!src.isEmpty()) {
                    // Takes either kind of slash: "a/b\c.png" gives "c.png". With no slash both
                    // searches return -1 and the whole name is used.
                    const qsizetype slash = qMax(src.lastIndexOf(QLatin1Char('/')), src.lastIndexOf(QLatin1Char('\\')));
                    out.add(emoticonCode(src.mid(slash + 1)));
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Ends before the body do not pop, so names from the head stay at the bottom of the
            // stack. That does not matter, as only the top entry and the presence of "body" are
            // read.
            if (!stack.contains(body)) continue;
            const QString name = stack.takeLast();
            if (name == QLatin1String("tr")) {
                cells = 0;
            } else if (name == QLatin1String("td")) {
                if (cells > 1) {
                    // Undoes the line end of the cell's paragraph. Cells "a" and "b" have left two
                    // lines and index 2; index becomes 1, the lines join to "ab", and the next row
                    // starts a new line.
                    --out.index;
                    // Joining needs two lines. Cells whose text is not
                    // wrapped in a paragraph leave one line after the
                    // second cell, and joining "the last two" of one line
                    // would read before the start of the list.
                    if (out.index < out.lines.size() && out.lines.size() >= 2) {
                        const QString last = out.lines.takeLast();
                        out.lines.last() += last;
                    } else {
                        out.lines.append(QStringLiteral("\n"));
                    }
                }
            } else if (name == QLatin1String("p") || name == QLatin1String("ul") || name == QLatin1String("ol")) {
                ++out.index;
            } else if (name == QLatin1String("br")) {
                out.add(QStringLiteral("\n"));
            }
        } else if (token == QXmlStreamReader::Characters) {
            if (!stack.contains(body)) continue;
            const QString text = reader.text().toString();
            // A lone line feed is layout between tags, not copied text.
            if (!text.isEmpty() && text != QLatin1String("\n")) out.add(text);
        }
    }
    if (reader.hasError()) {
        ok = false;
        uilog::write(LogLevel_WARNING, QStringLiteral("HTML parsing error: ") + reader.errorString(),
                     QStringLiteral("Copy&Paste"));
    }
    QString text = out.lines.join(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    text.remove(QStringLiteral("mailto:"));
    return text;
}

void CopyAndPaste::onChanged(QClipboard::Mode mode) {
    if (mode != QClipboard::Clipboard) return;
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard->ownsClipboard()) return;
    // Writing the plain text changes the clipboard again and would call this slot once more, so
    // signals are held back and the former state is restored afterwards.
    const bool wasBlocked = clipboard->blockSignals(true);
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    if (data != nullptr && data->hasHtml()) {
        bool ok = true;
        const QString text = htmlToPlainText(data->html(), ok);
        // After a parsing error the clipboard keeps its rich text.
        if (ok) {
            if (text.isEmpty())
                clipboard->clear(QClipboard::Clipboard);
            else
                clipboard->setText(text, QClipboard::Clipboard);
        }
    }
    clipboard->blockSignals(wasBlocked);
}
