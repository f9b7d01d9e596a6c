/*
 * Passes the prompts' answer on as finished(int): button 0 as Yes, and 1, -1 or anything else as
 * No.
 */
#include "unfinishedtransfersquestion.h"

#include <QMessageBox>

namespace servertabs {

UnfinishedTransfersQuestion::UnfinishedTransfersQuestion(uint64 scHandlerID, QObject* parent)
    : QObject(parent), m_scHandlerID(scHandlerID) {}

void UnfinishedTransfersQuestion::answer(int button) {
    emit finished(button == 0 ? QMessageBox::Yes : QMessageBox::No);
}

}  // namespace servertabs
