#pragma once
// The client side of a TCPConnectionBase; the server-list client asks for a
// blocking one.

#include "accounting/tcpconnectionbase.h"

namespace Vocamesh3Accounting {

class TCPClientConnection : public TCPConnectionBase {
public:
    TCPClientConnection(const NetworkAddress& address, bool nonBlocking)
        : TCPConnectionBase(address, nonBlocking) {}
    ~TCPClientConnection() override = default;
};

}  // namespace Vocamesh3Accounting
