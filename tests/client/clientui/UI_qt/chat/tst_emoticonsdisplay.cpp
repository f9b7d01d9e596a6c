// The emoticons popup: a two-by-two grid from the definitions file in the
// settings reader's (sorted) key order, a click hands on exactly that
// button's code; the definitions file read in that order.

#include <QFile>
#include <QGridLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "emoticon.h"
#include "emoticonsdisplay.h"
#include "shell/emoticondefinitions.h"

// Checks the reader of the emoticon definitions and the popup that shows them. Reading a
// definitions file yields two parallel lists, image files and codes, where one index describes one
// emoticon. The popup is built from such lists, and its buttons are looked up by grid cell, index
// i at row i / 2 and column i % 2. Data-driven tests get their rows from the slot of the same name
// ending in _data. Each test builds its own popup or temporary file, so none depends on what
// another leaves behind.
class TestEmoticonsDisplay : public QObject {
    Q_OBJECT

private slots:
    void gridFromDefinitions();
    void definitionsInKeyOrder_data();
    void definitionsInKeyOrder();
    void gridPositions_data();
    void gridPositions();
    void clickEmitsCode();
};

namespace {

// The default pack's definitions, as the main window reads them.
EmoticonDefinitions defaultDefinitions() {
    // VMX_SOURCE_DIR must name the source root. When it is unset the path starts at "/client", and
    // a file that is not there reads as empty lists, so gridFromDefinitions stops at its first
    // comparison.
    return EmoticonDefinitions::read(qEnvironmentVariable("VMX_SOURCE_DIR") +
                                     QStringLiteral("/client/clientui/UI_qt/gfx/emoticons/emoticons.txt"));
}

// Null stands for an empty cell, another kind of layout or a widget that is no Emoticon, so
// callers can test a cell for having no button.
Emoticon* buttonAt(EmoticonsDisplay& display, int row, int column) {
    auto* grid = qobject_cast<QGridLayout*>(display.layout());
    QLayoutItem* item = grid != nullptr ? grid->itemAtPosition(row, column) : nullptr;
    return item != nullptr ? qobject_cast<Emoticon*>(item->widget()) : nullptr;
}

}  // namespace

void TestEmoticonsDisplay::gridFromDefinitions() {
    const EmoticonDefinitions definitions = defaultDefinitions();
    const QStringList& files = definitions.imageFiles;
    const QStringList& codes = definitions.codes;
    // The settings reader's sorted keys, not the lines' order.
    QCOMPARE(files.mid(0, 4), (QStringList{"confused.png", "grin.png", "sad.png", "smile.png"}));
    // Strictly more than four: with exactly four definitions the count below would hold even if
    // the popup had no limit.
    QVERIFY2(files.size() > 4, "the default pack defines more emoticons than the grid shows");
    EmoticonsDisplay display(files, codes, nullptr);
    QVERIFY(display.windowFlags() & Qt::Popup);
    QCOMPARE(display.findChildren<Emoticon*>().size(), 4);
    for (int i = 0; i < 4; ++i) {
        // Cells fill row by row: i = 2 is row 1, column 0.
        Emoticon* button = buttonAt(display, i / 2, i % 2);
        QVERIFY(button);
        QCOMPARE(button->code(), codes.at(i));
        QCOMPARE(button->objectName(), QStringLiteral("EmoticonButton"));
        QCOMPARE(button->iconSize(), QSize(16, 16));
        QVERIFY(button->autoRaise());
    }
    QVERIFY(codes.contains(QStringLiteral(":)")));
}

