#pragma once
// logind's manager as far as the session watcher uses it, for a private bus
// of a test's own. Each sleep delay lock is a pipe: the watcher gets the
// write end, the test watches the read end for the moment the watcher (or
// its process) lets go.

#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QObject>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

inline const QString kFakeSessionPath = QStringLiteral("/org/freedesktop/login1/session/t1");

class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogind() override {
        for (int fd : readEnds)
            ::close(fd);
    }
    QList<int> readEnds;
    QStringList inhibitModes;

    // True while some copy of the newest lock's write end is open.
    bool newestLockHeld() const {
        if (readEnds.isEmpty())
            return false;
        pollfd p{readEnds.last(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString&, const QString&, const QString& mode) {
        inhibitModes.append(what + ":" + mode);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return QDBusUnixFileDescriptor();
        readEnds.append(fds[0]);
        QDBusUnixFileDescriptor writeEnd(fds[1]);  // takes a duplicate
        ::close(fds[1]);
        return writeEnd;
    }
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(kFakeSessionPath); }
};
