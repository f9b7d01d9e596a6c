#pragma once
// Runs a call that must end the process with a CRITICAL line, in a child
// process, and tells what happened there: the lines written (level, channel
// and text, one a line), whether the call returned, and how the child ended.

#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

#include "foundation/uilog.h"

struct EndingLine {
    QByteArray lines;      // "<level>|<channel>|<text>\n" for every line
    bool returned = false;  // the call came back (it must not)
    bool exited = false;    // the child ended through exit(), no signal
    int exitCode = -1;
};

inline EndingLine runEndingCall(const std::function<void()>& call)
{
    EndingLine result;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return result;
    const pid_t child = ::fork();
    if (child < 0) return result;
    if (child == 0) {
        ::close(pipeEnds[0]);
        const int out = pipeEnds[1];
        auto put = [out](const QByteArray& bytes) {
            for (qsizetype done = 0; done < bytes.size();) {
                const ssize_t n = ::write(out, bytes.constData() + done, size_t(bytes.size() - done));
                if (n <= 0) return;
                done += n;
            }
        };
        uilog::setObserverForTesting([put](int level, const QString& text, const QString& channel) {
            put(QByteArray::number(level) + '|' + channel.toUtf8() + '|' + text.toUtf8() + '\n');
        });
        call();
        put(QByteArrayLiteral("returned\n"));
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) result.lines.append(buffer, int(n));
    ::close(pipeEnds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return result;
    if (result.lines.endsWith("returned\n")) {
        result.returned = true;
        result.lines.chop(9);
    }
    result.exited = WIFEXITED(status);
    result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
    return result;
}