void TestEmoticonsDisplay::definitionsInKeyOrder_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("imageFiles");
    QTest::addColumn<QStringList>("codes");
    // The codes must move with their keys: z, a, m become a, m, z, and "x" stays with m.png.
    QTest::newRow("unsorted keys") << QByteArray("[General]\nz.png=\":))\"\na.png=\":)\"\nm.png=x\n")
                                   << QStringList{"a.png", "m.png", "z.png"} << QStringList{":)", "x", ":))"};
    QTest::newRow("sorted") << QByteArray("a.png=\":)\"\nz.png=\":))\"\n") << QStringList{"a.png", "z.png"}
                            << QStringList{":)", ":))"};
    // The quotes matter in INI syntax: a bare ; starts a comment and a bare , splits the value
    // into a list.
    QTest::newRow("comments, blanks, quoted ; and ,")
        << QByteArray("; codes\n# other comment\n\n[General]\n  w.png = \";)\"  \nc.png=\":,\"\n")
        << QStringList{"c.png", "w.png"} << QStringList{":,", ";)"};
    QTest::newRow("escaped key, general in lower case")
        << QByteArray("[general]\nmy%20face.png=\":o\"\nb.png=\":b\"\n") << QStringList{"b.png", "my face.png"}
        << QStringList{":b", ":o"};
    QTest::newRow("a repeated key: the last value")
        << QByteArray("b.png=1\na.png=2\nb.png=3\n") << QStringList{"a.png", "b.png"} << QStringList{"2", "3"};
    // A section name other than General becomes part of the key, and the full key is sorted, so
    // "Other/p.png" precedes "q.png" although its line comes last.
    QTest::newRow("another section after") << QByteArray("q.png=1\n[Other]\np.png=2\n")
                                           << QStringList{"Other/p.png", "q.png"} << QStringList{"2", "1"};
    // Neither a line without = nor one with an empty key makes an entry or ends the reading.
    QTest::newRow("line without value skipped") << QByteArray("junk\n=x\nk.png=\":k\"\n") << QStringList{"k.png"}
                                                << QStringList{":k"};
    QTest::newRow("empty file") << QByteArray() << QStringList{} << QStringList{};
}

void TestEmoticonsDisplay::definitionsInKeyOrder() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, imageFiles);
    QFETCH(QStringList, codes);
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("emoticons.txt")));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
    // Closing flushes the buffered bytes; the reader opens the file again by name.
    out.close();
    const EmoticonDefinitions read = EmoticonDefinitions::read(out.fileName());
    QCOMPARE(read.imageFiles, imageFiles);
    QCOMPARE(read.codes, codes);
    const EmoticonDefinitions missing = EmoticonDefinitions::read(dir.filePath(QStringLiteral("none.txt")));
    QVERIFY(missing.imageFiles.isEmpty() && missing.codes.isEmpty());
}

void TestEmoticonsDisplay::gridPositions_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("buttons");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("three: (1,1) empty") << 3 << 3;
    QTest::newRow("four") << 4 << 4;
    QTest::newRow("six: only four") << 6 << 4;
}

void TestEmoticonsDisplay::gridPositions() {
    QFETCH(int, count);
    QFETCH(int, buttons);
    QStringList files, codes;
    for (int i = 0; i < count; ++i) {
        files << QStringLiteral("missing%1.png").arg(i);  // no image: the button still works
        codes << QStringLiteral(":%1").arg(i);
    }
    EmoticonsDisplay display(files, codes, nullptr);
    QCOMPARE(display.findChildren<Emoticon*>().size(), buttons);
    for (int i = 0; i < 4; ++i) {
        Emoticon* button = buttonAt(display, i / 2, i % 2);
        // With three definitions only i = 3 must give null; with six all four cells are filled.
        QCOMPARE(button != nullptr, i < buttons);
        if (button != nullptr) QCOMPARE(button->code(), codes.at(i));
    }
}

void TestEmoticonsDisplay::clickEmitsCode() {
    EmoticonsDisplay display({"a.png", "b.png", "c.png"}, {":)", ";)", ":D"}, nullptr);
    display.show();
    QSignalSpy clicked(&display, &EmoticonsDisplay::emoticonClicked);
    QTest::mouseClick(buttonAt(display, 0, 1), Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(clicked.at(0).at(0).toString(), QStringLiteral(";)"));
    QVERIFY(display.isVisible());  // hiding is the main window's part
    // Cell (1,0) is index 2, hence ":D" as the second recorded signal.
    buttonAt(display, 1, 0)->click();
    QCOMPARE(clicked.at(1).at(0).toString(), QStringLiteral(":D"));
}

QTEST_MAIN(TestEmoticonsDisplay)
#include "tst_emoticonsdisplay.moc"
