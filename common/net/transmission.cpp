#include "common/net/transmission.h"

#include "common/errorcodes.h"
#include "common/packet/transportlog.h"

void TransmissionReceiveBase::removeConnection(uint16_t) {}

void TransmissionReceiveBase::serverOperation3() { TRANSPORT_ASSERT_TEXT(false, "false", "PktHandler"); }

void TransmissionReceiveBase::serverOperation4() { reportServerOperation(); }

void TransmissionReceiveBase::serverOperation5() { reportServerOperation(); }

uint64_t TransmissionReceiveBase::serverOperation6() {
    reportServerOperation();
    return 0;
}

uint16_t TransmissionReceiveBase::serverOperation7() {
    reportServerOperation();
    return 0;
}

uint64_t TransmissionReceiveBase::serverOperation8() {
    reportServerOperation();
    return 0;
}

void TransmissionReceiveBase::sendPacket(std::unique_ptr<OutgoingPacket>) {}

void TransmissionReceiveBase::reportServerOperation() const {
    transportlog::log(errorCodeToMessage(ERROR_not_implemented), transportlog::CRITICAL, "PktHandler",
                      m_receiverHandlerId);
}
