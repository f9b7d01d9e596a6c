#pragma once
// One AES-256 counter-mode transform keyed by a salt and a password. The key
// stream runs on from call to call, so one object serves one encryption or
// one decryption; the secrets file makes a new one for every read and write.

#include <QByteArray>
#include <QString>
#include <tomcrypt.h>

class SaltedCipher {
public:
    // Key and initial counter: bytes 0-31 and 32-47 of SHA-512 over the
    // UTF-8 of salt followed by password.
    SaltedCipher(const QString& salt, const QString& password);
    ~SaltedCipher();
    SaltedCipher(const SaltedCipher&) = delete;
    SaltedCipher& operator=(const SaltedCipher&) = delete;

    // out gets in's size; false (logged) when the transform failed.
    bool encrypt(const QByteArray& in, QByteArray& out);
    bool decrypt(const QByteArray& in, QByteArray& out);

    QString salt() const { return m_salt; }

private:
    symmetric_CTR* m_context = nullptr;
    QString m_salt;
};
