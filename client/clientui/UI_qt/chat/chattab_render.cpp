// Turning one message or event into the paragraph a chat tab shows.

#include "chattab.h"

#include <QRegularExpression>

#include "foundation/bbcodetext.h"
#include "chatlimits.h"
#include "chattextpatterns.h"
#include "foundation/iconmanager.h"
#include "foundation/markuppieces.h"
#include "seams/serverviewseams.h"
#include "foundation/textformat.h"
#include "foundation/uilog.h"

namespace {

// Markup (tags and entities) is never touched: emoticons and the
// white-space rewrite change only the text between.
using markup::Piece;

// Around the bare target of a refused link or image until the emoticons
// are in: that text is shown as written (":/" of every "file:///" is an
// emoticon code). Noncharacters, taken out of a message before it is
// rendered, so no message can hold them.
constexpr QChar kVerbatimStart(0xFDD0);
constexpr QChar kVerbatimEnd(0xFDD1);

QString withoutVerbatimMarks(QString text) {
    text.remove(kVerbatimStart);
    text.remove(kVerbatimEnd);
    return text;
}

// Text pieces split at the verbatim marks, the marked stretches made
// markup (left alone), the marks dropped.
QList<Piece> keepVerbatimText(const QList<Piece>& pieces) {
    QList<Piece> out;
    bool verbatim = false;
    for (const Piece& p : pieces) {
        if (p.markup) {
            out.append(p);
            continue;
        }
        qsizetype from = 0;
        for (qsizetype i = 0; i <= p.text.size(); ++i) {
            const bool end = i == p.text.size();
            const QChar c = end ? QChar() : p.text.at(i);
            if (!end && c != kVerbatimStart && c != kVerbatimEnd) continue;
            if (i > from) out.append({p.text.mid(from, i - from), verbatim});
            if (!end) verbatim = c == kVerbatimStart;
            from = i + 1;
        }
    }
    return out;
}

// Tabs as four blanks and blank pairs as no-break spaces, so Qt keeps the
// user's spacing; only in text, never inside a tag.
QString keepWhiteSpace(const QString& line) {
    QList<Piece> pieces = markup::split(line);
    for (Piece& p : pieces) {
        if (p.markup) continue;
        p.text.replace(QLatin1Char('\t'), QStringLiteral("    "));
        p.text.replace(QStringLiteral("  "), QStringLiteral("&nbsp;&nbsp;"));
    }
    return markup::join(pieces);
}

// Cut a hostile length down before rendering, never inside a surrogate
// pair, a tag or an entity: one begun before the cut and not finished there
// is dropped whole.
QString boundedMessage(const QString& message) {
    if (message.size() <= chatlimits::kMaxRenderedMessageChars) return message;
    qsizetype cut = chatlimits::kMaxRenderedMessageChars;
    if (message.at(cut - 1).isHighSurrogate()) --cut;
    const qsizetype tag = message.lastIndexOf(QLatin1Char('<'), cut - 1);
    if (tag >= 0) {
        const qsizetype close = message.indexOf(QLatin1Char('>'), tag);
        if (close < 0 || close >= cut) cut = tag;
    }
    const qsizetype amp = message.lastIndexOf(QLatin1Char('&'), cut - 1);
    if (amp >= 0 && cut - amp <= chatlimits::kLongestEntityChars) {
        bool begun = true;
        for (qsizetype i = amp + 1; i < cut && begun; ++i) {
            const QChar c = message.at(i);
            begun = c == QLatin1Char('#') || (c.unicode() < 128 && c.isLetterOrNumber());
        }
        if (begun) cut = amp;
    }
    return message.left(cut);
}

QString iconFolder() {
    IconManager::instance();
    return IconManager::iconPackPath;
}

QString cssClassOf(int kind) {
    static const char* const names[] = {
        "Normal",         "Connected",          "HostMessage",      "Welcome",           "Disconnected",
        "ChannelCreated", "ChannelDeleted",     "ChannelMoved",     "ChannelEdited",     "ClientConnected",
        "ClientDisconnected", "ClientJoined",   "ClientSwitched",   "ClientLeft",        "ClientDropped",
        "ClientKicked",   "ClientBanned",       "Message",          "ServerError",       "ServerEdited",
        "Poke",           "GroupAssigned",      "GroupRevoked",     "TalkPowerRequested", "TalkPowerAssigned",
        "TalkPowerRevoked"};
    if (kind < 0 || kind >= int(std::size(names))) return {};
    return QStringLiteral("TextMessage_") + QLatin1String(names[kind]);
}

}  // namespace

