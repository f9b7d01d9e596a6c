// The permission cache file reader on arbitrary bytes, in both forms (with
// and without group end IDs): nothing is read past the end, whatever is
// accepted holds two tables that are each other's inverse with no ID 0 and
// no empty name, and writing it again gives bytes that read back the same.
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

#include "permissions/permissionscachefile.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

void run(const QByteArray& bytes, bool groupEndIDs)
{
    PermissionsCacheContents c;
    QString error;
    if (!permissionscachefile::decode(bytes, groupEndIDs, &c, &error)) {
        check(c.names.isEmpty() && c.ids.isEmpty() && c.groupEndIDs.isEmpty() && !error.isEmpty());
        return;
    }
    check(c.names.size() == c.ids.size());
    for (auto it = c.names.constBegin(); it != c.names.constEnd(); ++it) {
        check(it.key() != 0 && !it.value().isEmpty());
        check(c.ids.value(it.value()) == it.key());
    }
    if (!groupEndIDs) check(c.groupEndIDs.isEmpty());
    PermissionsCacheContents again;
    check(permissionscachefile::decode(permissionscachefile::encode(c, groupEndIDs), groupEndIDs, &again, &error));
    check(again.key == c.key && again.names == c.names && again.ids == c.ids &&
          again.groupEndIDs == c.groupEndIDs && again.host == c.host && again.port == c.port);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    run(bytes, true);
    run(bytes, false);
    return 0;
}
