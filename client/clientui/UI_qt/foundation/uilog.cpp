/*
 * Puts the interface's messages into the client library's log and hands copies to the test
 * observers. The short level functions and the non-fatal assertions all end in the four-argument
 * `write`, which limits the level, converts the texts to UTF-8, calls the library and then the
 * observers. `critical` and `criticalAssertionAt` go round it, because `write` would lower their
 * level to ERROR. The two observer slots are shared by the whole process, and an empty function in
 * a slot means that nobody listens.
 */
#include "foundation/uilog.h"

#include <vmxclient/vmxclient.h>

namespace uilog {

namespace {
// Held as a function-local static, so a line logged while another file's statics are still being
// built finds the slot ready.
std::function<void(int, const QString&, const QString&)>& observer() {
    static std::function<void(int, const QString&, const QString&)> o;
    return o;
}
std::function<void(int, const QString&, const QString&, unsigned long long)>& handlerObserver() {
    static std::function<void(int, const QString&, const QString&, unsigned long long)> o;
    return o;
}
}  // namespace

void setHandlerObserverForTesting(
    std::function<void(int level, const QString& text, const QString& channel, unsigned long long handlerId)> o) {
    handlerObserver() = std::move(o);
}

void setObserverForTesting(std::function<void(int level, const QString& text, const QString& channel)> o) {
    observer() = std::move(o);
}

void write(int level, const QString& text, const QString& channel) { write(level, text, channel, 0); }

void write(int level, const QString& text, const QString& channel, unsigned long long handlerId) {
    // A level below ERROR is raised to it, so no caller can end the process through `write`; a
    // level above DEVEL, say 9, becomes DEVEL. The observers get the limited level too.
    if (level < LogLevel_ERROR) level = LogLevel_ERROR;
    if (level > LogLevel_DEVEL) level = LogLevel_DEVEL;
    // Named arrays keep the bytes alive while the library reads the raw pointers.
    const QByteArray t = text.toUtf8();
    const QByteArray c = channel.toUtf8();
    vmxclient_logMessage(t.constData(), static_cast<unsigned int>(level), c.constData(), handlerId);
    if (observer()) observer()(level, text, channel);
    if (handlerObserver()) handlerObserver()(level, text, channel, handlerId);
}

void critical(const QString& text, const QString& channel) {
    // The observer sees the line first: the library does not return.
    if (observer()) observer()(LogLevel_CRITICAL, text, channel);
    const QByteArray t = text.toUtf8();
    const QByteArray c = channel.toUtf8();
    vmxclient_logMessage(t.constData(), LogLevel_CRITICAL, c.constData(), 0);
}

void info(const QString& text) { write(LogLevel_INFO, text, QStringLiteral("ClientUI")); }
void warning(const QString& text) { write(LogLevel_WARNING, text, QStringLiteral("ClientUI")); }
void error(const QString& text) { write(LogLevel_ERROR, text, QStringLiteral("ClientUI")); }
void debug(const QString& text) { write(LogLevel_DEBUG, text, QStringLiteral("ClientUI")); }
// With "C:\src\tests\client\a.cpp" the slashes are turned, the last "/client/" is found, "/tests"
// in front of it is taken in, and "tests/client/a" remains. A null file gives an empty path.
QString sourcePath(const char* file) {
    QString path = QString::fromUtf8(file ? file : "");
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // From the top of the source tree, whatever the compiler was handed
    // (an absolute path, one relative to the build folder): the last
    // "client" or "common" folder, with "tests" before it when it is there.
    path.prepend(QLatin1Char('/'));
    qsizetype at = path.lastIndexOf(QLatin1String("/client/"));
    if (at < 0) at = path.lastIndexOf(QLatin1String("/common/"));
    // "/tests" is six characters long, and the `at >= 6` test keeps the start of `mid` from going
    // negative.
    if (at >= 6 && path.mid(at - 6, 6) == QLatin1String("/tests")) at -= 6;
    path = at >= 0 ? path.mid(at + 1) : path.mid(1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name is no extension, and a file name that begins with its only dot stays
    // whole.
    if (dot > slash + 1) path.truncate(dot);
    return path;
}

QString assertionText(const QString& expression, const char* file, unsigned line) {
    return QStringLiteral("Assertion \"") + expression + QStringLiteral("\" failed at ") + sourcePath(file) +
           QLatin1Char(':') + QString::number(line);
}

void assertionAt(const QString& expression, const char* file, unsigned line) {
    write(LogLevel_ERROR, assertionText(expression, file, line), QString());
}

void criticalAssertionAt(const QString& expression, const char* file, unsigned line) {
    critical(assertionText(expression, file, line), QString());
}

// The head must match what `assertionText` writes, letter for letter. The split is at the last
// colon, since a path may hold colons itself; an empty path or a missing line number is refused.
bool isAssertionLineOf(const QString& text, const QString& expression, const QString& path) {
    const QString head = QStringLiteral("Assertion \"") + expression + QStringLiteral("\" failed at ");
    if (!text.startsWith(head)) return false;
    const QString where = text.mid(head.size());
    const qsizetype colon = where.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0 || colon + 1 >= where.size()) return false;
    bool number = false;
    where.mid(colon + 1).toUInt(&number);
    return number && (path.isEmpty() || where.left(colon) == path);
}

void assertion(const QString& expression, const SourceLocation& where) {
    assertionAt(expression, where.file_name(), static_cast<unsigned>(where.line()));
}

}  // namespace uilog
