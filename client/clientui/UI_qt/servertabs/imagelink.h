#pragma once
// Image links of channel descriptions, which show a file of the channel's
// own file area:
//   [IMG]vmximage://NAME?channel=ID&path=FOLDER&width=W&height=H[/IMG]
// (seen HTML-escaped, so "&" stands as "&amp;"). NAME and FOLDER come from
// whoever wrote the description and become parts of a local path in the
// server's image cache, so they are checked before anything is requested,
// written or deleted.

#include <QRegularExpression>
#include <QString>

#include <vmxclient/vmxclient_types.h>

struct ImageLink {
    QString name;         // NAME, unescaped
    uint64 channelID = 0;
    QString folder;       // FOLDER, unescaped; "/" for the top
    quint16 width = 0;    // 0 when not given
    quint16 height = 0;

    // Pattern finding whole links (minimal, case-insensitive).
    static const QRegularExpression& findPattern();

    // Reads one link's text. False when the text is no link or a number
    // does not convert.
    static bool parse(const QString& linkText, ImageLink* link);

    // True when NAME is one plain name and FOLDER a folder below the
    // channel's top: nothing that climbs out, is absolute, holds a
    // backslash, NUL or quote, or is no valid UTF-8.
    bool isConfined() const;

    // Folder of the cached copy below `channelsRoot` (the server's
    // "channels" cache folder, without trailing "/"): root/ID/ for the top,
    // root/ID/images/ for FOLDER "/images".
    QString localFolder(const QString& channelsRoot) const;
    QString localFile(const QString& channelsRoot) const { return localFolder(channelsRoot) + name; }
    // The file's path in the channel's file area: FOLDER + "/" + NAME.
    QString serverPath() const;

    // Display sizes are clamped to what the frame will ever decode.
    quint16 shownWidth() const;
    quint16 shownHeight() const;
};
