// Style sheets, download folder checks, cache folders, stored sizes, notices,
// drawn text icons and padded small icons (painted into images).
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "foundation/configlocation.h"
#include "foundation/filehelpers.h"
#include "foundation/paths.h"
#include "prompttestsupport.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/widgetseams.h"

namespace {

// Creates missing parent folders first, so tests can name nested paths directly. A failed QVERIFY
// marks the running test as failed but returns only from this helper.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a comparison with expected bytes simply fails.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands in for the hotkey storage: only the profile called "old" reports old joystick hotkeys,
// and the list argument plays no part.
class OldHotkeys : public HotkeySeam {
public:
    bool containsOldJoystickHotkeys(const QString& profile, const QStringList&) const override {
        return profile == QLatin1String("old");
    }
};

}  // namespace

// Qt Test calls init() and cleanup() around each test function, and around each data row, so
// stored settings and files do not pass from one to the next.
class TestFileHelpers : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void textIconDrawsAndCaches();
    void loadStyleSheet_data();
    void loadStyleSheet();
    void imageFileFilter();
    void downloadFolders();
    void writableFolder();
    void unwritableFolderNonInteractive();
    void unwritableFolderAsksUntilOneWorks();
    void unwritableFolderUserDeclines();
    void refusedFolderNameShownAsText();
    void cacheFolders();
    void globalSizes_data();
    void globalSizes();
    void messageBoxes();
    void oldHotkeysNotice();
    void padSmallIcon();
    void padSmallGifBecomesPng();
    void actionFontStyle();
    void labelBuddyVisibility();

private:
    // Held by pointer because every test needs a new folder, made in init() and deleted in
    // cleanup().
    QTemporaryDir* m_config = nullptr;
    QTemporaryDir* m_program = nullptr;
};

// Redirects both places the helpers look in, the configuration folder and the program folder, to
// empty temporary ones. The lambdas copy the paths because they are called long after init() has
// returned.
void TestFileHelpers::init() {
    m_config = new QTemporaryDir;
    m_program = new QTemporaryDir;
    ConfigLocation::Inputs in;
    const QString config = m_config->path() + QLatin1Char('/');
    const QString program = m_program->path() + QLatin1Char('/');
    in.environmentValue = [config] { return config; };
    in.applicationDir = [program] { return program; };
    ConfigLocation::setInputsForTesting(in);
}

// The settings database is closed before the folders are deleted, so it does not lose its folder
// while open, and the next test starts with a fresh one.
void TestFileHelpers::cleanup() {
    SettingsDatabase::destroy();
    ConfigLocation::resetForTesting();
    delete m_config;
    delete m_program;
}

// The numbers depend on how many icons this process has drawn: "empty one" is the first and shows
// 1, "reference one" is the second, "empty two" is the third and shows 3. A text icon drawn
// earlier would shift them, so this test has to stay first.
void TestFileHelpers::textIconDrawsAndCaches() {
    const QSize size(24, 24);
    const QImage first = textIcon(size, QStringLiteral("empty one"), QString()).pixmap(size).toImage();
    const QImage one = textIcon(size, QStringLiteral("reference one"), QStringLiteral("1")).pixmap(size).toImage();
    const QImage third = textIcon(size, QStringLiteral("empty two"), QString()).pixmap(size).toImage();
    const QImage three = textIcon(size, QStringLiteral("reference three"), QStringLiteral("3")).pixmap(size).toImage();
    // An icon without text shows the count of drawn icons plus one.
    QCOMPARE(first, one);
    QCOMPARE(third, three);
    // Guards against a false match: if the digits were not drawn at all, the comparisons above
    // would pass with equal pictures.
    QVERIFY(first != third);
    // Cached by name and size: the same picture again, not a new number.
    QCOMPARE(textIcon(size, QStringLiteral("empty one"), QString()).pixmap(size).toImage(), first);
    // Same name, other size: the cached 24-pixel picture must not be handed out here.
    QVERIFY(textIcon(QSize(16, 16), QStringLiteral("empty one"), QString()).pixmap(16, 16).toImage().size() ==
            QSize(16, 16));

    const QImage text = textIcon(size, QStringLiteral("Toggle ServerQueryClients"), QStringLiteral("SQ"))
                            .pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(text.pixelColor(0, 0).alpha(), 0);       // outside the frame
    QCOMPARE(text.pixelColor(23, 23).alpha(), 0);
    // Smoothing may change the exact shade, so the test asks only for a visible pixel with more
    // blue than red.
    const QColor edge = text.pixelColor(1, 12);        // the frame's left edge
    QVERIFY2(edge.alpha() > 0 && edge.blue() > edge.red(), qPrintable(edge.name(QColor::HexArgb)));
    int blueInside = 0;
    // The square from 4 to 19 lies inside the frame, so the frame's own pixels cannot be counted
    // as text.
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 20; ++x)
            if (text.pixelColor(x, y).alpha() > 0) ++blueInside;
    QVERIFY(blueInside > 0);  // the text
}

