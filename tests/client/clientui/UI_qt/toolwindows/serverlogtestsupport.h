#pragma once
// What the server log tests share: the window's single-shot timers taken
// over by a recorder the test fires, and the view's text as lines.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include <functional>

#include "toolwindows/serverlogview.h"
#include "ui_serverlogview.h"

class ServerLogTimers {
public:
    struct Pending {
        int ms;
        QPointer<QObject> context;
        std::function<void()> fire;
    };
    // passThrough: delays for which a real timer runs instead.
    explicit ServerLogTimers(QList<int> passThrough = {}) : m_passThrough(std::move(passThrough)) {
        ServerLogView::setTimerForTesting([this](int ms, QObject* context, std::function<void()> fire) {
            if (m_passThrough.contains(ms)) {
                QTimer::singleShot(ms, context, std::move(fire));
                return;
            }
            pending.append({ms, context, std::move(fire)});
        });
    }
    ~ServerLogTimers() { ServerLogView::setTimerForTesting({}); }

    int count(int ms) const {
        int n = 0;
        for (const Pending& p : pending) n += p.ms == ms ? 1 : 0;
        return n;
    }
    // Runs the recorded timers of this delay (in order), as their time had come.
    int fire(int ms) {
        QList<Pending> due;
        for (int i = pending.size() - 1; i >= 0; --i)
            if (pending.at(i).ms == ms) due.prepend(pending.takeAt(i));
        for (const Pending& p : due)
            if (p.context) p.fire();
        return due.size();
    }
    QList<Pending> pending;

private:
    QList<int> m_passThrough;
};

inline QStringList viewLines(const ServerLogView* window) {
    QStringList lines;
    for (QTextBlock b = window->form()->logTextEdit->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    // The last line break leaves an empty block at the end.
    if (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();
    return lines;
}
