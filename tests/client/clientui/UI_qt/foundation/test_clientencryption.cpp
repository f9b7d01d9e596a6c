// Client encryption: digests, the salted counter-mode cipher and the check of
// signed files, against answers made with the openssl program.

#include <QBuffer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include "common/cpu_aes.h"
#include "foundation/builtinsignaturekey.h"
#include "foundation/clientencryption.h"
#include "foundation/clientencryptionglue.h"
#include "foundation/saltedcipher.h"
#include "secretstestsupport.h"

using secretstest::openssl;

namespace {

// Compares hashes, cipher output and signature checks with answers from the openssl program,
// either run during the test or kept here as hex and Base64 text. initTestCase makes one RSA key
// pair for the whole run; sign uses the private half, and tests that expect a good signature set
// the public half as verification key. Two cipher tests go through both AES paths, which must give
// the same bytes. The forced software path and the verification key are global, so cleanup resets
// them after each test and each data row.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The little-endian counter blocks start, start+1, ... as the cipher counts
// them (byte 0 least significant, carry through all 16 bytes).
QByteArray counterBlocks(QByteArray counter, int count) {
    QByteArray blocks;
    for (int k = 0; k < count; ++k) {
        blocks += counter;
        for (int i = 0; i < 16; ++i) {
            counter[i] = static_cast<char>(static_cast<unsigned char>(counter[i]) + 1);
            // Only a byte that wraps to 0 carries into the next. From fe ff .. ff 7f the second
            // block begins with ff; the third has fifteen zero bytes and 80 on top.
            if (counter[i] != 0) break;
        }
    }
    return blocks;
}

// The file is closed when f goes out of scope, so the bytes are written out before a test opens
// the path again. If it cannot be opened, the result is empty.
QByteArray writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QByteArray();
    f.write(bytes);
    return bytes;
}

}  // namespace

class TestClientEncryption : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void sha512KnownAnswers_data();
    void sha512KnownAnswers();
    void counterModeCountsLittleEndianOverTheWholeBlock_data();
    void counterModeCountsLittleEndianOverTheWholeBlock();
    void saltedCipherKnownAnswer();
    void saltedCipherEdgeCases();
    void freshSaltsDiffer();
    void glueRefusesWhatLibTomCryptWouldAbortOn();
    void errorTexts_data();
    void errorTexts();

    void signatureCases_data();
    void signatureCases();
    void otherKeyTypeIsLoggedAndStillChecked();
    void builtInKeyRefusesTheTestSignature();
    void builtInKeyIsA1024BitPublicKey();

private:
    QTemporaryDir m_dir;
    QByteArray m_publicKey;
    QString m_privateKeyPath;
    bool m_opensslOk = false;

    // Signs `data` like the release tooling: RSA-PSS over its SHA-1, salt 8.
    QByteArray sign(const QByteArray& data);
};

void TestClientEncryption::initTestCase() {
    QVERIFY(m_dir.isValid());
    ClientEncryption::instance();
    m_privateKeyPath = m_dir.filePath(QStringLiteral("key.pem"));
    bool ok = false;
    // A 1024-bit key gives signatures of 128 bytes, the length the signature rows count on.
    openssl({QStringLiteral("genrsa"), QStringLiteral("-out"), m_privateKeyPath, QStringLiteral("1024")}, {}, &ok);
    QVERIFY2(ok, "openssl genrsa failed");
    m_publicKey = openssl({QStringLiteral("rsa"), QStringLiteral("-in"), m_privateKeyPath,
                           QStringLiteral("-RSAPublicKey_out"), QStringLiteral("-outform"), QStringLiteral("DER")},
                          {}, &ok);
    QVERIFY2(ok, "openssl rsa failed");
    // The DER form has 3 bytes of outer header, 4 + 128 for the modulus with its header and
    // leading zero, and 5 for the exponent 65537: 140 in all.
    QCOMPARE(m_publicKey.size(), 140);
    m_opensslOk = true;
}

