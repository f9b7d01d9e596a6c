#include "foundation/saltedcipher.h"

#include "foundation/clientencryption.h"
#include "foundation/clientencryptionglue.h"
#include "foundation/uilog.h"

namespace {
constexpr int kKeyBytes = 256 / 8;
constexpr int kCounterBytes = 16;
}  // namespace

SaltedCipher::SaltedCipher(const QString& salt, const QString& password) : m_salt(salt) {
    ClientEncryption* crypto = ClientEncryption::instance();
    QByteArray keyHash = crypto->sha512((salt + password).toUtf8());
    if (keyHash.size() < 2 * kKeyBytes) {
        uilog::assertion(QStringLiteral("keyHash.size() >= 2* 256 / 8"));
        // Going on would read the key and the counter past the end of the
        // short digest. Without a context every encryption fails and is
        // logged, so nothing is written under a key nobody chose.
        return;
    }
    const auto* d = reinterpret_cast<const unsigned char*>(keyHash.constData());
    crypto->checkError(cryptoglue::ctrStart(d, d + kKeyBytes, &m_context));
    keyHash.fill('\0');
    static_assert(kKeyBytes + kCounterBytes <= 64, "key and counter come from one SHA-512 digest");
}

SaltedCipher::~SaltedCipher() {
    if (m_context) cryptoglue::ctrDone(m_context);
}

bool SaltedCipher::encrypt(const QByteArray& in, QByteArray& out) {
    out.resize(in.size());
    const int rc = cryptoglue::ctrEncrypt(reinterpret_cast<const unsigned char*>(in.constData()),
                                          reinterpret_cast<unsigned char*>(out.data()),
                                          static_cast<unsigned long>(in.size()), m_context);
    return ClientEncryption::instance()->checkError(rc);
}

bool SaltedCipher::decrypt(const QByteArray& in, QByteArray& out) {
    out.resize(in.size());
    const int rc = cryptoglue::ctrDecrypt(reinterpret_cast<const unsigned char*>(in.constData()),
                                          reinterpret_cast<unsigned char*>(out.data()),
                                          static_cast<unsigned long>(in.size()), m_context);
    return ClientEncryption::instance()->checkError(rc);
}
