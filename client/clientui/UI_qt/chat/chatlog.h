#pragma once
// One open chat-log file of a tab. Folders are created for the user alone
// (0700) and files readable by the user alone (0600); every line is written
// through to the file at once, so a crash right after loses none. The
// process-wide set of open log names keeps two tabs from writing one file.

#include <QFile>
#include <QString>

class ChatLogFile {
public:
    enum class OpenResult { Opened, HeldByOtherTab, Failed };

    explicit ChatLogFile(const QString& path);
    ~ChatLogFile();
    ChatLogFile(const ChatLogFile&) = delete;
    ChatLogFile& operator=(const ChatLogFile&) = delete;

    // Opens for appending unless another tab holds the name.
    OpenResult open();
    bool isOpen() const { return m_file.isOpen(); }
    qint64 size() const { return m_file.size(); }
    QString path() const { return m_path; }
    // Appends the line and a line feed and hands them to the system.
    bool appendLine(const QString& line);

    // Creates folder with its missing parents, each new one 0700.
    static bool makeFolder(const QString& folder);
    static bool isHeldOpen(const QString& path);

private:
    QString m_path;
    QFile m_file;
    bool m_registered = false;
};
