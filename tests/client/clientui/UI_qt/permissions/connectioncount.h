#pragma once
// How many connections leave one signal of an object. Qt keeps the count
// protected; its own dump of the object's connections lists each one.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace connectioncount {

inline QStringList*& collected() {
    static QStringList* lines = nullptr;
    return lines;
}

inline void collect(QtMsgType, const QMessageLogContext&, const QString& text) {
    if (collected() != nullptr) collected()->append(text);
}

// Connections from every overload of the signal `name` (for example
// "clicked": clicked() and clicked(bool)).
inline int outgoing(const QObject* object, const char* name) {
    QStringList lines;
    collected() = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    object->dumpObjectInfo();
    qInstallMessageHandler(previous);
    collected() = nullptr;
    const QString prefix = QLatin1String(name) + QLatin1Char('(');
    int count = 0;
    bool inSignal = false;
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("signal: "))) {
            inSignal = t.mid(8).startsWith(prefix);
        } else if (t == QLatin1String("SIGNALS IN")) {
            inSignal = false;
        } else if (inSignal && (t.startsWith(QLatin1String("-->")) || t.startsWith(QLatin1String("<functor")))) {
            ++count;
        }
    }
    return count;
}

}  // namespace connectioncount
