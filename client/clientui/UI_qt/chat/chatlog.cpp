#include "chatlog.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>

#include "chattextpatterns.h"

ChatLogFile::ChatLogFile(const QString& path) : m_path(path), m_file(path) {}

ChatLogFile::~ChatLogFile() {
    if (m_registered) chattextpatterns::openLogFiles().remove(m_path);
    m_file.close();
}

ChatLogFile::OpenResult ChatLogFile::open() {
    if (m_file.isOpen()) return OpenResult::Opened;
    if (isHeldOpen(m_path)) return OpenResult::HeldByOtherTab;
    // A new log is the user's alone; an existing one keeps its mode.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return OpenResult::Failed;
    chattextpatterns::openLogFiles().insert(m_path);
    m_registered = true;
    return OpenResult::Opened;
}

bool ChatLogFile::appendLine(const QString& line) {
    if (!m_file.isOpen()) return false;
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    // Written and flushed at once: what reached the system survives a crash
    // of the program right after.
    const bool written = m_file.write(bytes) == bytes.size();
    return m_file.flush() && written;
}

bool ChatLogFile::makeFolder(const QString& folder) {
    const QString clean = QDir::cleanPath(folder);
    if (QFileInfo(clean).isDir()) return true;
    const QStringList parts = clean.split(QLatin1Char('/'));
    QString path;
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) path += QLatin1Char('/');
        path += parts.at(i);
        if (path.isEmpty()) continue;  // the root of an absolute path
        const QByteArray native = QFile::encodeName(path);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    }
    return QFileInfo(clean).isDir();
}

bool ChatLogFile::isHeldOpen(const QString& path) { return chattextpatterns::openLogFiles().contains(path); }
