// The view's timers.

#include "serverview.h"

#include <QTimerEvent>

void ServerView::timerEvent(QTimerEvent* event) { ServerViewBase::timerEvent(event); }
