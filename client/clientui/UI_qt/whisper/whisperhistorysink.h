#pragma once
// Where the receiving side reports whisperers: the server's whisper history
// window. Until that window exists the placeholder keeps nothing and counts
// as hidden, so every whisper lights the status bar's indicator.

#include <QString>

#include <vmxclient/vmxclient_types.h>

class WhisperHistorySink {
public:
    virtual ~WhisperHistorySink() = default;
    // Makes the server's window when it has none; shows it when asked.
    // Status 1 whispering, 0 stopped, -1 blocked.
    virtual void updateWhisperStatus(uint64 /*scHandlerID*/, bool /*show*/, anyID /*clientID*/, int /*status*/,
                                     const QString& /*uid*/, const QString& /*nickname*/) {}
    virtual bool isVisible(uint64 /*scHandlerID*/) const { return false; }
    virtual void destroyAll() {}
};
