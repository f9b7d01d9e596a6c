// Events per second from a library thread to a slot on the UI thread: through
// the bridge's callback and JumpPad signal, against a bare queued
// QMetaObject::invokeMethod carrying the same values.

#include "evtconverter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Runs `produce` on a worker thread and the event loop until `received`
// reaches `events`; returns the seconds taken.
template <typename Produce>
double deliver(int events, const int& received, Produce produce)
{
    // Taken before the thread starts, so thread start-up and join are part of both sides' time.
    const auto start = Clock::now();
    // The worker only posts; received is changed by slots that run inside processEvents on this
    // thread, so a plain int is enough. The produce call must lead to at least `events` counts, or
    // the loop does not end. The join keeps the caller's locals, captured by reference, alive for
    // as long as the worker uses them.
    std::thread worker(produce);
    while (received < events) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    worker.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int events = argc > 1 ? std::atoi(argv[1]) : 200000;
    QTemporaryDir logs;
    EvtConverter::create(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         logs.path());
    // The benchmark calls these table entries itself from the worker thread, in the library's
    // place.
    const EvtConverter::CallbackTables tables = EvtConverter::buildCallbackTables({});
    const uint64 id = EvtConverter::spawnServerConnectionHandler();
    JumpPad* pad = EvtConverter::getJumpPad(id);
    if (pad == nullptr) {
        std::fprintf(stderr, "no handler\n");
        return 1;
    }
    QObject receiver;
    // Both counters are touched only on the main thread: the receiver lives there and each
    // delivery to it is queued.
    int received = 0;
    qint64 checksum = 0;
    // Two letters lie outside ASCII, so the text is 15 bytes in UTF-8 but 13 characters once
    // decoded, and the conversion has real work to do.
    const QByteArray name = QStringLiteral("Gr\u00fc\u00dfe Someone").toUtf8();
    const QByteArray uid = QByteArrayLiteral("abcdefghijklmnopqrstuvwxyz0=");
    const QByteArray message = QByteArrayLiteral("A poke of ordinary length, with a few words in it.");

    // Texts: the poke event.
    QObject::connect(pad, &JumpPad::onClientPoke, &receiver,
                     [&](anyID from, const QString& n, const QString&, const QString& m) {
                         checksum += from + n.size() + m.size();
                         ++received;
                     },
                     Qt::QueuedConnection);
    received = 0;
    const double bridgeTexts = deliver(events, received, [&] {
        for (int i = 0; i < events; ++i)
            tables.extra.onClientPokeEvent(id, anyID(i), name.constData(), uid.constData(), message.constData());
    });
    // Without the reset, the count left by the previous run would end the loop in deliver at once.
    received = 0;
    const double bareTexts = deliver(events, received, [&] {
        for (int i = 0; i < events; ++i) {
            const anyID from = anyID(i);
            // The baseline decodes the same three texts per event on the worker thread, so this
            // cost does not show up as the bridge's own.
            const QString n = QString::fromUtf8(name), u = QString::fromUtf8(uid), m = QString::fromUtf8(message);
            // The uid copy is captured although the body does not read it, so that the queued call
            // carries the same values as the signal.
            QMetaObject::invokeMethod(
                &receiver,
                [&, from, n, u, m] {
                    checksum += from + n.size() + m.size();
                    ++received;
                },
                Qt::QueuedConnection);
        }
    });

    // Values only: the talk status event.
    QObject::connect(pad, &JumpPad::onTalkStatusChange, &receiver,
                     [&](int status, int, anyID client) {
                         checksum += status + client;
                         ++received;
                     },
                     Qt::QueuedConnection);
    received = 0;
    const double bridgeValues = deliver(events, received, [&] {
        for (int i = 0; i < events; ++i) tables.events.onTalkStatusChangeEvent(id, i & 1, 0, anyID(i));
    });
    received = 0;
    const double bareValues = deliver(events, received, [&] {
        for (int i = 0; i < events; ++i) {
            // Alternates between 0 and 1, as in the bridge call above.
            const int status = i & 1;
            const anyID client = anyID(i);
            QMetaObject::invokeMethod(
                &receiver,
                [&, status, client] {
                    checksum += status + client;
                    ++received;
                },
                Qt::QueuedConnection);
        }
    });
    // Keeps the sums made in the slots from being optimized away.
    benchmark::DoNotOptimize(checksum);

    std::printf("poke: bridge %.0f events/s, bare %.0f events/s\n", events / bridgeTexts, events / bareTexts);
    std::printf("talk status: bridge %.0f events/s, bare %.0f events/s\n", events / bridgeValues,
                events / bareValues);
    // Both times cover the same number of events, so 0.30 s against 0.20 s prints 1.50, and a
    // value above 1 means the bridge is slower. A zero baseline prints 0.00 instead of dividing.
    std::printf("ratio bridge_poke_event_time %.2f\n", bareTexts > 0 ? bridgeTexts / bareTexts : 0.0);
    std::printf("ratio bridge_talk_status_event_time %.2f\n", bareValues > 0 ? bridgeValues / bareValues : 0.0);
    // The handler goes first, then the converter that spawned it; the log folder is a local of
    // main and is still there for both.
    EvtConverter::destroyServerConnectionHandler(id);
    EvtConverter::destroy();
    return 0;
}