QString ChatTab::wrapParagraph(const QString& line, const QString& cssClass) {
    return QStringLiteral("<p class=\"") + cssClass + QStringLiteral("\"><span class=\"Body\">") + line +
           QStringLiteral("</span></p>");
}

QString ChatTab::addLineMarker(const QString& line, int direction) const {
    if (!showLineMarkers()) return line;
    QString file;
    switch (direction) {
        case Marker_Incoming: file = QStringLiteral("16x16_message_incoming.png"); break;
        case Marker_Outgoing: file = QStringLiteral("16x16_message_outgoing.png"); break;
        case Marker_Info: file = QStringLiteral("16x16_message_info.png"); break;
        default: return {};
    }
    return QStringLiteral("<img src=\"") + escapeHtml(iconFolder() + file) + QStringLiteral("\">") + line;
}

void ChatTab::catchUrls(const QString& message, const QString& senderName) const {
    const QStringList urls = chattextpatterns::collectUrls(message);
    if (urls.isEmpty()) return;
    const QString sender = senderName.isEmpty() ? tr("Unknown") : senderName;
    SvToolWindows* catcher = ServerViewSeams::current().toolWindows.get();
    if (!catcher) return;
    for (const QString& url : urls) catcher->catchUrl(url, sender);
}

QString ChatTab::replaceEmoticons(const QString& stretch) const {
    const chattextpatterns::EmoticonTable& table = chattextpatterns::emoticons();
    if (table.isEmpty()) return stretch;
    QList<Piece> pieces = keepVerbatimText(markup::split(stretch));
    // A link's text stays as written: ":/" is an emoticon code and is part
    // of every web address.
    bool inLink = false;
    for (Piece& p : pieces) {
        if (p.markup) {
            if (p.text.startsWith(QLatin1String("<a "), Qt::CaseInsensitive) ||
                p.text.compare(QLatin1String("<a>"), Qt::CaseInsensitive) == 0)
                inLink = true;
            else if (p.text.startsWith(QLatin1String("</a"), Qt::CaseInsensitive))
                inLink = false;
        } else if (inLink) {
            p.markup = true;
        }
    }
    // The images lie beside the definitions the codes were read from: the
    // active pack's folder alone named images of the default pack, which a
    // pack without emoticons does not hold (a broken image in the chat).
    const QString folder = IconManager::emoticonFolder();
    // Entry by entry in the table's order: an image put in by an earlier
    // entry is markup the later ones never look into.
    for (const chattextpatterns::EmoticonEntry& entry : table) {
        const QString& code = entry.code;
        if (code.isEmpty() || chattextpatterns::isNoParseEntry(entry.imageFile)) continue;
        bool found = false;
        for (const Piece& p : pieces) found = found || (!p.markup && p.text.contains(code));
        if (!found) continue;
        const QString image = QStringLiteral("<img src=\"") +
                              escapeHtml(folder + entry.imageFile) +
                              QStringLiteral("\" width=\"16\" height=\"16\">");
        QList<Piece> next;
        for (const Piece& p : pieces) {
            if (p.markup || !p.text.contains(code)) {
                next.append(p);
                continue;
            }
            const QStringList parts = p.text.split(code);
            for (qsizetype i = 0; i < parts.size(); ++i) {
                if (i > 0) next.append({image, true});
                if (!parts.at(i).isEmpty()) next.append({parts.at(i), false});
            }
        }
        pieces = std::move(next);
    }
    return markup::join(pieces);
}

