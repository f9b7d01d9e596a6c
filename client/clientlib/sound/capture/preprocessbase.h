/*
 * Sets the contract between a capture chain and its speech preprocessor: periods go in through
 * process, while settings and readings are addressed by text ident and answered with a result
 * code.
 */
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

class CaptureConnection;
class EncodeBase;

// The speech preprocessor interface of a capture chain.
class PreProcessBase {
public:
    explicit PreProcessBase(CaptureConnection* owner) : m_Owner(owner) {}
    virtual ~PreProcessBase() = default;
    PreProcessBase(const PreProcessBase&) = delete;
    PreProcessBase& operator=(const PreProcessBase&) = delete;

    virtual uint32_t getInfoValueFloat(const std::string& ident, float& value) = 0;
    virtual uint32_t getConfigValue(const std::string& ident, std::string& value) = 0;
    virtual uint32_t setConfigValue(const std::string& ident, const std::string& value) = 0;
    virtual void setEncoder(uint32_t inputRate, uint32_t outputRate, uint32_t inputPeriod, uint32_t outputPeriod,
                            EncodeBase* encoder) = 0;
    virtual void setCaptureChannels(uint32_t channels) = 0;
    virtual bool isEchoCanceling() const = 0;
    virtual uint32_t getPeriodSizeInSamples() const = 0;
    // One captured period (either pointer may be null).
    virtual void process(const int16_t* samples, const int16_t* echo) = 0;

protected:
    // Recursive, so a method that holds it can call another that takes it again on the same thread
    // without deadlock.
    std::recursive_mutex m_Lock;
    // Not owned: the destructor leaves it alone, so its lifetime is managed elsewhere.
    CaptureConnection* m_Owner;
    uint32_t m_InPeriodSamples = 0;
    uint32_t m_OutPeriodSamples = 0;
    uint32_t m_InSampleRate = 0;
};