void TestClientEncryption::cleanup() {
    setForceSoftwareAes(false);
    // An empty key brings back the built-in one. builtInKeyRefusesTheTestSignature relies on this,
    // as it sets no key itself.
    ClientEncryption::setVerificationKeyForTesting({});
}

// Works in two steps because pkeyutl signs a finished digest, not the data. The digest must be
// binary, and the padding, salt length and hash must match what the verification expects. The
// result is empty when hashing fails.
QByteArray TestClientEncryption::sign(const QByteArray& data) {
    bool ok = false;
    const QByteArray digest = openssl({QStringLiteral("dgst"), QStringLiteral("-sha1"), QStringLiteral("-binary")}, data, &ok);
    if (!ok) return QByteArray();
    return openssl({QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-inkey"), m_privateKeyPath,
                    QStringLiteral("-pkeyopt"), QStringLiteral("rsa_padding_mode:pss"), QStringLiteral("-pkeyopt"),
                    QStringLiteral("rsa_pss_saltlen:8"), QStringLiteral("-pkeyopt"), QStringLiteral("digest:sha1")},
                   digest, &ok);
}

void TestClientEncryption::sha512KnownAnswers_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("digest");
    // Made with: printf '<text>' | openssl dgst -sha512
    QTest::newRow("empty") << QByteArray()
                           << hex("cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff83"
                                  "18d2877eec2f63b931bd47417a81a538327af927da3e");
    QTest::newRow("abc") << QByteArray("abc")
                         << hex("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba"
                                "3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    // 100000 bytes i % 251, made by a short script piped into openssl dgst -sha512.
    QByteArray longer(100000, '\0');
    // A period of 251 does not line up with the 128-byte blocks of SHA-512, so neighbouring blocks
    // differ. 100000 bytes are 781 blocks and 32 bytes, so the end is a partial block.
    for (int i = 0; i < longer.size(); ++i) longer[i] = static_cast<char>(i % 251);
    QTest::newRow("100000 bytes") << longer
                                  << hex("9a63314a71907982aa89ca2dfd6e22b5c5a436df3a7b55f93785d7f7971324a3fd500ae72e06"
                                         "6a5367b1f2d407a820503c6e2f13df5885f83a49aedb0706db84");
}

void TestClientEncryption::sha512KnownAnswers() {
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, digest);
    QCOMPARE(ClientEncryption::instance()->sha512(data), digest);
}

void TestClientEncryption::counterModeCountsLittleEndianOverTheWholeBlock_data() {
    QTest::addColumn<bool>("software");
    QTest::newRow("software AES") << true;
    // Without AES in the processor this row would only repeat the software path, so it is left
    // out.
    if (hasHardwareAes()) QTest::newRow("processor AES") << false;
}

