#include "shell/statuswhisperdisplay.h"

#include <QMouseEvent>

#include "shell/statusdisplay.h"

StatusWhisperDisplay::StatusWhisperDisplay(QWidget* parent, int size) : QLabel(parent) {
    setPixmap(statusIndicatorPixmap(QStringLiteral("16x16_whisperlists.png"), size));
}

void StatusWhisperDisplay::onWhisperReceived(uint64 serverConnectionHandlerID) {
    m_scHandlerID = serverConnectionHandlerID;
    show();
}

void StatusWhisperDisplay::mousePressEvent(QMouseEvent* event) {
    emit showWhisperHistory(m_scHandlerID);
    event->accept();
    hide();
}
