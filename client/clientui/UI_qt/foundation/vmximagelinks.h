#pragma once
// Server image links ("vmximage://<file>?channel=<id>&path=<folder>", and
// "password=...") on their own: what a link names, the remote file it
// leads to and its place in the image cache. No network and no transfer:
// the image fetcher builds on these, and the fuzzer compiles them alone.

#include <QString>

class VmxImageLinks {
public:
    // What a server image link names.
    struct VmxImageLink {
        QString fileName;
        quint64 channelID = 0;
        QString password;
        QString remoteFolder = QStringLiteral("/");
        // Below the cache folder: "channel<id>" and the folder as written.
        QString subFolder;
    };
    enum LinkResult { LinkOk = 0, LinkNoMatch, LinkBadPart, LinkNotImage, LinkBadChannel };
    static LinkResult parseVmxImageLink(const QString& link, VmxImageLink* out);
    // The cached file of a link, or empty when the link's folder or name
    // would leave the cache folder.
    static QString localPathForVmxImage(const VmxImageLink& link);
    // The remote file: folder and name joined by one "/".
    static QString remoteFileOf(const VmxImageLink& link);

    // The image cache: this folder of the configuration folder.
    static constexpr char kCacheFolder[] = "cache/remote/";
    // The image cache's full path, ending with "/".
    static QString cacheRoot();
};
