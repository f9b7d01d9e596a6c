// The line of a broken invariant: the expression in quotes, "failed at", the
// caller's source path from the top of the tree and its line; written at
// ERROR with an empty channel, whatever path form the compiler was given.
#include <QtTest>

#include <vmxclient/vmxclient_types.h>

#include "foundation/uilog.h"

// Covers both ends of the assertion line: how it is written, and how isAssertionLineOf()
// recognises it for other tests. The text is fixed by both, so a change to the wording has to
// reach the writer and the matcher.
class TestUiLog : public QObject {
    Q_OBJECT

private slots:
    void sourcePath_data();
    void sourcePath();
    void lineOfTheCaller();
    void recognisedByTests_data();
    void recognisedByTests();
};

void TestUiLog::sourcePath_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("path");
    // The part before the tree and the file extension are both dropped.
    QTest::newRow("absolute") << "/work/tree/client/clientui/UI_qt/options/statusmodel.cpp"
                              << "client/clientui/UI_qt/options/statusmodel";
    QTest::newRow("from the build folder") << "../../client/clientui/UI_qt/tree/treelog.h"
                                           << "client/clientui/UI_qt/tree/treelog";
    QTest::newRow("relative already") << "client/clientui/pluginsupport_plugininfo.cpp"
                                      << "client/clientui/pluginsupport_plugininfo";
    // Backslashes become slashes first, so a Windows path is cut at the same place as the others.
    QTest::newRow("backslashes") << "C:\\src\\client\\clientui\\UI_qt\\bridge\\jumppad.cpp"
                                 << "client/clientui/UI_qt/bridge/jumppad";
    // A folder named like the top one deeper down: the last one counts.
    QTest::newRow("nested client folder") << "/home/client/src/client/clientui/UI_qt/x.cpp"
                                          << "client/clientui/UI_qt/x";
    // An extension is looked for in the file name only. Cutting at the last dot of the whole path
    // would leave "/a".
    QTest::newRow("a dot in a folder only") << "/a.b/client/clientui/Makefile" << "client/clientui/Makefile";
    // For a test the path starts one folder higher, at "tests", so it can't be confused with a
    // source of the same name under "client".
    QTest::newRow("a test") << "/w/tests/client/clientui/UI_qt/foundation/tst_uilog.cpp"
                            << "tests/client/clientui/UI_qt/foundation/tst_uilog";
    QTest::newRow("nothing") << "" << "";
}

void TestUiLog::sourcePath() {
    QFETCH(QString, file);
    QFETCH(QString, path);
    QCOMPARE(uilog::sourcePath(file.toUtf8().constData()), path);
}

void TestUiLog::lineOfTheCaller() {
    QList<std::tuple<int, QString, QString>> lines;
    // The observer holds `lines` by reference, so it has to be removed before the function
    // returns.
    uilog::setObserverForTesting(
        [&](int level, const QString& text, const QString& channel) { lines.append({level, text, channel}); });
    // The assertion has to stay on the very next line, with nothing put between the two, as its
    // own line number is what the text below expects.
    const int line = __LINE__ + 1;
    uilog::assertion(QStringLiteral("a \"quoted\" == b"));
    uilog::assertionAt(QStringLiteral("x"), "/s/client/clientui/UI_qt/shell/mainwindow.cpp", 77);
    // Removed before the checks, because a failing QCOMPARE returns at once and would leave an
    // observer pointing at a list that is gone.
    uilog::setObserverForTesting({});
    QCOMPARE(lines.size(), 2);
    QCOMPARE(std::get<0>(lines.at(0)), int(LogLevel_ERROR));
    QCOMPARE(std::get<2>(lines.at(0)), QString());
    // Quotes inside the expression are written as they are, without escaping. File and line are
    // those of the call above, though it passes neither.
    QCOMPARE(std::get<1>(lines.at(0)), QStringLiteral("Assertion \"a \"quoted\" == b\" failed at "
                                                      "tests/client/clientui/UI_qt/foundation/tst_uilog:%1")
                                           .arg(line));
    QCOMPARE(std::get<1>(lines.at(1)), QStringLiteral("Assertion \"x\" failed at client/clientui/UI_qt/shell/mainwindow:77"));
}

void TestUiLog::recognisedByTests_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("match");
    const QString line = QStringLiteral("Assertion \"m_x\" failed at client/clientui/UI_qt/a/b:12");
    // An empty path accepts a line from any file.
    QTest::newRow("any file") << line << QString() << true;
    QTest::newRow("its file") << line << "client/clientui/UI_qt/a/b" << true;
    QTest::newRow("another file") << line << "client/clientui/UI_qt/a/c" << false;
    // The line number is part of the form: without ":12" at the end the text is not taken for an
    // assertion line.
    QTest::newRow("no line") << "Assertion \"m_x\" failed at client/clientui/UI_qt/a/b" << QString() << false;
    QTest::newRow("another expression") << "Assertion \"m_y\" failed at a:1" << QString() << false;
    QTest::newRow("the bare expression") << "m_x" << QString() << false;
}

void TestUiLog::recognisedByTests() {
    QFETCH(QString, text);
    QFETCH(QString, path);
    QFETCH(bool, match);
    // The expression is the same for all rows, so each row varies only the text or the path.
    QCOMPARE(uilog::isAssertionLineOf(text, QStringLiteral("m_x"), path), match);
}

QTEST_MAIN(TestUiLog)
#include "tst_uilog.moc"