void TestClientEncryption::counterModeCountsLittleEndianOverTheWholeBlock() {
    QFETCH(bool, software);
    // Has to come before ctrStart, because the key record made there already belongs to one of the
    // two paths.
    setForceSoftwareAes(software);
    QByteArray key(32, '\0');
    for (int i = 0; i < 32; ++i) key[i] = static_cast<char>(i);
    // Low byte 0xfe and 0xff above it: block 2 carries into the top byte.
    const QByteArray counter = hex("feffffffffffffffffffffffffffff7f");

    // Key stream of an independent AES: openssl over the counter blocks.
    bool ok = false;
    // The counter-mode key stream is the plain encryption of the counter blocks, so ECB over them
    // gives the expected bytes. -nopad keeps openssl from adding a fifth block to the 64 bytes.
    const QByteArray expected =
        openssl({QStringLiteral("enc"), QStringLiteral("-aes-256-ecb"), QStringLiteral("-nopad"), QStringLiteral("-K"),
                 QString::fromLatin1(key.toHex())},
                counterBlocks(counter, 4), &ok);
    QVERIFY(ok);
    // The same, made once with that command and kept, in case the helper
    // above counts wrongly in the same way as the code under test.
    QCOMPARE(expected, hex("2244fd94e1afdc0bcc2bb90d4dce1f8ac52efbb934323df55f5475e9c12aad1cd5114715d89cdf34401d761fd7"
                           "fdfa858310c9779c4de29bfc9543d962b43b46"));

    symmetric_CTR* ctx = nullptr;
    QCOMPARE(cryptoglue::ctrStart(reinterpret_cast<const unsigned char*>(key.constData()),
                                  reinterpret_cast<const unsigned char*>(counter.constData()), &ctx),
             0);
    QVERIFY(ctx);
    // The row runs on the path it names.
    if (hasHardwareAes()) {
        // On such a processor the registered cipher is the hardware one in both rows; the forced
        // software path shows only in the key record.
        QVERIFY(cipher_descriptor[find_cipher("rijndael")].setup == hardwareAesDescriptor().setup);
        QCOMPARE(isSoftwareKeyRecord(ctx->key), software);
    }
    QByteArray stream(64, '\0');
    // In two uneven calls: the key stream runs on from call to call.
    const QByteArray zeros(64, '\0');
    auto* out = reinterpret_cast<unsigned char*>(stream.data());
    const auto* in = reinterpret_cast<const unsigned char*>(zeros.constData());
    // 21 bytes end 5 bytes into the second block. The next call has to use the other 11 before it
    // counts on, then two full blocks: 11 + 32 = 43.
    QCOMPARE(cryptoglue::ctrEncrypt(in, out, 21, ctx), 0);
    QCOMPARE(cryptoglue::ctrEncrypt(in + 21, out + 21, 43, ctx), 0);
    QCOMPARE(cryptoglue::ctrDone(ctx), 0);
    QCOMPARE(stream.toHex(), expected.toHex());
}

void TestClientEncryption::saltedCipherKnownAnswer() {
    // Key and counter: SHA-512 of salt + password (openssl dgst -sha512),
    // bytes 0-31 and 32-47; the ciphertext is the plaintext XOR openssl's
    // AES-256-ECB of the little-endian counter blocks.
    const QString salt = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");
    // The two letters outside ASCII pin down how the password is turned into bytes before hashing;
    // another encoding would give another key.
    const QString password = QString::fromUtf8("p\xc3\xa4ssw\xc3\xb6rd");
    const QByteArray plain("\n[Bookmarks]\nb1%2Fpassword=se=cret\n\n[Identities]\nid_1=V2kqIGlkZW50aXR5\n");
    const QByteArray cipherText = QByteArray::fromBase64(
        "EUkyrWtQOcKAWt/nOCuUhUrMrYZdisl1Qc+lSXcxbxP+fuTBSsKx7dsDm8OsLC4btucL3xDkNcHy5oe2vqi9JHosFXixHIo=");
    // Four full blocks and 7 bytes, so the answer also covers a partial last block. The ciphertext
    // has the same length, without padding.
    QCOMPARE(plain.size(), 71);

    for (bool software : {true, false}) {
        setForceSoftwareAes(software);
        SaltedCipher enc(salt, password);
        QCOMPARE(enc.salt(), salt);
        QByteArray out;
        QVERIFY(enc.encrypt(plain, out));
        QCOMPARE(out.toHex(), cipherText.toHex());
        // A second object does the decryption, so salt and password alone must be enough to read
        // the data back.
        SaltedCipher dec(salt, password);
        QByteArray back;
        QVERIFY(dec.decrypt(cipherText, back));
        QCOMPARE(back, plain);
    }
}

