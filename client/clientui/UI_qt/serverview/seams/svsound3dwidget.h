#pragma once
// The 3D sound editor of one channel. It follows the view's moves itself;
// the view tells it the channel, the clients to place and when it closed.

#include <QString>
#include <QWidget>

#include "widgets/improvedwidget.h"

#include <vmxclient/vmxclient_types.h>

// A window of the program's own kind: it follows the main window into the
// tray and back and keeps its place as the other windows do.
class SvSound3DWidget : public ImprovedWidget {
    Q_OBJECT
public:
    explicit SvSound3DWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {}) : ImprovedWidget(parent, flags) {}
    virtual void setChannelID(uint64 /*channelID*/) {}
    // Empty name and identity: the editor reads them itself.
    virtual void addClient(int /*x*/, int /*y*/, anyID /*clientID*/, bool /*own*/, const QString& /*name*/,
                           const QString& /*uid*/) {}

public slots:
    virtual void onClientMoved(uint64 /*scHandlerID*/, anyID /*clientID*/, uint64 /*channelID*/, int /*visibility*/,
                               const QString& /*name*/) {}
    virtual void onChangedChannel(uint64 /*scHandlerID*/, uint64 /*oldChannelID*/, uint64 /*newChannelID*/) {}
    virtual void onChangedToChannelPathName(const QString& /*path*/) {}

signals:
    void widgetClose();
};
