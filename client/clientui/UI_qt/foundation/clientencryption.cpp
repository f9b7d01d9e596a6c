/*
 * Wraps the crypto helpers for the client: SHA-512 digests, random bytes, password ciphers with a
 * salt, and the signature check on files. Constructing an object registers the algorithms and
 * starts the random generator behind m_prng, which randomBytes draws from and the destructor
 * releases. Helper failures that pass through checkError or checkResult are logged and turn into a
 * false or shortened result. The signature check does not use the generator; the key it works with
 * is shared by all objects.
 */
#include "foundation/clientencryption.h"

#include <QIODevice>

#include <vmxclient/vmxclient.h>

#include "foundation/builtinsignaturekey.h"
#include "foundation/clientencryptionglue.h"
#include "foundation/saltedcipher.h"
#include "foundation/uilog.h"

namespace {

// A signature file is read up to this many bytes; anything that fills it is
// not a signature.
constexpr qint64 kSignatureReadLimit = 2048;
// Raw bytes before encoding: 16 bytes become a Base64 salt of 24 characters.
constexpr int kSaltBytes = 16;

QByteArray& verificationKeyOverride() {
    static QByteArray key;
    return key;
}

// Crypto errors go with an empty channel. The library would end the process
// on CRITICAL, and stored data or a damaged file can reach these lines, so
// the helper writes them at ERROR.
void logCryptoError(const QString& text) { uilog::write(LogLevel_CRITICAL, text, QString()); }

// The context must be a QIODevice pointer that went in as void*. The result follows
// QIODevice::read: the bytes read, 0 at the end, -1 on an error.
long long readFromDevice(void* context, unsigned char* buffer, long long size) {
    return static_cast<QIODevice*>(context)->read(reinterpret_cast<char*>(buffer), size);
}

}  // namespace

ClientEncryption::ClientEncryption() {
    registerAlgorithms();
    initialize();
}

ClientEncryption::~ClientEncryption() {
    if (m_prng) cryptoglue::yarrowDone(m_prng);
    m_prng = nullptr;
}

void ClientEncryption::registerAlgorithms() {
    const int rc = cryptoglue::registerCryptoAlgorithms();
    if (rc != 0) logCryptoError(cryptoglue::tomcryptErrorToString(rc));
}

bool ClientEncryption::initialize() {
    // A second start would overwrite the pointer to the running generator, which then could not be
    // released.
    if (m_prng) {
        uilog::write(LogLevel_ERROR, QStringLiteral("ClientEncryption::initialize called more that once"), QString());
        return false;
    }
    return checkError(cryptoglue::yarrowStart(&m_prng));
}

bool ClientEncryption::checkError(int code) {
    if (code == 0) return true;
    uilog::write(LogLevel_ERROR, cryptoglue::tomcryptErrorToString(code), QString());
    return false;
}

// The reverse of checkError: here the argument is a byte count, so 0 is the failure.
bool ClientEncryption::checkResult(unsigned long count) {
    if (count != 0) return true;
    uilog::write(LogLevel_ERROR, cryptoglue::tomcryptErrorToString(0), QString());
    return false;
}

QByteArray ClientEncryption::sha512(const QByteArray& data) {
    QByteArray digest(64, '\0');
    unsigned long length = static_cast<unsigned long>(digest.size());
    const int rc = cryptoglue::sha512Memory(reinterpret_cast<const unsigned char*>(data.constData()),
                                            static_cast<unsigned long>(data.size()),
                                            reinterpret_cast<unsigned char*>(digest.data()), &length);
    // A failed hash gives no digest rather than 64 bytes the hash never
    // wrote: a cipher keyed from those would encrypt under a fixed key.
    if (!checkError(rc)) return QByteArray();
    // length went in as the room available, 64, and comes back as the bytes written.
    digest.resize(static_cast<qsizetype>(length));
    return digest;
}

QByteArray ClientEncryption::randomBytes(int count) {
    if (count <= 0) return QByteArray();
    QByteArray out(count, '\0');
    const unsigned long got = cryptoglue::yarrowRead(reinterpret_cast<unsigned char*>(out.data()),
                                                     static_cast<unsigned long>(count), m_prng);
    checkResult(got);
    // Cuts off bytes the generator did not fill, so the result can be shorter than count, or
    // empty.
    out.resize(static_cast<qsizetype>(got));
    return out;
}

// The caller owns the returned cipher. Each call draws a new salt, so reading the data later takes
// the same salt through createCipherWithSalt.
SaltedCipher* ClientEncryption::createCipher(const QString& password) {
    const QString salt = QString::fromLatin1(randomBytes(kSaltBytes).toBase64());
    return new SaltedCipher(salt, password);
}

SaltedCipher* ClientEncryption::createCipherWithSalt(const QString& salt, const QString& password) {
    return new SaltedCipher(salt, password);
}

bool ClientEncryption::verifyFileSignature(QIODevice& data, QIODevice& signature, int keyType) {
    if (keyType != 0) logCryptoError(QStringLiteral("INVALID KEY TYPE"));

    if (!data.open(QIODevice::ReadOnly)) return false;
    unsigned char digest[20];
    unsigned long digestLength = sizeof digest;
    const int hashed = cryptoglue::sha1OfReader(readFromDevice, &data, digest, &digestLength);
    // Closed before the result is looked at, so a failed hash does not leave the device open.
    data.close();
    if (hashed != 0) return false;

    if (!signature.open(QIODevice::ReadOnly)) return false;
    const QByteArray sig = signature.read(kSignatureReadLimit);
    signature.close();
    // A signature of 2047 bytes still passes; a file of 2048 or more fills the read and is
    // refused, as is an empty one.
    if (sig.size() < 1 || sig.size() > kSignatureReadLimit - 1) return false;

    const QByteArray& override = verificationKeyOverride();
    const unsigned char* key = override.isEmpty() ? builtinsignaturekey::kDer
                                                  : reinterpret_cast<const unsigned char*>(override.constData());
    const unsigned long keyLength =
        override.isEmpty() ? builtinsignaturekey::kDerSize : static_cast<unsigned long>(override.size());
    // Starts at 0, so a call that never sets it counts as a rejection.
    int valid = 0;
    const int rc = cryptoglue::verifyRsaPssSha1(key, keyLength, reinterpret_cast<const unsigned char*>(sig.constData()),
                                                static_cast<unsigned long>(sig.size()), digest, digestLength, &valid);
    return rc == 0 && valid == 1;
}

// Applies to every object from the next check on; an empty array brings back the built-in key.
void ClientEncryption::setVerificationKeyForTesting(const QByteArray& der) { verificationKeyOverride() = der; }