void TestClientEncryption::saltedCipherEdgeCases() {
    const QString salt = QStringLiteral("c2FsdHNhbHRzYWx0c2FsdA==");
    QByteArray a, b;
    // Same salt and password: same ciphertext.
    const QByteArray text("seventeen bytes!!");
    QCOMPARE(text.size(), 17);
    QVERIFY(SaltedCipher(salt, QStringLiteral("pw")).encrypt(text, a));
    QVERIFY(SaltedCipher(salt, QStringLiteral("pw")).encrypt(text, b));
    QCOMPARE(a, b);
    QCOMPARE(a.size(), 17);
    QVERIFY(a != text);
    QByteArray back;
    QVERIFY(SaltedCipher(salt, QStringLiteral("pw")).decrypt(a, back));
    QCOMPARE(back, text);
    // Another password or salt: another key stream.
    QVERIFY(SaltedCipher(salt, QStringLiteral("pW")).encrypt(text, b));
    QVERIFY(a != b);
    // The salt is a short plain word here: neither 16 bytes nor valid Base64 is demanded of it.
    QVERIFY(SaltedCipher(QStringLiteral("other"), QStringLiteral("pw")).encrypt(text, b));
    QVERIFY(a != b);
    // Nothing in, nothing out.
    QByteArray empty("x");
    QVERIFY(SaltedCipher(salt, QStringLiteral("pw")).encrypt(QByteArray(), empty));
    QVERIFY(empty.isEmpty());
}

void TestClientEncryption::freshSaltsDiffer() {
    QSet<QString> salts;
    for (int i = 0; i < 32; ++i) {
        // The cipher belongs to the caller, hence the delete at the end of each round.
        SaltedCipher* c = ClientEncryption::instance()->createCipher(QStringLiteral("pw"));
        // 16 random bytes make 24 characters of Base64: six groups of four, the last one padded.
        QCOMPARE(c->salt().size(), 24);
        QCOMPARE(QByteArray::fromBase64(c->salt().toLatin1()).size(), 16);
        salts.insert(c->salt());
        delete c;
    }
    QCOMPARE(salts.size(), 32);
    QCOMPARE(ClientEncryption::instance()->randomBytes(100).size(), 100);
}

void TestClientEncryption::glueRefusesWhatLibTomCryptWouldAbortOn() {
    unsigned char digest[20] = {};
    // One byte less than a SHA-1 digest needs. The glue has to answer with its own error code,
    // because LibTomCrypt's argument checks end the process by default.
    unsigned long length = 19;
    // Returning 0 means the end of the data, so with a large enough digest buffer this reader
    // stands for an empty input. A negative result, as in failingRead, is a read error.
    auto neverRead = [](void*, unsigned char*, long long) -> long long { return 0; };
    QCOMPARE(cryptoglue::sha1OfReader(neverRead, nullptr, digest, &length), static_cast<int>(cryptoglue::kErrorDigestSize));
    length = 20;
    auto failingRead = [](void*, unsigned char*, long long) -> long long { return -1; };
    QCOMPARE(cryptoglue::sha1OfReader(failingRead, nullptr, digest, &length), static_cast<int>(cryptoglue::kErrorRead));
    // SHA-1 of nothing (openssl dgst -sha1 of an empty input).
    QCOMPARE(cryptoglue::sha1OfReader(neverRead, nullptr, digest, &length), 0);
    QCOMPARE(QByteArray(reinterpret_cast<char*>(digest), 20).toHex(), QByteArray("da39a3ee5e6b4b0d3255bfef95601890afd80709"));

    // Neither true nor false, so finding 0 afterwards shows that the function sets the result even
    // when it refuses the call.
    int valid = 7;
    const unsigned char sig[1] = {1};
    // Key and signature pointers are in order here, so the digest length of 19 is what gets
    // refused.
    QCOMPARE(cryptoglue::verifyRsaPssSha1(reinterpret_cast<const unsigned char*>(m_publicKey.constData()),
                                          static_cast<unsigned long>(m_publicKey.size()), sig, 1, digest, 19, &valid),
             static_cast<int>(cryptoglue::kErrorDigestSize));
    QCOMPARE(valid, 0);
    QVERIFY(cryptoglue::verifyRsaPssSha1(nullptr, 0, sig, 1, digest, 20, &valid) != 0);
    QVERIFY(cryptoglue::verifyRsaPssSha1(reinterpret_cast<const unsigned char*>(m_publicKey.constData()),
                                         static_cast<unsigned long>(m_publicKey.size()), nullptr, 0, digest, 20,
                                         &valid) != 0);
    // A damaged key is an error, not a crash.
    QVERIFY(cryptoglue::verifyRsaPssSha1(sig, 1, sig, 1, digest, 20, &valid) != 0);

    unsigned char block[4] = {};
    QVERIFY(cryptoglue::ctrEncrypt(block, block, 4, nullptr) != 0);
    QVERIFY(cryptoglue::ctrStart(nullptr, nullptr, nullptr) != 0);
    // This call returns a count of bytes, not an error code, so refusing the null state means 0.
    QCOMPARE(cryptoglue::yarrowRead(block, 4, nullptr), 0UL);
}

