#pragma once
// What the image-link line edit needs of the file browser (dragged server
// file links) and of the server tabs (which tab belongs to a link's server).
// The default knows no links and no tabs; the file browser subsystem
// installs the real one, tests a double.

#include <QString>
#include <QStringList>

class QMimeData;

class FileLinkSource {
public:
    struct FileLink {
        QString host;
        quint16 port = 0;
        QString serverUniqueIdentifier;
        quint64 channelId = 0;
        QString path;
        QString fileName;
        bool isDirectory = false;
    };

    virtual ~FileLinkSource() = default;
    // The file links of dragged data of type "vmx/files".
    virtual QStringList fileLinksFromMimeData(const QMimeData*) const { return {}; }
    virtual bool parseFileLink(const QString&, FileLink&) const { return false; }
    // Whether an open server tab belongs to the link's server: found by
    // identifier, host and port, and showing that same identifier.
    virtual bool hasTabOfServer(const FileLink&) const { return false; }
    // The handler id of that open tab, 0 when there is none.
    virtual quint64 serverTabOf(const FileLink&) const { return 0; }

    static const FileLinkSource& current();
    static void setCurrent(const FileLinkSource* source);
};
