#pragma once
// The two text fields of an offline message as this client reads and writes
// them. A body is either plain text (lines, BBCode) or an XML document whose
// text is the character data of its "plainText" elements; the reader tells
// them apart by the XML reader's error.

#include <QString>

class QTextEdit;
class QWidget;

namespace offlinemessagestext {

// The reader's outcome for an XML body that failed inside a "plainText"
// element (unexpected element or custom error): its text for the box titled
// "OfflineMessages::parseXML"; empty otherwise.
struct Conversion {
    QString html;
    QString xmlError;
};

// The body as HTML for the reading pane (handed to TextBrowser::setBBCodeText).
// Server text reaches the pane only escaped or through the BBCode converter:
// the XML form's text is escaped like the plain form's before conversion.
Conversion displayHtml(const QString& body);

// Inserts the quotation of an answered body into the editor (nothing for an
// empty body): the header line "\"<name>\" wrote:", then the quoted text in
// dark red; the cursor ends after it in a default format. The XML error text
// (if any) is returned for the caller's box.
QString insertReplyQuotation(QTextEdit* editor, const QString& senderName, const QString& body);

// The subject of a reply: "Re: " + subject, or empty for an empty subject.
QString replySubject(const QString& answeredSubject);

// Subject as sent: white space simplified.
QString subjectToSend(const QString& subjectLine);

// Shows the reader's error box over the window (through the prompt seam).
void showXmlError(QWidget* parent, const QString& errorText);

}  // namespace offlinemessagestext