// The test writes each file's own name into it, with "program " in front in the program folder.
// The expected sheet therefore tells which files were read, from which folder and in which order.
void TestFileHelpers::loadStyleSheet_data() {
    QTest::addColumn<QStringList>("configFiles");
    QTest::addColumn<QStringList>("programFiles");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("base and platform") << QStringList{"x.qss", "x_linux.qss"} << QStringList{} << "x.qss\nx_linux.qss";
    // The missing base sheet counts as empty text but the line break stays, so the result begins
    // with a newline.
    QTest::newRow("platform only") << QStringList{"x_linux.qss"} << QStringList{} << "\nx_linux.qss";
    QTest::newRow("from the program folder") << QStringList{} << QStringList{"x.qss"} << "program x.qss";
    QTest::newRow("config wins") << QStringList{"x.qss"} << QStringList{"x.qss"} << "x.qss";
    // The Windows sheets lie in the folder but must be passed over; only the base sheet and the
    // "_linux" one are used.
    QTest::newRow("no windows or vista sheets") << QStringList{"x.qss", "x_win.qss", "x_vista.qss"} << QStringList{}
                                                << "x.qss";
    QTest::newRow("nothing") << QStringList{} << QStringList{} << "";
}

void TestFileHelpers::loadStyleSheet() {
    QFETCH(QStringList, configFiles);
    QFETCH(QStringList, programFiles);
    QFETCH(QString, sheet);
    for (const QString& f : configFiles) writeFile(m_config->filePath("styles/" + f), f.toUtf8());
    for (const QString& f : programFiles) writeFile(m_program->filePath("styles/" + f), "program " + f.toUtf8());
    // A sheet left from before makes the "nothing" row meaningful: with no file found, the old
    // sheet must be replaced by an empty one and not kept.
    qApp->setStyleSheet(QStringLiteral("old"));
    ::loadStyleSheet(QStringLiteral("x"));
    QCOMPARE(qApp->styleSheet(), sheet);
    // The style sheet belongs to the whole application and would otherwise reach the widgets of
    // later tests.
    qApp->setStyleSheet(QString());
}

// The list of formats depends on the installed image plugins, so only the start, the end and the
// PNG entry are fixed. PNG may come first, after the bracket, or later, after a blank.
void TestFileHelpers::imageFileFilter() {
    const QString filter = ::imageFileFilter();
    QVERIFY(filter.startsWith(QLatin1String("Images (*.")));
    QVERIFY(filter.contains(QLatin1String(" *.png")) || filter.contains(QLatin1String("(*.png")));
    QVERIFY(filter.endsWith(QLatin1String(");;All files (*.*)")));
}

