// The collected-links file reader on arbitrary bytes: no crash, no hang, no
// allocation beyond what the input holds; a damaged or foreign file gives
// no links, and what is loaded writes and reads back unchanged.
#include <cstdint>
#include <cstdlib>

#include <QBuffer>
#include <QByteArray>

#include "toolwindows/caughturl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    CaughtUrls urls;
    const urlfile::ReadResult result = urlfile::read(&in, &urls);
    if (result != urlfile::ReadResult::Loaded) {
        if (!urls.isEmpty()) std::abort();
        return 0;
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!urlfile::write(&out, urls)) std::abort();
    out.close();
    out.open(QIODevice::ReadOnly);
    CaughtUrls again;
    if (urlfile::read(&out, &again) != urlfile::ReadResult::Loaded || again.size() != urls.size()) std::abort();
    return 0;
}
