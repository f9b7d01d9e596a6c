#pragma once
// Channel file browsers. Absent: no browser opens; entries go nowhere.

#include <QString>
#include <QStringList>

#include <vmxclient/vmxclient_types.h>

#include "svfilepeek.h"

class QObject;
class QWidget;

class SvFileBrowser {
public:
    virtual ~SvFileBrowser() = default;
    // A new browser window of the channel, or null.
    virtual QObject* openBrowser(QWidget* /*view*/, uint64 /*scHandlerID*/, uint64 /*channelID*/,
                                 const QString& /*path*/, bool /*show*/) { return nullptr; }
    virtual void addFileEntry(QObject* /*browser*/, const QString& /*name*/, const QString& /*path*/,
                              uint64 /*size*/, uint64 /*datetime*/, bool /*isFolder*/, uint64 /*incomplete*/) {}
    // A finished upload's file: updates the listed file of that name, or
    // adds it as addFileEntry does.
    virtual void showUploadedFile(QObject* /*browser*/, const QString& /*name*/, const QString& /*path*/,
                                  uint64 /*size*/, uint64 /*datetime*/) {}
    virtual void onListFinished(QObject* /*browser*/, const QString& /*path*/) {}
    virtual void changeDirectory(QObject* /*browser*/, const QString& /*path*/) {}
    virtual QString currentPath(QObject* /*browser*/) const { return QStringLiteral("/"); }
    // Shows the browser, clears its minimized state, raises and activates it.
    virtual void raise(QObject* /*browser*/) {}
    // The browser follows the view's connection and the main window's
    // download folder.
    virtual void connectBrowser(QObject* /*browser*/, QWidget* /*view*/, QWidget* /*mainWindow*/) {}
    virtual void doUpload(QObject* /*browser*/, const QStringList& /*localFiles*/) {}
    // A file peek for a channel deletion, owned by `owner`; not started yet.
    // Absent: the stand-in peek, which reports -1.
    virtual SvFilePeek* makeFilePeek(QObject* owner, uint64 /*scHandlerID*/) { return new SvFilePeek(owner); }
};
