#pragma once
// Exceptions of the server-list transport layer. They carry their own copy of
// the message so that they stay valid after the throwing frame is gone.

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace Vocamesh3Accounting {

class VMXAException : public std::exception {
public:
    explicit VMXAException(std::string message) : m_message(std::move(message)) {}
    ~VMXAException() override = default;
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

// Thrown by IOBuffer reads that would pass the end of the data.
class VMXAIOBufferException : public VMXAException {
public:
    explicit VMXAIOBufferException(std::string message) : VMXAException(std::move(message)) {}
};

// Thrown by address resolution when host and port cannot make an address.
class VMXANetworkException : public VMXAException {
public:
    VMXANetworkException(std::string message, int32_t errorCode)
        : VMXAException(std::move(message)), m_errorCode(errorCode) {}
    int32_t errorCode() const noexcept { return m_errorCode; }

private:
    int32_t m_errorCode;
};

}  // namespace Vocamesh3Accounting
