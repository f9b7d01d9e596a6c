#pragma once
// Qt's message boxes open the links of their text by themselves, with the
// desktop's handler. Their texts often carry a server's or a peer's words
// (names, files, messages), so a link there could open a local file or a
// script on one click. Once installed, every message box of the
// application hands its links to the link opener instead, which refuses
// such links and asks before unknown schemes.

#include <QObject>

class QMessageBox;

class MessageBoxLinkGuard : public QObject {
    Q_OBJECT

public:
    // Watches the application's windows; once per process, once the
    // application object exists (the start-up's step after making it).
    // Before that it does nothing.
    static void install();
    // Whether install() has put the guard in place.
    static bool isInstalled();
    // Routes the links of one box (done for every box shown once installed).
    static void guard(QMessageBox* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
