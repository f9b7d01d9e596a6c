// The server view's small helpers: texts the server limits are cut to their
// length without splitting a character made of two UTF-16 units.

#include <QtTest>

#include "serverviewsupport.h"

class TestServerViewSupport : public QObject {
    Q_OBJECT

private slots:
    void cutAtCharacterBoundary_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("expected");
        const QString face = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("shorter") << "leaving" << 80 << "leaving";
        QTest::newRow("exactly") << QString(80, 'a') << 80 << QString(80, 'a');
        QTest::newRow("plain cut") << QString(81, 'a') << 80 << QString(80, 'a');
        QTest::newRow("pair across the cut") << QString(79, 'a') + face + "b" << 80 << QString(79, 'a');
        QTest::newRow("pair before the cut") << QString(78, 'a') + face + "bc" << 80 << QString(78, 'a') + face;
        QTest::newRow("phonetic 30") << QString(29, 'p') + face << 30 << QString(29, 'p');
        QTest::newRow("only pairs") << face + face << 3 << face;
        QTest::newRow("empty") << QString() << 30 << QString();
    }
    void cutAtCharacterBoundary()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, expected);
        const QString cut = ::cutAtCharacterBoundary(text, length);
        QCOMPARE(cut, expected);
        QVERIFY(cut.size() <= length);
        QVERIFY(cut.isEmpty() || !cut.back().isHighSurrogate());
    }
};

QTEST_MAIN(TestServerViewSupport)
#include "tst_serverview_support.moc"