void TestClientEncryption::errorTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("-2") << -2 << "Error registering cipher (rijndael)";
    QTest::newRow("-3") << -3 << "Error registering prng (yarrow)";
    QTest::newRow("-4") << -4 << "Error registering hash (sha512)";
    QTest::newRow("-5") << -5 << "cipher unregistered";
    QTest::newRow("-6") << -6 << "prng unregistered";
    QTest::newRow("-7") << -7 << "hash unregistered";
    QTest::newRow("-8") << -8 << "invalid block size for rijndael";
    QTest::newRow("-9") << -9 << "unable to allocate new memory";
    // -10, -11 and -1 lie just outside the codes -2 to -9 that have a text of their own, and share
    // the fallback.
    QTest::newRow("-10") << -10 << "unknown custom tomcrypt error";
    QTest::newRow("-11") << -11 << "unknown custom tomcrypt error";
    QTest::newRow("-1") << -1 << "unknown custom tomcrypt error";
    // From 0 upwards the text is LibTomCrypt's own. It is asked for here, not copied, so the row
    // follows the library in use.
    QTest::newRow("0") << 0 << QString::fromUtf8(error_to_string(0));
    QTest::newRow("3") << 3 << QString::fromUtf8(error_to_string(3));
}

void TestClientEncryption::errorTexts() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(cryptoglue::tomcryptErrorToString(code), text);
    // Guards the rows whose text comes from the library, where two empty texts would compare as
    // equal.
    QVERIFY(!text.isEmpty());
}

void TestClientEncryption::signatureCases_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<bool>("expected");

    QByteArray plugin(200000, '\0');  // more than three read chunks
    // i * 7 alone repeats every 256 bytes. The shifted part changes every 512 bytes, so chunks
    // hashed twice or in the wrong order are more likely to show.
    for (int i = 0; i < plugin.size(); ++i) plugin[i] = static_cast<char>((i * 7) ^ (i >> 9));
    // Qt Test runs initTestCase before it asks for rows, so the key file is already there.
    const QByteArray good = sign(plugin);
    QCOMPARE(good.size(), 128);

    QTest::newRow("good signature") << plugin << good << true;
    QByteArray changed = plugin;
    // Far into the data, so a check that hashed only the beginning would wrongly accept it.
    changed[150000] = static_cast<char>(changed[150000] ^ 1);
    QTest::newRow("one data byte changed") << changed << good << false;
    QByteArray badSig = good;
    // Flips a single bit and keeps the length at 128, so the refusal has to come from the RSA
    // check and not from the size.
    badSig[5] = static_cast<char>(badSig[5] ^ 0x40);
    QTest::newRow("one signature byte changed") << plugin << badSig << false;
    QTest::newRow("empty signature") << plugin << QByteArray() << false;
    // This row and the next begin with the good signature, so reading just its 128 bytes and
    // ignoring the rest would wrongly pass.
    QTest::newRow("2048-byte signature") << plugin << (good + QByteArray(2048 - good.size(), 'x')) << false;
    QTest::newRow("2047-byte signature") << plugin << (good + QByteArray(2047 - good.size(), 'x')) << false;
    QTest::newRow("short signature") << plugin << good.left(127) << false;
    // Empty data is no error in itself: with a signature made over nothing it verifies.
    QTest::newRow("empty data") << QByteArray() << sign(QByteArray()) << true;
}

