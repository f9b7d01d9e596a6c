#pragma once
// The process's crypto service for the interface: the secrets file's
// ciphers, random bytes, SHA-512 and the signature check of signed files.

#include <QByteArray>
#include <QString>
#include <tomcrypt.h>

#include "foundation/singleton.h"

class QIODevice;
class SaltedCipher;

class ClientEncryption : public Singleton<ClientEncryption> {
    friend class Singleton<ClientEncryption>;

public:
    // Registers the algorithms once; a failure is logged with its text.
    void registerAlgorithms();
    // Starts the random generator; false (logged) when it already runs or
    // could not start.
    bool initialize();

    // True for 0; otherwise logs the code's text and returns false.
    bool checkError(int code);
    // True for a non-zero count; otherwise logs and returns false.
    bool checkResult(unsigned long count);

    QByteArray sha512(const QByteArray& data);
    QByteArray randomBytes(int count);

    // A cipher with a fresh salt (16 random bytes as base64); owned by the
    // caller.
    SaltedCipher* createCipher(const QString& password);
    SaltedCipher* createCipherWithSalt(const QString& salt, const QString& password);

    // Checks an RSA-PSS/SHA-1 signature of the data with the built-in key.
    // Both devices are given closed and are opened and closed here. Key type
    // 0 is the only one; any other is logged and checked with the built-in
    // key too.
    bool verifyFileSignature(QIODevice& data, QIODevice& signature, int keyType);

    // Tests: check signatures with this key (PKCS #1 DER) in place of the
    // built-in one; an empty array goes back to the built-in key.
    static void setVerificationKeyForTesting(const QByteArray& der);

private:
    ClientEncryption();
    ~ClientEncryption() override;

    prng_state* m_prng = nullptr;
};