QString ChatTab::parseNoParseAndEmoticons(const QString& html) const {
    static const QRegularExpression noParse(QStringLiteral("\\[NOPARSE\\](.*)\\[/NOPARSE\\]"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::InvertedGreedinessOption |
                                                QRegularExpression::DotMatchesEverythingOption);
    const bool emoticonsOn = showEmoticons();
    QString result;
    qsizetype from = 0;
    while (true) {
        const QRegularExpressionMatch m = noParse.match(html, from);
        const qsizetype stretchEnd = m.hasMatch() ? m.capturedStart(0) : html.size();
        const QString stretch = html.mid(from, stretchEnd - from);
        if (!stretch.isEmpty()) result += emoticonsOn ? replaceEmoticons(stretch) : stretch;
        if (!m.hasMatch()) break;
        result += m.captured(1);
        from = m.capturedEnd(0);
    }
    return withoutVerbatimMarks(result);
}

void ChatTab::appendMessage(const QString& messageIn, int kind, const QString& senderLink, const QString& senderName) {
    const QString message = boundedMessage(messageIn);
    catchUrls(message, senderName);
    const QString time = now().toString(QStringLiteral("hh:mm:ss"));

    QString text = filterBBCodeTags(withoutVerbatimMarks(message), kVerbatimStart, kVerbatimEnd);
    // The converter keeps a quotation mark of a link or image target inside
    // its attribute; the links of event lines (HTML) keep their own quotes.
    text = bbcodeToHtml(newlinesToBr(text + QLatin1Char('\n')), false);
    // The converter has bounded the nesting already; the emoticons and the
    // [noparse] text add none.
    text = parseNoParseAndEmoticons(text);

    const QString timeSpan = QStringLiteral("<span class=\"TextMessage_Time\">&lt;") + time + QStringLiteral("&gt;</span> ");
    const QString textSpan = QStringLiteral("<span class=\"TextMessage_Text\">") +
                             markTextDirection(closeDirectionOverrides(text), 0) + QStringLiteral("</span>");
    QString line;
    if (!senderLink.isEmpty()) {
        const QString prefix = closeDirectionOverrides(senderLink) + QLatin1Char(':');
        line = timeSpan + markTextDirection(prefix, 0) + QLatin1Char(' ') + textSpan;
    } else {
        line = timeSpan + textSpan;
    }
    line = keepWhiteSpace(line);

    QString direction;
    if (senderLink.isEmpty()) {
        line = addLineMarker(line, Marker_Info);
        direction = QStringLiteral("Info");
    } else if (idFromLink(senderLink) == ownClientID() && ownClientID() != 0) {
        line = addLineMarker(line, Marker_Outgoing);
        direction = QStringLiteral("Outgoing");
    } else {
        line = addLineMarker(line, Marker_Incoming);
        direction = QStringLiteral("Incoming");
    }
    QStringList classes{direction};
    const QString uid = senderLink.isEmpty() ? QString() : uidFromClientLink(senderLink);
    if (!uid.isEmpty()) {
        const SvIdentities* contacts = ServerViewSeams::current().identities.get();
        if (contacts && contacts->hasContact(uid)) {
            switch (contacts->contactStatus(uid)) {
                case 0: classes << QStringLiteral("Friend"); break;
                case 1: classes << QStringLiteral("Blocked"); break;
                default: classes << QStringLiteral("Neutral"); break;
            }
        }
        classes << (m_tabSpecifier.mode == TextMessageTarget_CLIENT ? QStringLiteral("Private") : QStringLiteral("Public"));
    }

    const QString cssClass = cssClassOf(kind);
    if (cssClass.isEmpty()) {
        uilog::write(LogLevel_WARNING, QStringLiteral("unhandled TextMessageType ") + QString::number(kind), QString());
    } else if (kind == TextMessageType_Message) {
        line = wrapParagraph(line, cssClass + QLatin1Char(' ') + classes.join(QLatin1Char(' ')));
    } else {
        line = wrapParagraph(line, cssClass);
        if (kind == TextMessageType_HostMessage || kind == TextMessageType_Welcome)
            line.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    }

    appendHtml(line);
    logLine(line, kind, time, message, senderName);
}
