#include "common/filetransfer/noreplacemove.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace noreplacemove {
namespace {

std::atomic<const Calls*> g_testCalls{nullptr};

int systemRenameNoReplace(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

int systemCreateExclusive(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    ::close(fd);
    return 0;
}

// The file system does not know the no-replace flag: NFS and many FUSE
// mounts answer EINVAL, kernels or C libraries without the call ENOSYS.
bool flagRefused(int err) { return err == EINVAL || err == ENOSYS; }

// The file system makes no hard links: link(2) gives EPERM there; some
// FUSE mounts answer that they lack the operation instead.
bool hardLinksRefused(int err) { return err == EPERM || err == EOPNOTSUPP || err == ENOSYS; }

}  // namespace

const Calls& systemCalls() {
    static const Calls calls{systemRenameNoReplace, ::link, ::unlink, systemCreateExclusive, ::rename};
    return calls;
}

void setCallsForTesting(const Calls* calls) { g_testCalls.store(calls); }

Result moveWithoutReplacing(const std::string& from, const std::string& to) {
    const Calls* testCalls = g_testCalls.load();
    const Calls& c = testCalls != nullptr ? *testCalls : systemCalls();
    Result r;
    if (c.renameNoReplace(from.c_str(), to.c_str()) == 0) return r;
    r.error = errno;
    if (!flagRefused(r.error)) return r;

    // A new link fails with EEXIST when the name is taken, so it never
    // replaces a file either; the partial name is then dropped.
    if (c.link(from.c_str(), to.c_str()) == 0) {
        r.error = 0;
        r.partialLeft = c.unlink(from.c_str()) != 0;
        return r;
    }
    r.error = errno;
    if (!hardLinksRefused(r.error)) return r;

    // No hard links either: the final name is claimed by creating an empty
    // file there only if the name is free, and the rename then replaces
    // only that file of our own. A plain existence check before the rename
    // would leave a moment in which a file made by someone else is lost.
    if (c.createExclusive(to.c_str()) != 0) {
        r.error = errno;
        return r;
    }
    if (c.rename(from.c_str(), to.c_str()) != 0) {
        r.error = errno;
        c.unlink(to.c_str());
        return r;
    }
    r.error = 0;
    return r;
}

}  // namespace noreplacemove
