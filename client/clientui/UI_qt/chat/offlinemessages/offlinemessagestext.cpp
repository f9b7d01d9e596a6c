#include "chat/offlinemessages/offlinemessagestext.h"

#include <QBrush>
#include <QCoreApplication>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QXmlStreamReader>

#include "chat/chatlimits.h"
#include "foundation/bbcodetext.h"
#include "foundation/textformat.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/seams/svprompts.h"

namespace offlinemessagestext {

namespace {

// Blanks stay plain spaces in the pane, and the layout keeps runs of them
// (and leading ones). Turning every blank into a no-break space, the other
// way to keep them, leaves a line no place to break between words: a line
// longer than the pane then breaks inside its words, wherever the edge
// falls. A copy would also carry the no-break spaces along.
const char kKeepBlanksOpen[] = "<div style=\"white-space:pre-wrap\">";
const char kKeepBlanksClose[] = "</div>";

QString escapedLine(const QString& line) { return escapeHtml(closeDirectionOverrides(line), false); }

// One escaped line, converted, as the pane shows plain text.
QString plainLineHtml(const QString& line) { return bbcodeToHtml(escapedLine(line), false); }

QString keepingBlanks(const QString& html) {
    if (html.isEmpty()) return html;
    return QLatin1String(kKeepBlanksOpen) + html + QLatin1String(kKeepBlanksClose);
}

// A plain body that happens to be well-formed XML ("<b>bold</b>", a typed
// tag) has no "plainText" element and another document element: read as
// XML it would show nothing at all, so it counts as plain text.
bool isPlainLookingXml(const QString& body) {
    QXmlStreamReader reader(body);
    bool first = true;
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        if (first && reader.name() == QLatin1String("offlineMessage")) return false;
        first = false;
        if (reader.name() == QLatin1String("plainText")) return false;
    }
    return !reader.hasError() && !first;
}

// The pane shows at most as much text as a chat line: laying out a body
// of a megabyte blocks the window for minutes. The cut is made in the text
// before it is escaped, so no entity is split, and never between the two
// halves of a surrogate pair.
QString boundedText(const QString& text, qsizetype limit) {
    if (text.size() <= limit) return text;
    qsizetype cut = qMax<qsizetype>(limit, 0);
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut);
}

}  // namespace

Conversion displayHtml(const QString& wholeBody) {
    Conversion out;
    const QString body = boundedText(wholeBody, chatlimits::kMaxRenderedMessageChars);
    if (isPlainLookingXml(wholeBody)) {
        for (const QString& line : body.split(QLatin1Char('\n'))) out.html += plainLineHtml(line) + QStringLiteral("<br />");
        out.html = keepingBlanks(out.html);
        return out;
    }
    // The document is read whole (a cut one would not parse); its text
    // counts against the limit.
    QXmlStreamReader reader(wholeBody);
    qsizetype budget = chatlimits::kMaxRenderedMessageChars;
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        if (reader.name() != QLatin1String("plainText")) continue;
        // The element's text is server text like any plain body: escaped
        // before conversion, so markup in it shows as typed.
        const QString text = boundedText(reader.readElementText(), budget);
        budget -= text.size();
        if (text.trimmed().isEmpty()) continue;
        QString converted;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0) converted += QStringLiteral("<br />");
            converted += escapedLine(lines.at(i));
        }
        converted = bbcodeToHtml(converted, false);
        if (converted.trimmed().isEmpty()) continue;
        if (converted.startsWith(QLatin1String("&gt;"))) converted.prepend(QStringLiteral("&gt;"));
        out.html += converted;
    }
    switch (reader.error()) {
    case QXmlStreamReader::NoError:
        break;
    case QXmlStreamReader::UnexpectedElementError:
    case QXmlStreamReader::CustomError:
        out.xmlError = reader.errorString();
        break;
    case QXmlStreamReader::NotWellFormedError: {
        out.html.clear();
        for (const QString& line : body.split(QLatin1Char('\n'))) out.html += plainLineHtml(line) + QStringLiteral("<br />");
        break;
    }
    case QXmlStreamReader::PrematureEndOfDocumentError:
        out.html = plainLineHtml(body);
        break;
    }
    out.html = keepingBlanks(out.html);
    return out;
}

QString insertReplyQuotation(QTextEdit* editor, const QString& senderName, const QString& body) {
    if (editor == nullptr || body.isEmpty()) return {};
    QTextCursor cursor = editor->textCursor();
    QTextCharFormat format = cursor.charFormat();
    cursor.insertText(QCoreApplication::translate("OfflineMessagesNew", "\"%1\" wrote:\n").arg(senderName), format);
    format.setForeground(QBrush(Qt::darkRed));
    cursor.setCharFormat(format);

    QString error;
    if (isPlainLookingXml(body)) {
        for (const QString& line : body.split(QLatin1Char('\n')))
            cursor.insertText((line.trimmed().isEmpty() ? line : QStringLiteral("> ") + line) + QLatin1Char('\n'), format);
        cursor.setCharFormat(QTextCharFormat());
        editor->setTextCursor(cursor);
        editor->setCurrentCharFormat(QTextCharFormat());
        editor->setFocus();
        return {};
    }
    QXmlStreamReader reader(body);
    while (!reader.atEnd() && !reader.hasError()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        if (reader.name() != QLatin1String("plainText")) continue;
        const QString text = reader.readElementText();
        cursor.insertText(text.trimmed().isEmpty() ? text : QStringLiteral("> ") + text, format);
    }
    switch (reader.error()) {
    case QXmlStreamReader::NoError:
        break;
    case QXmlStreamReader::UnexpectedElementError:
    case QXmlStreamReader::CustomError:
        error = reader.errorString();
        break;
    case QXmlStreamReader::NotWellFormedError:
        for (const QString& line : body.split(QLatin1Char('\n'))) {
            const QString quoted = line.trimmed().isEmpty() ? line : QStringLiteral("> ") + line;
            cursor.insertText(quoted + QLatin1Char('\n'), format);
        }
        break;
    case QXmlStreamReader::PrematureEndOfDocumentError:
        cursor.insertText(body, format);
        break;
    }
    cursor.setCharFormat(QTextCharFormat());
    editor->setTextCursor(cursor);
    editor->setCurrentCharFormat(QTextCharFormat());
    editor->setFocus();
    return error;
}

QString replySubject(const QString& answeredSubject) {
    if (answeredSubject.isEmpty()) return {};
    return QCoreApplication::translate("OfflineMessagesNew", "Re: ") + answeredSubject;
}

QString subjectToSend(const QString& subjectLine) { return subjectLine.simplified(); }

void showXmlError(QWidget* parent, const QString& errorText) {
    if (errorText.isEmpty()) return;
    SvPromptRequest box;
    box.key = QStringLiteral("OfflineMessages::parseXML");
    box.kind = SvPromptRequest::Error;
    box.title = QStringLiteral("OfflineMessages::parseXML");
    box.text = errorText.toHtmlEscaped();
    ServerViewSeams::current().prompts->ask(parent, box);
}

}  // namespace offlinemessagestext
