#pragma once
// The open question whether to resume a server's stored unfinished file
// transfers, as the server tabs keep it while it is open: the connection it
// was asked for, the box shown, and the answer. The box comes from the
// prompts, which may answer at once without showing one; whichever way the
// answer comes, it leaves as finished(int), QMessageBox::Yes or
// QMessageBox::No, with this object as the sender, so that the receiver
// finds the question it belongs to.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vmxclient/vmxclient_types.h>

namespace servertabs {

class UnfinishedTransfersQuestion : public QObject {
    Q_OBJECT

public:
    UnfinishedTransfersQuestion(uint64 scHandlerID, QObject* parent);

    // The connection whose stored transfers the question is about.
    uint64 getServerConnectionHandlerID() const { return m_scHandlerID; }
    // The box shown; null where the prompts showed none or it is gone.
    QWidget* box() const { return m_box.data(); }
    void setBox(QWidget* box) { m_box = box; }

    // The prompts' answer: the button (0 Yes, 1 No, -1 the box closed
    // without one, which, like the box's escape button, says No).
    void answer(int button);

signals:
    void finished(int result);

private:
    uint64 m_scHandlerID = 0;
    QPointer<QWidget> m_box;
};

}  // namespace servertabs
