#pragma once
// A whisper was received: shown until clicked; the click asks for the
// whisper history of the server of the last whisper.
#include <QLabel>

#include <vmxclient/vmxclient_types.h>

class StatusWhisperDisplay : public QLabel {
    Q_OBJECT

public:
    StatusWhisperDisplay(QWidget* parent, int size);
    uint64 serverConnectionHandlerID() const { return m_scHandlerID; }

signals:
    // The whisper history comes with its subsystem, which connects here.
    void showWhisperHistory(uint64 serverConnectionHandlerID);

public slots:
    void onWhisperReceived(uint64 serverConnectionHandlerID);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    uint64 m_scHandlerID = 0;
};
