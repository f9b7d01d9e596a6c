#pragma once
// A line edit that takes one image file dragged out of the file browser of
// the same server and reports it as a server image link
// ("vmximage://<file>?channel=<id>&path=<folder>"); the owner sets the text.
// Given the handler id of the connection it belongs to, it takes images of
// that server only: the channel id of the link means something on that
// server alone.

#include <QLineEdit>

class ImprovedLineEditDrop : public QLineEdit {
    Q_OBJECT

public:
    explicit ImprovedLineEditDrop(QWidget* parent = nullptr);

    // The connection whose images the field takes; 0 (the start): images
    // of any open tab's server.
    void setServerConnectionHandlerID(quint64 scHandlerID) { m_scHandlerID = scHandlerID; }
    quint64 serverConnectionHandlerID() const { return m_scHandlerID; }

signals:
    void imageDropped(const QString& link);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    quint64 m_scHandlerID = 0;
};
