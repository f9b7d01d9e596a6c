// The chat logs of a tab: one HTML and one text file per server, chat kind
// and partner under the configuration folder, and the reload of the HTML
// log's tail when a tab opens.

#include "chattab.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextStream>

#include <deque>

#include <vmxclient/vmxclient.h>

#include "foundation/bbcodetext.h"
#include "chatlog.h"
#include "foundation/clienthelpers.h"
#include "foundation/configlocation.h"
#include "common/filetransfer/pathconfinement.h"
#include "foundation/uilog.h"
#include "shell/vmxapplication.h"

namespace {
// Joined by "or" with the start-up flag in writeLog(), so clearing this one does not bring logging
// back while the start-up flag is set.
bool g_otherInstanceRunning = false;

const QString kHtmlHeader =
    QStringLiteral("<head><meta http-equiv=\"content-type\" content=\"text/html; charset=UTF-8\"></head><br>");

// Base64 of the identifier's bytes with "/" as "_": one file name.
QString fileNameOf(const QByteArray& identifier) {
    // A "/" would split the name into folders. "_" is not in the standard Base64 alphabet, so two
    // different identifiers never end up with the same text: the bytes FF FF FF give "////",
    // stored as "____".
    return QString::fromLatin1(identifier.toBase64()).replace(QLatin1Char('/'), QLatin1Char('_'));
}

std::function<QByteArray(uint64)> g_serverIdentifier;

// An empty result stands for "identifier not available"; logFilePath() then returns no path, and
// logLine() holds back the begin line of a server tab.
QByteArray serverUniqueIdentifier(uint64 scHandlerID) {
    if (g_serverIdentifier) return g_serverIdentifier(scHandlerID);
    char* value = nullptr;
    if (vmxclient_getServerVariableAsString(scHandlerID, kServerVariableUniqueIdentifier, &value) != 0 || !value)
        return {};
    // The bytes are copied up to the terminating zero before the library's buffer is freed; the
    // order of these two lines must stay.
    const QByteArray bytes(value);
    vmxclient_freeMemory(value);
    return bytes;
}

// A line break inside one logged entry would start a line that reads like
// an entry of its own: continuation lines begin with a tab.
QString oneLogEntry(const QString& text) {
    QString entry = text;
    // CR LF has to be folded first. "a\r\nb" becomes "a\nb" and then "a\n\tb"; without this step
    // the pair would count as two breaks and leave a line holding only a tab.
    entry.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    entry.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    entry.replace(QLatin1Char('\n'), QStringLiteral("\n\t"));
    return entry;
}
}  // namespace

void ChatTab::setServerIdentifierForTesting(std::function<QByteArray(uint64)> source) {
    g_serverIdentifier = std::move(source);
}

void ChatTab::setOtherInstanceRunning(bool running) { g_otherInstanceRunning = running; }

