// Dropped client records on arbitrary bytes, as another program may put
// them under the client and contact drag formats: decoding ends with the
// bytes whatever a length claims, and the records read are exactly the
// start of the data.
#include <QByteArray>
#include <QMimeData>

#include <cstdint>
#include <cstdlib>

#include "foundation/mimeclientitem.h"

namespace {
void check(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* format : {clientmime::kContactItem, clientmime::kClientUidList}) {
        QMimeData mime;
        mime.setData(QLatin1String(format), bytes);
        const QList<ClientMimeItem> items = decodeClientMimeData(&mime);
        check(bytes.startsWith(ClientMimeItem::encode(items)));
    }
    return 0;
}
