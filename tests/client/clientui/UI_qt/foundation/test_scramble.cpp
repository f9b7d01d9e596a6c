// Scrambling of stored passwords: every text comes back, Latin-1 or not,
// and the stored form never changes between builds.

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
    void everyTextRoundTrips_data();
    void everyTextRoundTrips();
    void valuesStoredBeforeReadUnchanged_data();
    void valuesStoredBeforeReadUnchanged();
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

// Texts outside Latin-1 (which used to come back as "?") and Latin-1 texts
// beside them: each comes back whole with either key; a Latin-1 text keeps
// the plain Base64 form, any other is marked by its leading "~".
void TestScramble::everyTextRoundTrips_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("latin1Form");
    const struct {
        const char* name;
        QString text;
        bool latin1;
    } rows[] = {
        {"cyrillic", QString::fromUtf8("Пароль"), false},
        {"cjk", QString::fromUtf8("密码パスワード비밀번호"), false},
        {"emoji", QString::fromUtf8("pw \U0001F511\U0001F600"), false},
        {"latin-1 and cyrillic", QString::fromUtf8("P\u00e4ss \u00ff Пароль"), false},
        {"a single character above latin-1", QString(QChar(0x100)), false},
        {"latin-1 umlauts", QString::fromLatin1("\xc4\xd6\xdc\xe4\xf6\xfc\xdf"), true},
        {"ascii", QStringLiteral("secret"), true},
        {"starts with a tilde", QStringLiteral("~secret"), true},
        {"tilde and cyrillic", QString::fromUtf8("~Пароль"), false},
    };
    for (const auto& row : rows) QTest::newRow(row.name) << row.text << row.latin1;
}

void TestScramble::everyTextRoundTrips() {
    QFETCH(QString, text);
    QFETCH(bool, latin1Form);
    for (const bool secondKey : {false, true}) {
        const QString stored = scrambleText(text, secondKey);
        QCOMPARE(unscrambleText(stored, secondKey), text);
        static const QRegularExpression base64(QStringLiteral("^[A-Za-z0-9+/]+=*$"));
        QVERIFY2(base64.match(latin1Form ? stored : stored.mid(1)).hasMatch(), qPrintable(stored));
        QCOMPARE(stored.startsWith(QLatin1Char('~')), !latin1Form);
        // Readable as a value of the stored settings without escapes.
        for (const QChar c : stored) QVERIFY(c.unicode() < 0x80);
        if (!latin1Form) QVERIFY(unscrambleText(stored, !secondKey) != text);
    }
}

// Stored values written by earlier builds (computed with the code as it was
// before texts outside Latin-1 were kept): they must read back unchanged and
// a Latin-1 text must still be written exactly so.
void TestScramble::valuesStoredBeforeReadUnchanged_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("secondKey");
    QTest::addColumn<QString>("stored");
    QString all;
    for (int c = 0; c < 256; ++c) all += QChar(static_cast<char16_t>(c));
    QTest::newRow("all 256 latin-1 values, first key")
        << all << false
        << "Dz0SHydRS+gU2QwJ5D4k1Ck91x8n0ly5NlnVIxPJdyLKNhDgLvEPNPjq56gytcTOPIfp6yzo8ODh4SrTxq4S1MThxaao9t3C4cOOx+mJ"
           "6rD5lbf7y63EhaT48piaoPSJm8rPh5aGjIaW3NOjlNCnpOOvyo/a5tmAsqnyt5S4kobZvsq5yUm7nKDtW6ODZamifKCAUIh+v7xuhdlt"
           "qs90vqoUm1uQmGBocVSfL3A53kRMcbRjUEZMeJFFf3efeVtYbSB6e3thS3oSbjUIfSlndANCXw9LHTx2R29BE0lAGFRJGXJ/LXZqCGg5"
           "bUcAHgVRSSsMZEMxfxxSfTUTMxAXEgwQcMBjCCxh/hIHM31e5C55pAvLYwjfXlvHDDO8TjH0CsEqRszgOuIB5+nREeHNwAW11aTrzTva"
           "xNgS+P/FF9zy7e/R7aes5vf984P/8IjE2Yzq77/Fsus=";
    QTest::newRow("all 256 latin-1 values, second key")
        << all << true
        << "DUEnOwYpMxrmdHM/PD83Zj8zICgtCMYiP8cw9ehjKczmEPkH8CsQ2+bP+ALQ9rc27un+PPao65vUQ7nR6Q3r0stK38n4/dTz7fn57OTs"
           "n+7x/+nnsaDE+Yjt6sfvyfyPjauj+s6psPK7ybDojPmwqLOSteS4waWKnJqtr6C5puHmoJu4wKIysrm/ocDL89S0waKIj3qay2GAZD+y"
           "hl2b8WKBZaacOFFGfNulQ22BW0JL3E9bQmcQxm9rYsl0YwnJV29YWVfKa3RLeFFvKENSd05nMWp4XkJCNUQsQFtwaXs5K0cbMlUTehYT"
           "EzUQFRZfNREBZg00J1IpJxEFGAMJLBo1GzdJETdGVxMbIhYRQRYSEdgcW1EI8OxqWLxKKc0y93I/w/rB9ANI2dkcvAr/HhHXyayQW/ns"
           "qAqO58I13O/ozMAa7s7T/Nvpl6z3gNPY07PWydjz/JU=";
    const QString umlauts = QString::fromLatin1("\xc4\xd6\xdc\xe4\xf6\xfc\xdf \xa7\xb5\xff");
    QTest::newRow("umlauts and signs, first key") << umlauts << false << "Nj4PPworUuNvyyhlwwkzvg==";
    QTest::newRow("umlauts and signs, second key") << umlauts << true << "HhBlIQ0eOmzwKz8YUDIedA==";
    QTest::newRow("empty, first key") << QString() << false << QString();
    QTest::newRow("empty, second key") << QString() << true << QString();
}

void TestScramble::valuesStoredBeforeReadUnchanged() {
    QFETCH(QString, text);
    QFETCH(bool, secondKey);
    QFETCH(QString, stored);
    QCOMPARE(unscrambleText(stored, secondKey), text);
    QCOMPARE(scrambleText(text, secondKey), stored);
}

QTEST_GUILESS_MAIN(TestScramble)
#include "test_scramble.moc"
