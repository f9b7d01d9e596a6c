#pragma once
// The box that asks whether to resume a server's stored unfinished
// transfers. It is made on the heap, shown without blocking and deletes
// itself when closed; it carries the connection it asks about, so that its
// answer goes to that connection whatever tab is current by then.

#include <QMessageBox>

#include <vmxclient/vmxclient_types.h>

class UnfinishedBox : public QMessageBox {
    Q_OBJECT

public:
    UnfinishedBox(uint64 scHandlerID, QMessageBox::Icon icon, const QString& title, const QString& text,
                  QMessageBox::StandardButtons buttons, QWidget* parent, Qt::WindowFlags flags);

    uint64 getServerConnectionHandlerID() const { return m_scHandlerID; }

private:
    uint64 m_scHandlerID;
};
