#include "punycode.h"

#include <limits>

namespace {

constexpr uint32_t kBase = 36;
constexpr uint32_t kTMin = 1;
constexpr uint32_t kTMax = 26;
constexpr uint32_t kSkew = 38;
constexpr uint32_t kDamp = 700;
constexpr uint32_t kInitialBias = 72;
constexpr uint32_t kInitialN = 0x80;
constexpr char kDelimiter = '-';
constexpr uint32_t kMaxInt = std::numeric_limits<uint32_t>::max();

char encodeDigit(uint32_t d) {
    // 0..25 are a..z, 26..35 are 0..9.
    return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

uint32_t adapt(uint32_t delta, uint32_t numPoints, bool firstTime) {
    delta = firstTime ? delta / kDamp : delta >> 1;
    delta += delta / numPoints;
    uint32_t k = 0;
    while (delta > ((kBase - kTMin) * kTMax) / 2) {
        delta /= kBase - kTMin;
        k += kBase;
    }
    return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

}  // namespace

int punycodeEncode(const uint32_t* input, size_t inputLength, char* output, size_t* outputLength) {
    const size_t maxOut = *outputLength;
    size_t out = 0;
    for (size_t j = 0; j < inputLength; ++j) {
        if (input[j] < 0x80) {
            if (maxOut - out < 2) return PunycodeBigOutput;
            output[out++] = static_cast<char>(input[j]);
        }
    }
    if (inputLength > kMaxInt) return PunycodeOverflow;
    uint32_t h = static_cast<uint32_t>(out);
    const uint32_t b = h;
    if (b > 0) output[out++] = kDelimiter;

    uint32_t n = kInitialN;
    uint32_t delta = 0;
    uint32_t bias = kInitialBias;
    while (h < inputLength) {
        uint32_t m = kMaxInt;
        for (size_t j = 0; j < inputLength; ++j)
            if (input[j] >= n && input[j] < m) m = input[j];
        if (m - n > (kMaxInt - delta) / (h + 1)) return PunycodeOverflow;
        delta += (m - n) * (h + 1);
        n = m;
        for (size_t j = 0; j < inputLength; ++j) {
            if (input[j] < n) {
                if (++delta == 0) return PunycodeOverflow;
            }
            if (input[j] == n) {
                uint32_t q = delta;
                for (uint32_t k = kBase;; k += kBase) {
                    if (out >= maxOut) return PunycodeBigOutput;
                    const uint32_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
                    if (q < t) break;
                    output[out++] = encodeDigit(t + (q - t) % (kBase - t));
                    q = (q - t) / (kBase - t);
                }
                if (out >= maxOut) return PunycodeBigOutput;
                output[out++] = encodeDigit(q);
                bias = adapt(delta, h + 1, h == b);
                delta = 0;
                ++h;
            }
        }
        ++delta;
        ++n;
    }
    *outputLength = out;
    return PunycodeSuccess;
}
