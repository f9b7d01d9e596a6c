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

// Latin-1 texts keep the form they were always stored in, so files written
// before keep reading back. A text with other characters would lose them to
// "?" in Latin-1: it is stored as its UTF-8 bytes under the same two steps,
// behind a mark no Base64 text holds, so reading can tell the two apart.
constexpr QChar kUtf8Mark = QLatin1Char('~');

bool isLatin1(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0xFF) return false;
    return true;
}

QString scrambleBytes(const QByteArray& bytes, bool secondKey) {
    const QByteArray x = byteStep(bytes, secondKey);
    const QByteArray z = byteStep(x.toBase64(), secondKey);
    return QString::fromLatin1(z.toBase64());
}

QByteArray unscrambleBytes(QStringView text, bool secondKey) {
    const QByteArray x = byteStep(QByteArray::fromBase64(text.toLatin1()), secondKey);
    return byteStep(QByteArray::fromBase64(x), secondKey);
}

}  // namespace

QString scrambleText(const QString& text, bool secondKey) {
    if (isLatin1(text)) return scrambleBytes(text.toLatin1(), secondKey);
    return kUtf8Mark + scrambleBytes(text.toUtf8(), secondKey);
}

QString unscrambleText(const QString& text, bool secondKey) {
    if (text.startsWith(kUtf8Mark)) return QString::fromUtf8(unscrambleBytes(QStringView(text).mid(1), secondKey));
    return QString::fromLatin1(unscrambleBytes(text, secondKey));
}