void TestFileHelpers::downloadFolders() {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QDir(downloads).removeRecursively();
    QCOMPARE(defaultDownloadPath(), getPersonalFolderPath());
    QVERIFY(QDir().mkpath(downloads));
    QCOMPARE(defaultDownloadPath(), downloads);

    QString existing = m_config->path();
    QVERIFY(checkDirectory(existing, false, true));
    QCOMPARE(existing, m_config->path());
    QString missing = m_config->filePath(QStringLiteral("missing"));
    // With the second argument false, a missing folder is only reported and the path stays as it
    // was.
    QVERIFY(!checkDirectory(missing, false, true));
    QCOMPARE(missing, m_config->filePath(QStringLiteral("missing")));
    // With the second argument true, the path is replaced and the call succeeds. The third
    // argument picks the replacement: the download folder for true, the personal folder for false.
    QVERIFY(checkDirectory(missing, true, true));
    QCOMPARE(missing, downloads);
    // The call before has overwritten the variable, so the missing path is set again.
    missing = m_config->filePath(QStringLiteral("missing"));
    QVERIFY(checkDirectory(missing, true, false));
    QCOMPARE(missing, getPersonalFolderPath());
}

// The folder is tested by writing a probe file into it. A missing folder is created with its
// parents, and the probe must be gone afterwards.
void TestFileHelpers::writableFolder() {
    QString folder = m_config->filePath(QStringLiteral("new/downloads"));
    QVERIFY(checkDownloadDirWritable(folder, false));
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(!QFile::exists(folder + QStringLiteral("/vmwrite")));
    // A file of the user's that happens to carry the probe's name is kept.
    writeFile(folder + QStringLiteral("/vmwrite"), "mine");
    QVERIFY(checkDownloadDirWritable(folder, false));
    QCOMPARE(readFile(folder + QStringLiteral("/vmwrite")), QByteArray("mine"));
    // The probe must have used another name this time and removed it again, so the user's file is
    // the only one left.
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("vmwrite")});
}

void TestFileHelpers::unwritableFolderNonInteractive() {
    // A read-only file system (tests may run as root, so mode bits would not do).
    QString folder = QStringLiteral("/proc/self");
    QVERIFY(!checkDownloadDirWritable(folder, false));
    QVERIFY(!QFile::exists(QStringLiteral("/proc/self/vmwrite")));
    // Without permission to ask, the function fails and leaves the caller's path alone.
    QCOMPARE(folder, QStringLiteral("/proc/self"));
}

void TestFileHelpers::unwritableFolderAsksUntilOneWorks() {
    PromptDouble prompts;
    // Button 0 is "Change" in both notices, and each one leads to a folder dialog.
    prompts.buttonAnswers = {0, 0};
    const QString good = m_config->filePath(QStringLiteral("good"));
    // The first folder chosen cannot be written either, so the question comes a second time. The
    // second one does not exist yet and is created by the check.
    prompts.folderAnswers = {QStringLiteral("/proc/self/task"), good};
    QString folder = QStringLiteral("/proc/self");
    QVERIFY(checkDownloadDirWritable(folder, true));
    // The parameter is also the result: it now holds the folder that passed, and the same path is
    // stored as the setting checked below.
    QCOMPARE(folder, good);
    QCOMPARE(prompts.messages.size(), 2);
    QCOMPARE(prompts.messages.at(0).title, QStringLiteral("Information"));
    QCOMPARE(prompts.messages.at(0).extraButtons, QStringList{QStringLiteral("Change")});
    QVERIFY(prompts.messages.at(0).text.contains(QLatin1String("<strong>/proc/self</strong>")));
    QCOMPARE(prompts.folderTitles.at(0), QStringLiteral("Select download folder"));
    // The dialog starts in the refused folder while it exists.
    QCOMPARE(prompts.folderStarts.at(0), QStringLiteral("/proc/self"));
    QCOMPARE(SettingsDatabase::instance()
                 ->getValue(QStringLiteral("FileTransfer"), QStringLiteral("DownloadDir"))
                 .toString(),
             good);
}