// Builds base/chats/server/file, with "clients" before the file name for private chats. Every
// failure returns an empty string, which the callers take as "no log". The folder is created on
// the way, even when reloadHistory() only wants to read.
QString ChatTab::logFilePath(bool html) {
    const QByteArray server = serverUniqueIdentifier(m_tabSpecifier.scHandlerID);
    if (server.isEmpty()) return {};
    const QString extension = html ? QStringLiteral(".html") : QStringLiteral(".txt");
    QString subFolder;
    QString fileName;
    switch (m_tabSpecifier.mode) {
        case TextMessageTarget_CLIENT: {
            const QString partner = getTargetName();
            // Without the partner's identifier the log would be "clients/.html",
            // one file shared by every such partner: one partner's messages
            // would be written into another's log and its tail shown again
            // in the other's tab. No log is kept for such a tab.
            if (partner.isEmpty()) {
                uilog::write(LogLevel_ERROR, QStringLiteral("Private chat without partner identifier"), QString());
                return {};
            }
            subFolder = QStringLiteral("clients");
            fileName = fileNameOf(partner.toUtf8()) + extension;
            break;
        }
        // The name holds no channel, so all channels of one server share a log and a tab moved to
        // another channel continues in the same file.
        case TextMessageTarget_CHANNEL: fileName = QStringLiteral("channel") + extension; break;
        case TextMessageTarget_SERVER: fileName = QStringLiteral("server") + extension; break;
        default:
            // Every tab is made with one of the three modes (the widget
            // refuses any other), so no server or setting reaches this.
            uilog::critical(QStringLiteral("Invalid tab specifier message mode"), QString());
            return {};
    }
    const QString serverFolder = fileNameOf(server);
    // Both names are checked before anything is joined or created on disk; "clients" is a constant
    // and needs no check of its own.
    if (checkConfinedName(serverFolder.toStdString()) != 0 || checkConfinedName(fileName.toStdString()) != 0) {
        uilog::write(LogLevel_ERROR, QStringLiteral("Invalid chat log name"), QString());
        return {};
    }
    QString base = ConfigLocation::configPath();
    while (base.size() > 1 && base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QString relative = QStringLiteral("chats/") + serverFolder + (subFolder.isEmpty() ? QString() : QLatin1Char('/') + subFolder);
    std::string folder;
    if (joinConfinedFolder(base.toStdString(), relative.toStdString(), folder) != 0) return {};
    const QString folderPath = QString::fromStdString(folder);
    if (!ChatLogFile::makeFolder(folderPath)) {
        uilog::write(LogLevel_WARNING, QStringLiteral("Failed to create chats path"), QString());
        return {};
    }
    return folderPath + QLatin1Char('/') + fileName;
}

// The file is opened by the first line that needs it and then kept in the caller's member, passed
// by reference. False means that the line was not written.
bool ChatTab::writeLog(std::unique_ptr<ChatLogFile>& file, bool html, const QString& line) {
    // Beside another running instance no tab writes: the two would share the files.
    if (g_otherInstanceRunning || startupflags::otherInstanceRunning) return false;
    // The path is worked out only while no file is held. After a change of the tab's target, lines
    // keep going to the old log until closeLogFiles() has run.
    if (!file) {
        const QString path = logFilePath(html);
        if (path.isEmpty() || ChatLogFile::isHeldOpen(path)) return false;
        // Opened through a local pointer, so a failed open leaves the member null and the next
        // line tries again.
        auto opened = std::make_unique<ChatLogFile>(path);
        if (opened->open() != ChatLogFile::OpenResult::Opened) {
            uilog::write(LogLevel_WARNING, QStringLiteral("Failed to open logfile for writing"), QString());
            return false;
        }
        file = std::move(opened);
    }
    // Size 0 means a new log. One continued from an earlier run already has its header and gets no
    // second one.
    if (html && file->size() == 0) file->appendLine(kHtmlHeader);
    return file->appendLine(line);
}

void ChatTab::writeHtmlLog(const QString& line) {
    // The HTML log is read back line by line: a line feed inside an entry
    // is a blank to HTML anyway.
    QString entry = line;
    // A break left in here would split the entry in two for reloadHistory(), and an empty line
    // would even end its reading early.
    entry.replace(QLatin1Char('\r'), QLatin1Char(' '));
    entry.replace(QLatin1Char('\n'), QLatin1Char(' '));
    writeLog(m_htmlLogFile, true, entry);
}

void ChatTab::writeTextLog(const QString& line) { writeLog(m_textLogFile, false, oneLogEntry(line)); }

// Dropping the objects is enough to switch logs: the next line written works out the path again
// and opens that file.
void ChatTab::closeLogFiles() {
    m_htmlLogFile.reset();
    m_textLogFile.reset();
}

void ChatTab::logLine(const QString& line, int kind, const QString& time, const QString& message,
                      const QString& senderName) {
    if (!m_settings) return;
    const int mode = m_tabSpecifier.mode;
    // Each kind of chat has its own setting; a private chat is logged only while its target ID is
    // not 0.
    const bool logs = (mode == TextMessageTarget_CLIENT && m_settings->m_logClientChats && m_tabSpecifier.targetID != 0) ||
                      (mode == TextMessageTarget_CHANNEL && m_settings->m_logChannelChats) ||
                      (mode == TextMessageTarget_SERVER && m_settings->m_logServerChats);
    if (!logs) return;

    const QDate today = now().date();
    // The first line of a new day gets a begin line of its own. A null date has the lowest
    // possible Julian day, so the test also holds before anything was logged.
    if (m_lastLogDate.toJulianDay() < today.toJulianDay()) {
        m_lastLogDate = today;
        m_beginLineWritten = false;
    }
    if (!m_beginLineWritten) {
        const QString isoDate = today.toString(Qt::ISODate);
        QString begin = tr("*** Chat begins %1 %2").arg(isoDate, time);
        if (mode == TextMessageTarget_SERVER) {
            // While the server's identifier is unknown no path exists either, so the flag stays
            // false and the next line tries the begin line again.
            if (!serverUniqueIdentifier(m_tabSpecifier.scHandlerID).isEmpty()) {
                begin = tr("*** Log begins %1 %2").arg(isoDate, time);
                writeTextLog(begin);
                m_beginLineWritten = true;
            }
        } else {
            writeTextLog(begin);
            m_beginLineWritten = true;
        }
        // This paragraph is what reloadHistory() later finds by its text and turns into a date
        // separator.
        writeHtmlLog(wrapParagraph(addLineMarker(begin, Marker_Info), QStringLiteral("TextMessage_BeginHistory")));
    }
    writeHtmlLog(line);
    // The HTML log takes the finished line of every kind, the text log only real messages, rebuilt
    // from the raw message with its entities turned back into characters.
    if (kind == TextMessageType_Message)
        writeTextLog(QLatin1Char('<') + time + QStringLiteral("> ") + senderName + QStringLiteral(": ") +
                     unescapeHtml(message, false));
}

void ChatTab::reloadHistory() {
    // Only private and channel tabs are reloaded, by the tab itself.
    if (m_tabSpecifier.mode == TextMessageTarget_SERVER)
        uilog::criticalAssertionAt(QStringLiteral("m_tabSpecifier.m_mode != TextMessageTarget_SERVER"),
                                   "client/clientui/UI_qt/chattab", __LINE__);
    const QString path = logFilePath(true);
    if (path.isEmpty() || !QFile::exists(path)) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        uilog::write(LogLevel_WARNING, QStringLiteral("Failed to open logfile for reading"), QString());
        return;
    }
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    // Must match how the translated begin line of logLine() starts. A log written in another
    // language has no match, and its begin lines are shown as stored.
    const QString marker = tr("*** Chat begins");
    // The clock is read once, so the three dates agree even if midnight passes during the reload.
    const QDateTime current = now();
    const QDate today = current.date();
    const QDate yesterday = current.addDays(-1).date();
    const QDate tomorrow = current.addDays(1).date();
    const qsizetype keep = m_tabSpecifier.mode == TextMessageTarget_CHANNEL
                               ? (m_settings ? m_settings->m_reloadChannelChatsLines : 100)
                               : (m_settings ? m_settings->m_reloadClientChatsLines : 100);

    // Streamed: only the lines that will be shown are kept.
    std::deque<QString> tail;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    // The log ends at its first empty line.
    while (!in.atEnd()) {
        QString line = in.readLine();
        if (line.isEmpty()) break;
        const qsizetype p = line.indexOf(marker);
        bool beginLine = false;
        if (p >= 0) {
            // A user may type the marker text too. Such a line has a colon before it, from the
            // time stamp or after the sender, while a begin line has none. Tags are removed first
            // because their attributes may hold colons.
            QString plain = line;
            plain.remove(tag);
            const qsizetype colon = plain.indexOf(QLatin1Char(':'));
            const qsizetype plainMarker = plain.indexOf(marker);
            beginLine = !(colon > 0 && colon < plainMarker);
        }
        if (beginLine) {
            // The date text runs from one blank after the marker to the next tag. With the marker
            // at 40 and 15 characters long it starts at 56; qMin keeps the start from passing the
            // end when nothing follows.
            qsizetype q = line.indexOf(QLatin1Char('<'), p);
            if (q < 0) q = line.size();
            const qsizetype dateStart = qMin(p + marker.size() + 1, q);
            const QString dateText = line.mid(dateStart, q - dateStart);
            line.remove(p, q - p);
            // "2024-05-01 12:30:45" splits into the first 10 characters and those from 11 on.
            // Unless both parts are valid ISO, the whole text is tried in the system's short date
            // format.
            QDate date = QDate::fromString(dateText.left(10), Qt::ISODate);
            if (!date.isValid() || !QTime::fromString(dateText.mid(11), Qt::ISODate).isValid())
                date = QLocale::system().toDate(dateText, QLocale::ShortFormat);
            QString separator;
            if (!date.isValid()) {
                separator = tr("<b>*** %1</b>").arg(dateText.toHtmlEscaped());
            } else if (date == yesterday) {
                separator = tr("<b>*** Yesterday</b>");
            } else if (date == today) {
                // Several begin lines of today collapse into one separator; the later ones are
                // skipped entirely.
                if (m_beginLineWritten) continue;
                separator = tr("<b>*** Today</b>");
                m_beginLineWritten = true;
            } else if (date == tomorrow) {
                separator = tr("<b>*** Tomorrow %1</b>").arg(date.toString(Qt::ISODate));
            } else {
                separator = QStringLiteral("<b>*** %1</b>").arg(QLocale::system().toString(date, QLocale::ShortFormat));
            }
            // Put back where the old text was cut out, so the paragraph's tags and style class
            // around it survive.
            line.insert(p, separator);
        }
        // Each line is appended as a paragraph of its own, so a closing break would add a blank
        // line.
        if (line.endsWith(QLatin1String("<br>"))) line.chop(4);
        tail.push_back(line);
        while (qsizetype(tail.size()) > keep) tail.pop_front();
    }
    for (const QString& line : tail) append(line);
    // Printed even when no line was kept, as long as the log could be opened.
    appendHtml(wrapParagraph(addLineMarker(QStringLiteral("<b>*** ") + tr("End of chat history") + QStringLiteral("</b>"), Marker_Info),
                             QStringLiteral("TextMessage_EndHistory")));
    file.close();
    // Comes last because the maximum grows with each appended paragraph.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
