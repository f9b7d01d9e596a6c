// The emoticons popup: a two-by-two grid from the definitions file, a click
// hands on exactly that button's code.

#include <QGridLayout>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "emoticon.h"
#include "emoticonsdisplay.h"

class TestEmoticonsDisplay : public QObject {
    Q_OBJECT

private slots:
    void gridFromDefinitions();
    void gridPositions_data();
    void gridPositions();
    void clickEmitsCode();
};

namespace {

// Keys of the definitions file (image files) and their values (codes), in
// the order the settings reader gives them, as the main window reads it.
void readDefinitions(QStringList* files, QStringList* codes) {
    QSettings ini(qEnvironmentVariable("VMX_SOURCE_DIR") + QStringLiteral("/client/clientui/UI_qt/gfx/emoticons/emoticons.txt"),
                  QSettings::IniFormat);
    for (const QString& key : ini.allKeys()) {
        files->append(key);
        codes->append(ini.value(key).toString());
    }
}

Emoticon* buttonAt(EmoticonsDisplay& display, int row, int column) {
    auto* grid = qobject_cast<QGridLayout*>(display.layout());
    QLayoutItem* item = grid != nullptr ? grid->itemAtPosition(row, column) : nullptr;
    return item != nullptr ? qobject_cast<Emoticon*>(item->widget()) : nullptr;
}

}  // namespace

void TestEmoticonsDisplay::gridFromDefinitions() {
    QStringList files, codes;
    readDefinitions(&files, &codes);
    QVERIFY2(files.size() > 4, "the default pack defines more emoticons than the grid shows");
    EmoticonsDisplay display(files, codes, nullptr);
    QVERIFY(display.windowFlags() & Qt::Popup);
    QCOMPARE(display.findChildren<Emoticon*>().size(), 4);
    for (int i = 0; i < 4; ++i) {
        Emoticon* button = buttonAt(display, i / 2, i % 2);
        QVERIFY(button);
        QCOMPARE(button->code(), codes.at(i));
        QCOMPARE(button->objectName(), QStringLiteral("EmoticonButton"));
        QCOMPARE(button->iconSize(), QSize(16, 16));
        QVERIFY(button->autoRaise());
    }
    QVERIFY(codes.contains(QStringLiteral(":)")));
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
    buttonAt(display, 1, 0)->click();
    QCOMPARE(clicked.at(1).at(0).toString(), QStringLiteral(":D"));
}

QTEST_MAIN(TestEmoticonsDisplay)
#include "tst_emoticonsdisplay.moc"
