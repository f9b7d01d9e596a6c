/*
 * Works out a window's opening rectangle from plain numbers in compute(), while apply() gathers
 * those numbers from the live widget and its screen and carries the result out. compute() places
 * the outer rectangle, frame included, but returns the inner one, so apply() takes the frame's
 * offset off again for move().
 */
#include "widgets/initialgeometry.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace initialgeometry {

QRect compute(const Request& request) {
    const QMargins& frame = request.frame;
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    QSize size = request.wanted.isValid() ? request.wanted : request.hint;
    // With no owner, an area of 1920x1040 at 0,0, a frame of 8 left, right and bottom and 31 on
    // top, a wanted 800x1200 and a hint of 600x400, the size becomes 800x1001. Centred, the outer
    // corner is at 551,-1; the clamp makes that 551,0, and the result starts at 559,31.
    if (request.available.isValid()) size = size.boundedTo((request.available.size() - frameSize).expandedTo(QSize(0, 0)));
    size = size.expandedTo(request.hint);
    const QSize outer = size + frameSize;
    const QPoint half(outer.width() / 2, outer.height() / 2);
    QPoint topLeft;
    if (request.placed)
        topLeft = request.placedAt;
    else if (request.over.isValid())
        topLeft = request.over.center() - half;
    else if (request.available.isValid())
        topLeft = request.available.center() - half;
    if (request.available.isValid()) {
        const QRect& area = request.available;
        // The top-left edge wins where the window is larger than the area:
        // its title bar and its start stay reachable.
        topLeft.setX(qMax(area.left(), qMin(topLeft.x(), area.x() + area.width() - outer.width())));
        topLeft.setY(qMax(area.top(), qMin(topLeft.y(), area.y() + area.height() - outer.height())));
    }
    return QRect(topLeft + QPoint(frame.left(), frame.top()), size);
}

int titleWidth(const QWidget* window) {
    QString title = window->windowTitle();
    // Qt's placeholder for the modified mark, not part of the title as drawn.
    title.remove(QLatin1String("[*]"));
    if (title.isEmpty()) return 0;
    // Window managers draw the title in a bold face near the program's
    // size; the icon and the buttons are about as wide as the bar is high.
    QFont font = window->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int bar = metrics.height() + 10;
    return metrics.horizontalAdvance(title) + 4 * bar + 16;
}

void apply(QWidget* window, QSize wanted, bool fitTitle) {
    if (window == nullptr) return;
    // Polishing applies the style and font, on which the size hints and the title width depend.
    window->ensurePolished();
    QSize hint = window->sizeHint().expandedTo(window->minimumSizeHint()).expandedTo(window->minimumSize());
    hint = hint.expandedTo(QSize(0, 0));
    if (fitTitle) hint.setWidth(qMax(hint.width(), titleWidth(window)));
    hint = hint.boundedTo(window->maximumSize());

    Request request;
    request.hint = hint;
    request.wanted = wanted.isValid() ? wanted.boundedTo(window->maximumSize()) : QSize();
    QWidget* owner = window->parentWidget() != nullptr ? window->parentWidget()->window() : nullptr;
    if (owner != nullptr && owner->isVisible()) request.over = owner->frameGeometry();
    // Qt sets WA_Moved in move(), so after the move at the end a later call keeps the place found
    // here.
    request.placed = window->testAttribute(Qt::WA_Moved);
    request.placedAt = window->pos();
    if (QWindow* handle = window->windowHandle()) request.frame = handle->frameMargins();

    // A placed window whose centre lies on no screen gets null here and falls through to its
    // owner's screen, then its own, then the primary one.
    QScreen* screen = request.placed ? QGuiApplication::screenAt(window->geometry().center()) : nullptr;
    if (screen == nullptr && owner != nullptr) screen = owner->screen();
    if (screen == nullptr) screen = window->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) request.available = screen->availableGeometry();

    const QRect geometry = compute(request);
    window->resize(geometry.size());
    window->move(geometry.topLeft() - QPoint(request.frame.left(), request.frame.top()));
}

}  // namespace initialgeometry
