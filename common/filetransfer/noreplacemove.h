#pragma once
// Gives a finished download its final name without ever replacing a file
// that is there under that name. The kernel's no-replace rename does this
// in one step, but NFS and many FUSE mounts refuse the flag; there the
// move falls back to forms that keep the same promise.

#include <functional>
#include <string>

namespace noreplacemove {

// The system calls of the move, each returning 0 or -1 with errno set, as
// the calls themselves do. A test puts in calls that refuse.
struct Calls {
    std::function<int(const char* from, const char* to)> renameNoReplace;  // renameat2 with RENAME_NOREPLACE
    std::function<int(const char* from, const char* to)> link;
    std::function<int(const char* path)> unlink;
    // Creates the file only when the name is free (open with O_CREAT | O_EXCL).
    std::function<int(const char* path)> createExclusive;
    std::function<int(const char* from, const char* to)> rename;
};

// The calls of the system.
const Calls& systemCalls();

struct Result {
    int error = 0;             // 0, or the errno of the step that failed; EEXIST: a file has the final name
    bool partialLeft = false;  // moved, but the partial name could not be removed (it names the same bytes)
};

// Moves from to to, never over a file that has the name to. The calls are
// those set for testing, else the system's.
Result moveWithoutReplacing(const std::string& from, const std::string& to);

// Makes moveWithoutReplacing use these calls (null: the system's again).
// The calls must outlive every move made meanwhile.
void setCallsForTesting(const Calls* calls);

}  // namespace noreplacemove