void TestFileHelpers::unwritableFolderUserDeclines() {
    {
        // A refused folder that does not exist: the dialog starts in the
        // download default instead.
        PromptDouble prompts;
        prompts.buttonAnswers = {0};
        // An empty answer stands for a cancelled folder dialog; the function then gives up instead
        // of asking again.
        prompts.folderAnswers = {QString()};
        QString folder = QStringLiteral("/proc/self/none");
        QVERIFY(!checkDownloadDirWritable(folder, true));
        QCOMPARE(prompts.folderStarts, QStringList{defaultDownloadPath()});
    }
    PromptDouble prompts;
    // -1 stands for a notice closed without pressing "Change": no folder dialog follows and no
    // setting is written.
    prompts.buttonAnswers = {-1};
    QString folder = QStringLiteral("/proc/self");
    QVERIFY(!checkDownloadDirWritable(folder, true));
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(prompts.folderTitles.isEmpty());
    QVERIFY(!SettingsDatabase::instance()->exists(QStringLiteral("FileTransfer"), QStringLiteral("DownloadDir")));
}

void TestFileHelpers::refusedFolderNameShownAsText() {
    // The notice is rich text; the refused folder's name must reach the
    // user as it is written, not as markup.
    PromptDouble prompts;
    prompts.buttonAnswers = {-1};
    // The name holds both a tag and a ready-made entity. "<b>" has to become "&lt;b&gt;", and
    // "&lt;" has to become "&amp;lt;"; if the ampersand were left alone, the user would see "<" in
    // place of the real name.
    QString folder = QStringLiteral("/proc/self/<b>a&lt;</b>");
    QVERIFY(!checkDownloadDirWritable(folder, true));
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY2(prompts.messages.at(0).text.contains(
                 QLatin1String("<strong>/proc/self/&lt;b&gt;a&amp;lt;&lt;/b&gt;</strong>")),
             qPrintable(prompts.messages.at(0).text));
}

void TestFileHelpers::cacheFolders() {
    // "ÿÿÿ" is c3 bf c3 bf c3 bf, whose Base64 form holds "/".
    const QString uid = QString::fromUtf8("ÿÿÿ");
    QCOMPARE(QString::fromLatin1(uid.toUtf8().toBase64()), QStringLiteral("w7/Dv8O/"));
    // The slash would split the name into two folders, so it is replaced by an underscore; the
    // other characters stay as they are.
    QCOMPARE(fileNameToBase64(uid), QStringLiteral("w7_Dv8O_"));
    const QString path = cacheFilePath(uid, QStringLiteral("icons"));
    QCOMPARE(path, m_config->path() + QStringLiteral("/cache/w7_Dv8O_/icons"));
    QVERIFY(QFileInfo(path).isDir());
    // From cache/w7_Dv8O_ this path would climb two levels up and end beside the cache folder. The
    // helper has to refuse it with an empty path and, as the next line checks, create nothing
    // there.
    QCOMPARE(cacheFilePath(uid, QStringLiteral("../../escape")), QString());
    QVERIFY(!QFileInfo::exists(m_config->path() + QStringLiteral("/escape")));
    // A file where the folder should be: no folder, empty path.
    writeFile(m_config->filePath(QStringLiteral("cache/YQ==/blocked")), "file");
    // "a" encodes to "YQ==", so this call meets the plain file written above at exactly the path
    // where it needs a folder.
    QCOMPARE(cacheFilePath(QStringLiteral("a"), QStringLiteral("blocked")), QString());
    // Without the library there is no server identifier.
    QCOMPARE(serverCachePath(1, QStringLiteral("icons")), QString());
}

