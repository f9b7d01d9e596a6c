#include "foundation/scramble.h"

#include <QByteArray>

namespace {

// Stored values are read back with these, so they never change between
// builds.
constexpr char kFirstKey[] = "Qm7RtV2xLp9KzW";
constexpr char kSecondKey[] = "h3NcY8dJs5GbUe";
constexpr int kOffset = 7;
static_assert(sizeof(kFirstKey) - 1 == 14 && sizeof(kSecondKey) - 1 == 14, "keys are 14 characters");

QByteArray byteStep(const QByteArray& data, bool secondKey) {
    const char* key = secondKey ? kSecondKey : kFirstKey;
    constexpr int keyLength = sizeof(kFirstKey) - 1;
    QByteArray out(data.size(), '\0');
    for (qsizetype i = 0; i < data.size(); ++i) {
        const unsigned mask = (static_cast<unsigned char>(key[i % keyLength]) + static_cast<unsigned>(i) + kOffset) & 0xFFu;
        out[i] = static_cast<char>(static_cast<unsigned char>(data[i]) ^ mask);
    }
    return out;
}

}  // namespace

QString scrambleText(const QString& text, bool secondKey) {
    const QByteArray x = byteStep(text.toLatin1(), secondKey);
    const QByteArray z = byteStep(x.toBase64(), secondKey);
    return QString::fromLatin1(z.toBase64());
}

QString unscrambleText(const QString& text, bool secondKey) {
    const QByteArray x = byteStep(QByteArray::fromBase64(text.toLatin1()), secondKey);
    return QString::fromLatin1(byteStep(QByteArray::fromBase64(x), secondKey));
}
