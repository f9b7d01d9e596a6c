// Scrambling of stored passwords: every Latin-1 text comes back, and the
// stored form never changes between builds.

#include <QtTest>

#include "foundation/scramble.h"

class TestScramble : public QObject {
    Q_OBJECT

private slots:
    void everyByteValueRoundTrips_data();
    void everyByteValueRoundTrips();
    void storedFormIsFixed_data();
    void storedFormIsFixed();
    void keysAreNotInterchangeable();
};

void TestScramble::everyByteValueRoundTrips_data() {
    QTest::addColumn<bool>("secondKey");
    QTest::newRow("first key") << false;
    QTest::newRow("second key") << true;
}

void TestScramble::everyByteValueRoundTrips() {
    QFETCH(bool, secondKey);
    QString all;
    for (int c = 0; c < 256; ++c) {
        const QString one(QChar(static_cast<char16_t>(c)));
        QCOMPARE(unscrambleText(scrambleText(one, secondKey), secondKey), one);
        all += one;
    }
    // Longer than the key, so the index term of the mask wraps past 255 too.
    const QString longText = all + all;
    QCOMPARE(unscrambleText(scrambleText(longText, secondKey), secondKey), longText);
    QCOMPARE(scrambleText(QString(), secondKey), QString());
    QCOMPARE(unscrambleText(QString(), secondKey), QString());
    // The stored form is plain Base64 text.
    const QString stored = scrambleText(all, secondKey);
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/]+=*$")).match(stored).hasMatch());
}

void TestScramble::storedFormIsFixed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("secondKey");
    QTest::addColumn<QString>("stored");
    // Computed apart from this code from the byte step's definition.
    QTest::newRow("short, first key") << "secret" << false << "Ew0BNjMKUNE=";
    QTest::newRow("short, second key") << "secret" << true << "J31jXSwzNC8=";
    const QString longer = QString::fromLatin1("P\xe4ssw\xf6rd with a longer tail 0123456789");
    QTest::newRow("long, first key") << longer << false
                                     << "Gz8FJjMVVtMP5QBqtBIr83s//jgi7SDIbBP4FkH6Mk7ULxeRIMk1Hsvs9+k5tJvaPYbQlw==";
    QTest::newRow("long, second key") << longer << true
                                      << "PwJvBiwsPiHDPyEdJRM4CCQ9GTEeN/sGLsYj5s0bMufCS/4V7lYA/dX36FXX9foq6+7LUg==";
}

void TestScramble::storedFormIsFixed() {
    QFETCH(QString, text);
    QFETCH(bool, secondKey);
    QFETCH(QString, stored);
    QCOMPARE(scrambleText(text, secondKey), stored);
    QCOMPARE(unscrambleText(stored, secondKey), text);
}

void TestScramble::keysAreNotInterchangeable() {
    const QString stored = scrambleText(QStringLiteral("secret"), false);
    QVERIFY(unscrambleText(stored, true) != QStringLiteral("secret"));
    // A damaged stored value gives a wrong text, never a crash.
    QVERIFY(unscrambleText(QStringLiteral("!!not base64**"), false) != QStringLiteral("secret"));
}

QTEST_GUILESS_MAIN(TestScramble)
#include "test_scramble.moc"