// A stored size is valid only as two numbers with a single blank between them; the other rows each
// break one part of that rule.
void TestFileHelpers::globalSizes_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("ok");
    QTest::newRow("two numbers") << "800 600" << true;
    QTest::newRow("one") << "800" << false;
    QTest::newRow("three") << "800 600 1" << false;
    QTest::newRow("not a number") << "800 x" << false;
    QTest::newRow("two blanks") << "800  600" << false;
    QTest::newRow("empty") << "" << false;
}

void TestFileHelpers::globalSizes() {
    QFETCH(QString, stored);
    QFETCH(bool, ok);
    SettingsDatabase::instance()->setValue(QStringLiteral("Global"), QStringLiteral("Window"), stored);
    // Starting values that no row stores, so a successful restore must really have written both
    // numbers.
    int a = -1, b = -1;
    QCOMPARE(restoreGlobalSize(QStringLiteral("Window"), a, b), ok);
    if (ok) {
        QCOMPARE(a, 800);
        QCOMPARE(b, 600);
    }
    // Negative numbers survive the round trip through the text "1024 -7".
    saveGlobalSize(QStringLiteral("Other"), 1024, -7);
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Global"), QStringLiteral("Other")).toString(),
             QStringLiteral("1024 -7"));
    QVERIFY(restoreGlobalSize(QStringLiteral("Other"), a, b));
    QCOMPARE(b, -7);
    // An empty name never gives a size back, not even directly after a save under it.
    saveGlobalSize(QString(), 1, 2);
    QVERIFY(!restoreGlobalSize(QString(), a, b));
}

void TestFileHelpers::messageBoxes() {
    PromptDouble prompts;
    showMessageBox(nullptr, QStringLiteral("hello"), 1);
    showMessageBox(nullptr, QStringLiteral("careful"), 2);
    // Only 1 (information) and 2 (warning) open a box; another type is ignored, which is why two
    // messages are expected after three calls.
    showMessageBox(nullptr, QStringLiteral("nothing"), 3);
    QCOMPARE(prompts.messages.size(), 2);
    QCOMPARE(prompts.messages.at(0).icon, PromptSeam::Information);
    QCOMPARE(prompts.messages.at(0).title, QStringLiteral("Information"));
    QCOMPARE(prompts.messages.at(0).text, QStringLiteral("hello"));
    QCOMPARE(prompts.messages.at(1).icon, PromptSeam::Warning);
    QCOMPARE(prompts.messages.at(1).title, QStringLiteral("Warning"));
    QVERIFY(prompts.messages.at(1).extraButtons.isEmpty());
}

void TestFileHelpers::oldHotkeysNotice() {
    PromptDouble prompts;
    OldHotkeys hotkeys;
    widgetseams::setHotkeys(&hotkeys);
    // Starts as true, so the first call proves that the function clears the flag itself when there
    // is nothing to report.
    bool shown = true;
    showOldHotkeysMessage(shown, nullptr, QStringLiteral("new"), {});
    QVERIFY(!shown);
    QVERIFY(prompts.messages.isEmpty());
    showOldHotkeysMessage(shown, nullptr, QStringLiteral("old"), {});
    QVERIFY(shown);
    QCOMPARE(prompts.messages.size(), 1);
    QCOMPARE(prompts.messages.at(0).title, QStringLiteral("Old hotkeys detected"));
    QCOMPARE(prompts.messages.at(0).text, QStringLiteral("<B>The Joystick/Gamepad hotkey system has been renewed.</B>"));
    QCOMPARE(prompts.messages.at(0).informativeText,
             QStringLiteral("The hotkeys can now be uniquely set for each device.\nPlease edit those hotkeys and use "
                            "your desired device to reassign the buttons."));
    // The seam holds the address of the local object, so it has to be cleared before that object
    // goes out of scope.
    widgetseams::setHotkeys(nullptr);
}

