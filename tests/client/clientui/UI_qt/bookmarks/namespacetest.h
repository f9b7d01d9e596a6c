#pragma once
// Tests that need a name server of their own run themselves again in a
// network, mount and PID namespace of their own (root only, as in CI): lo
// comes up, a resolv.conf naming 127.0.0.1 is bind-mounted over
// /etc/resolv.conf and dnsmasq answers there. The code under test is
// unchanged: it sets no name server of its own.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

// Where the namespace cannot be made the tests skip, and fail in CI.
#include "../../../../servicemissing.h"

namespace namespacetest {

inline const char* inNamespaceVariable() { return "VMX_DNS_TEST_NAMESPACE"; }

inline QString dnsmasqPath()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("dnsmasq"));
    return found.isEmpty() ? QStringLiteral("/usr/sbin/dnsmasq") : found;
}

// Whether this process may make the namespaces (root, and a kernel and
// container that allow it); else why not.
inline bool canMakeNamespaces(QString& why)
{
    if (geteuid() != 0) {
        why = QStringLiteral("name server tests need root for their own network namespace");
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) _exit(unshare(CLONE_NEWNET | CLONE_NEWNS | CLONE_NEWPID) == 0 ? 0 : 1);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = QStringLiteral("name server tests: namespaces are not available here");
        return false;
    }
    if (!QFile::exists(dnsmasqPath())) {
        why = QStringLiteral("name server tests need dnsmasq (package dnsmasq-base)");
        return false;
    }
    return true;
}

// Called first in main: outside the namespace it replaces the process by
// itself under unshare and does not return; where that is impossible it
// returns with `skipReason` set.
inline void enterNamespace(int argc, char** argv, QString& skipReason)
{
    if (std::getenv(inNamespaceVariable()) != nullptr) {
        // Inside, the first process is the namespace's init, which the leak
        // checker cannot stop the threads of; the tests run in a child.
        if (getpid() != 1) return;
        const pid_t child = fork();
        if (child == 0) return;
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child) _exit(1);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    if (!canMakeNamespaces(skipReason)) return;
    setenv(inNamespaceVariable(), "1", 1);
    // The path of this program, read before unshare replaces it.
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        skipReason = QStringLiteral("name server tests: cannot find the test program");
        return;
    }
    // A /proc of the new PID namespace, so thread ids read there are the
    // namespace's own (the leak checker stops threads by them).
    std::vector<char*> args{const_cast<char*>("unshare"),      const_cast<char*>("--net"),
                            const_cast<char*>("--mount"),      const_cast<char*>("--pid"),
                            const_cast<char*>("--mount-proc"), const_cast<char*>("--fork"),
                            const_cast<char*>("--kill-child"), self};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("unshare", args.data());
    skipReason = QStringLiteral("name server tests: could not start unshare");
}

// Inside the namespace: lo up and the resolv.conf in `folder` over the
// system's. False when either fails.
inline bool useOwnResolvConf(const QString& folder, const char* nameServer = "127.0.0.1", int timeoutSeconds = 1)
{
    if (QProcess::execute(QStringLiteral("ip"), {"link", "set", "lo", "up"}) != 0) return false;
    const QString conf = QDir(folder).filePath(QStringLiteral("resolv.conf"));
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.write(QByteArray("nameserver ") + nameServer + "\noptions timeout:" + QByteArray::number(timeoutSeconds) +
            " attempts:1\n");
    f.close();
    return mount(conf.toLocal8Bit().constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
}

// dnsmasq on 127.0.0.1:53 answering only for ".test" from the records given.
inline void startDnsmasq(QProcess& process, const QStringList& records)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{"--keep-in-foreground", "--conf-file=/dev/null", "--no-resolv",   "--no-hosts",
                     "--pid-file",           "--listen-address=127.0.0.1", "--bind-interfaces", "--port=53",
                     "--user=root",          "--local=/test/"};
    process.start(dnsmasqPath(), args + records);
}

inline void stopDnsmasq(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

}  // namespace namespacetest
