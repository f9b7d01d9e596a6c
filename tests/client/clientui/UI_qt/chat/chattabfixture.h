/*
 * Replaces the process-wide inputs of a chat tab with values that a test can change while it runs.
 * Environment::install() sets the hooks, which read the Environment's members at each call, so
 * assigning to clock, ownId or serverUid takes effect at the next use. The Environment must
 * therefore outlive the tabs and stay at its address. Output is checked from two sides: log lines
 * gather in logs and are matched by logged(), while the file helpers and htmlParagraphs() read
 * back what a tab wrote or shows.
 */
#pragma once
// A chat tab under test: its own configuration folder, the built default
// icon pack and styles, a fixed clock, fixed server identifier and own
// client id, contacts from a table, and every log line collected.

#include <QDir>
#include <QHash>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QFile>

#include <memory>

#include "chattab.h"
#include "foundation/iconmanager.h"
#include "foundation/uilog.h"
#include "seams/serverviewseams.h"

namespace chattest {

struct LogLine {
    int level;
    QString text;
};

class TableContacts : public SvIdentities {
public:
    QHash<QString, int> status;  // 0 friend, 1 blocked, 2 neutral
    bool hasContact(const QString& uid) const override { return status.contains(uid); }
    // A uid missing from the table is neutral (2) and hasContact() denies it, so an empty table
    // means that nobody is known.
    int contactStatus(const QString& uid) const override { return status.value(uid, 2); }
    QHash<QString, QPair<int, QString>> names;  // show type, custom name
    // Looked up apart from status: a uid without a name entry yields -1 as its show type and an
    // empty custom name.
    int contactNickShowType(const QString& uid) const override { return names.value(uid, {-1, {}}).first; }
    QString contactCustomNickname(const QString& uid) const override { return names.value(uid).second; }
};

// Never fires by itself; it notes what the tab asked for. A start while active replaces the
// interval and is counted again, so starts tells restarts from a single start.
class FakeTimer : public ChatTabTimer {
public:
    void start(int ms) override {
        active = true;
        interval = ms;
        ++starts;
    }
    void stop() override { active = false; }
    bool isActive() const override { return active; }
    bool active = false;
    int interval = 0;
    int starts = 0;
};

// Ends in a slash so that names can be appended. It depends on VMX_BINARY_DIR being set for the
// test run.
inline QString programFolder() { return qEnvironmentVariable("VMX_BINARY_DIR") + QStringLiteral("/bin/"); }

// Describes a tab on connection 1, with the uid serving as both name and unique id.
inline ChatTabSpecifier specifier(int mode, uint64 target = 0, const QString& uid = {}) {
    ChatTabSpecifier s;
    s.scHandlerID = 1;
    s.mode = mode;
    s.targetID = target;
    s.name = uid;
    s.uniqueID = uid;
    return s;
}

// Process-wide set-up, once per test program.
struct Environment {
    QTemporaryDir config;
    QDateTime clock = QDateTime(QDate(2026, 5, 14), QTime(12, 34, 56));
    QByteArray serverUid = QByteArrayLiteral("serverUID/with+slash=");
    anyID ownId = 7;
    std::shared_ptr<TableContacts> contacts = std::make_shared<TableContacts>();
    QList<LogLine> logs;

    void install() {
        qputenv("VMX_CONFIG_DIR", config.path().toUtf8());
        IconManager::setProgramFolderForTesting(programFolder());
        IconManager::setIconPack(QString());
        // This hook and the ones below capture the Environment's address instead of copying its
        // values.
        ChatTab::setClockForTesting([this] { return clock; });
        ChatTab::setServerIdentifierForTesting([this](uint64) { return serverUid; });
        ChatTab::setOwnClientIdForTesting([this](uint64) { return ownId; });
        ServerViewSeams::current().identities = contacts;
        uilog::setObserverForTesting([this](int level, const QString& text, const QString&) { logs.append({level, text}); });
        ChatTab::setEmoticons({{QStringLiteral(":)"), QStringLiteral("smile.png")},
                               {QStringLiteral(";)"), QStringLiteral("wink.png")},
                               {QStringLiteral(":/"), QStringLiteral("confused.png")}});
    }
    // The text may be a whole line or the expression of a logged assertion. The level has to match
    // in both cases.
    bool logged(const QString& text, int level) const {
        for (const LogLine& l : logs)
            if ((l.text == text || uilog::isAssertionLineOf(l.text, text)) && l.level == level) return true;
        return false;
    }
    // The server's folder is the Base64 of its identifier with each slash turned into an
    // underscore, since a slash would start a subfolder.
    QString chatsFolder() const {
        return config.path() + QStringLiteral("/chats/") +
               QString::fromLatin1(serverUid.toBase64()).replace(QLatin1Char('/'), QLatin1Char('_'));
    }
};

// The last line of a log file: the line exactly as the tab rendered it.
inline QString lastLine(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = f.readAll().split('\n');
    // A file ending in a newline splits into a last empty piece: "a\nb\n" gives "a", "b" and "",
    // and the result is "b". An unreadable or empty file gives an empty string.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (!lines.at(i).isEmpty()) return QString::fromUtf8(lines.at(i));
    return {};
}

inline QStringList fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& l : f.readAll().split('\n')) out << QString::fromUtf8(l);
    // Drops just the piece after the final newline, so blank lines within the file stay. "a\n\n"
    // yields "a" and one empty line.
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

// One entry per text block, empty blocks included, so indexes match the document's paragraphs.
inline QStringList htmlParagraphs(QTextDocument* doc) {
    QStringList out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) out << b.text();
    return out;
}

}  // namespace chattest
