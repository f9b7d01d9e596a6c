// Server image links and icon file names on arbitrary text: the link reader
// and the icon-id reader never read past their input nor hang, and every
// local path they lead to lies below its cache folder.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include "files/iconid.h"
#include "foundation/vmximagelinks.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Below `root` (which ends with "/") and already in its clean form, so no
// ".." or doubled "/" is left for the file system to resolve.
void checkBelow(const QString& path, const QString& root) {
    check(path.startsWith(root));
    check(path.size() > root.size());
    check(QDir::cleanPath(path) == path);
    check(!path.mid(root.size()).split(QLatin1Char('/')).contains(QStringLiteral("..")));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The image formats come from the plug-ins the application finds.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    // The text as a link, and as the part after the scheme.
    for (const QString& link : {text, QStringLiteral("vmximage://") + text}) {
        VmxImageLinks::VmxImageLink parsed;
        if (VmxImageLinks::parseVmxImageLink(link, &parsed) != VmxImageLinks::LinkOk) continue;
        const QString local = VmxImageLinks::localPathForVmxImage(parsed);
        if (!local.isEmpty()) checkBelow(local, VmxImageLinks::cacheRoot());
        const QString remote = VmxImageLinks::remoteFileOf(parsed);
        check(remote.endsWith(parsed.fileName));
    }

    // The text as a name listed in the server's "/icons": the id it gives
    // names "icon_<id>" in the server's icon folder.
    QString idText;
    quint32 id = 0;
    if (iconid::parseIconId(text, &idText, &id)) {
        check(idText == QString::number(id));
        const QString root = QStringLiteral("/cache/server/icons/");
        checkBelow(root + QStringLiteral("icon_") + idText, root);
    }
    return 0;
}
