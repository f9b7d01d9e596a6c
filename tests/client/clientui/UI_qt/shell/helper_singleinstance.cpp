// A second process for the single-instance tests.
//   helper listen          listens like a running client; prints
//                          "LISTENING 1" or "LISTENING 0", then one line
//                          "MESSAGE <base64 of the UTF-8 text>" per hand-over
//   helper send <message>  hands the message over; exit code 0 when it was
//                          delivered, 1 when no client took it
//   helper send-as <uid> <socket path> <message>
//                          as another user: first the ordinary hand-over
//                          (which must refuse a server of another user),
//                          then the raw bytes written anyway; exit code 0
//                          when the hand-over refused and the raw write
//                          went out, 3 when the hand-over went through

#include "shell/singleinstancechecker.h"

#include <QCoreApplication>
#include <QLocalSocket>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("send"))
        return SingleInstanceChecker::sendToRunningInstance(args.at(2)) ? 0 : 1;
    if (args.size() >= 5 && args.at(1) == QLatin1String("send-as")) {
        if (::setgid(args.at(2).toUInt()) != 0 || ::setuid(args.at(2).toUInt()) != 0)
            return 4;
        if (SingleInstanceChecker::sendToRunningInstance(args.at(3), args.at(4)))
            return 3;
        QLocalSocket raw;
        raw.connectToServer(args.at(3));
        if (!raw.waitForConnected(5000))
            return 5;
        raw.write(args.at(4).toUtf8());
        raw.waitForBytesWritten(5000);
        raw.disconnectFromServer();
        return 0;
    }
    if (args.size() < 2 || args.at(1) != QLatin1String("listen"))
        return 2;

    SingleInstanceChecker checker;
    std::printf("LISTENING %d\n", checker.isListening() ? 1 : 0);
    std::fflush(stdout);
    QObject::connect(&checker, &SingleInstanceChecker::otherInstanceActivate, [](const QString& message) {
        std::printf("MESSAGE %s\n", message.toUtf8().toBase64().constData());
        std::fflush(stdout);
    });
    return app.exec();
}