void TestFileHelpers::padSmallIcon() {
    // 10 x 20: two red rows on top, two blue rows at the bottom, green between.
    QImage tall(10, 20, QImage::Format_ARGB32);
    tall.fill(Qt::green);
    for (int x = 0; x < 10; ++x) {
        for (int y : {0, 1}) tall.setPixelColor(x, y, Qt::red);
        for (int y : {18, 19}) tall.setPixelColor(x, y, Qt::blue);
    }
    const QString file = m_config->filePath(QStringLiteral("tall.png"));
    QVERIFY(tall.save(file, "PNG"));
    ::padSmallIcon(file);
    const QImage padded = QImage(file).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(padded.size(), QSize(16, 16));
    // Drawn at (3, -2): columns 3..12, rows cut at top and bottom.
    QCOMPARE(padded.pixelColor(3, 0), QColor(Qt::green));
    QCOMPARE(padded.pixelColor(12, 15), QColor(Qt::green));
    QCOMPARE(padded.pixelColor(2, 8).alpha(), 0);
    QCOMPARE(padded.pixelColor(13, 8).alpha(), 0);
    // Source rows 0, 1, 18 and 19 fall outside the 16 rows, so neither red nor blue may appear
    // anywhere.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QColor c = padded.pixelColor(x, y);
            QVERIFY(c != QColor(Qt::red) && c != QColor(Qt::blue));
        }

    // Large enough: the file stays as it was.
    QImage square(16, 16, QImage::Format_ARGB32);
    square.fill(Qt::red);
    const QString big = m_config->filePath(QStringLiteral("big.png"));
    QVERIFY(square.save(big, "PNG"));
    const QByteArray before = readFile(big);
    ::padSmallIcon(big);
    // Comparing the bytes, and not the pictures, shows that the file was not even written again.
    QCOMPARE(readFile(big), before);
    ::padSmallIcon(m_config->filePath(QStringLiteral("missing.png")));
    QVERIFY(!QFile::exists(m_config->filePath(QStringLiteral("missing.png"))));
}

void TestFileHelpers::padSmallGifBecomesPng() {
    const QString file = m_config->filePath(QStringLiteral("dot.gif"));
    writeFile(file, QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c0000000001000100000202"
                                        "4401003b"));
    QCOMPARE(QImage(file).size(), QSize(1, 1));
    ::padSmallIcon(file);
    // Qt can read GIF but not write it, so the padded picture is stored as PNG under the old name.
    // It still loads because QImage goes by the content when the extension does not fit.
    QVERIFY(readFile(file).startsWith("\x89PNG"));
    QCOMPARE(QImage(file).size(), QSize(16, 16));
}

void TestFileHelpers::actionFontStyle() {
    // A null action is accepted and ignored.
    setActionFontStyle(nullptr, true, true);
    QAction action;
    setActionFontStyle(&action, true, true);
    QCOMPARE(action.font().weight(), QFont::Bold);
    QVERIFY(action.font().italic());
    // The flags set the style both ways: false takes bold and italic off again and does not just
    // leave them.
    setActionFontStyle(&action, false, false);
    QCOMPARE(action.font().weight(), QFont::Normal);
    QVERIFY(!action.font().italic());
}

void TestFileHelpers::labelBuddyVisibility() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(QStringLiteral("Name"));
    auto* edit = new QLineEdit;
    auto* lone = new QLabel(QStringLiteral("alone"));
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(lone);
    // The window is never shown, so isVisible() would be false for every widget. The test uses
    // isHidden(), which reports only what was hidden explicitly.
    edit->hide();
    lone->hide();
    syncLabelBuddyVisibility(&window);
    QVERIFY(label->isHidden());
    // A label without a buddy is left as it is: it stays hidden here, and also after the field is
    // shown again.
    QVERIFY(lone->isHidden());
    edit->show();
    syncLabelBuddyVisibility(&window);
    QVERIFY(!label->isHidden());
    QVERIFY(lone->isHidden());
}

// Creates a full QApplication, which the style sheets, pixmaps and widgets in these tests need.
QTEST_MAIN(TestFileHelpers)
#include "tst_filehelpers.moc"