void TestClientEncryption::signatureCases() {
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, signature);
    QFETCH(bool, expected);
    ClientEncryption::setVerificationKeyForTesting(m_publicKey);
    const QString dataPath = m_dir.filePath(QStringLiteral("plugin.so"));
    const QString sigPath = m_dir.filePath(QStringLiteral("plugin.so.sig"));
    // Both files are rewritten for each row. Opening them for writing cuts off the old content, so
    // a shorter signature keeps no tail of the previous one.
    writeFile(dataPath, data);
    writeFile(sigPath, signature);
    QFile dataFile(dataPath), sigFile(sigPath);
    // The files are handed over closed. The function opens them itself and must close both again,
    // whether the answer is true or false.
    QCOMPARE(ClientEncryption::instance()->verifyFileSignature(dataFile, sigFile, 0), expected);
    QVERIFY(!dataFile.isOpen());
    QVERIFY(!sigFile.isOpen());
}

void TestClientEncryption::otherKeyTypeIsLoggedAndStillChecked() {
    ClientEncryption::setVerificationKeyForTesting(m_publicKey);
    QBuffer data, sig;
    data.setData("control plug-in");
    sig.setData(sign(data.data()));
    secretstest::LogCatcher log;
    // The last argument is the key type. 1 gets a line in the log, but the result still depends on
    // the signature alone.
    QVERIFY(ClientEncryption::instance()->verifyFileSignature(data, sig, 1));
    QVERIFY2(log.contains(QStringLiteral("INVALID KEY TYPE")), qPrintable(log.all()));
    // Written where the library does not end the process, empty channel.
    for (const auto& line : log.lines)
        if (line.text == QLatin1String("INVALID KEY TYPE")) {
            QVERIFY(line.level >= 1);
            QVERIFY(line.channel.isEmpty());
        }

    // A data device that cannot be opened is simply false.
    QFile missing(m_dir.filePath(QStringLiteral("absent")));
    QBuffer sig2;
    // The signature is the valid one from above, so the absent data file is what makes the answer
    // false.
    sig2.setData(sig.data());
    QVERIFY(!ClientEncryption::instance()->verifyFileSignature(missing, sig2, 0));
}

void TestClientEncryption::builtInKeyRefusesTheTestSignature() {
    QBuffer data, sig;
    data.setData("control plug-in");
    sig.setData(sign(data.data()));
    // Data and signature are made as in otherKeyTypeIsLoggedAndStillChecked, where the test key
    // accepts them. Here only the key differs, so it must be the reason for the refusal.
    QVERIFY(!ClientEncryption::instance()->verifyFileSignature(data, sig, 0));
}

void TestClientEncryption::builtInKeyIsA1024BitPublicKey() {
    rsa_key key;
    QCOMPARE(rsa_import(builtinsignaturekey::kDer, builtinsignaturekey::kDerSize, &key), 0);
    // A public type means that the imported bytes hold no private half.
    QCOMPARE(key.type, static_cast<int>(PK_PUBLIC));
    QCOMPARE(ltc_mp.count_bits(key.N), 1024);
    // rsa_import allocated the numbers inside key, so they are released only after the modulus has
    // been measured.
    rsa_free(&key);
}

QTEST_GUILESS_MAIN(TestClientEncryption)
#include "test_clientencryption.moc"
