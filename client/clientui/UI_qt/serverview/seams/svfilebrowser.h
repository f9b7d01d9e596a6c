#pragma once
// Channel file browsers. Absent: no browser opens; entries go nowhere.

#include <QString>

#include <vmxclient/vmxclient_types.h>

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
    virtual void onListFinished(QObject* /*browser*/, const QString& /*path*/) {}
};
