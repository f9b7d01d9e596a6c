// The about box, the news pages and the style sheet inspector.
#include <QAbstractScrollArea>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTextEdit>
#include <QtTest>

#include <sys/stat.h>

#include "logrecorder.h"
#include "toolwindowstestsupport.h"

#include "foundation/textformat.h"
#include "toolwindows/aboutdialog.h"
#include "toolwindows/changelogviewer.h"
#include "toolwindows/logtextedit.h"
#include "toolwindows/newsbrowser.h"
#include "shell/linkopener.h"
#include "toolwindows/stylesheethelper.h"
#include "toolwindows/updater.h"
#include "ui_aboutdialog.h"

#include <vmxclient/vmxclient.h>

// QtTest calls init() before and cleanup() after each test function, and again for each data row.
// Every run therefore starts with empty temporary folders and without windows from the run before.
class TestAboutTools : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aboutDialog();
    void latestNewsVersion();
    void newsPage_data();
    void newsPage();
    void newsWindow();
    void newsLinksFromTheKeyboard();
    void noNews();
    void installedDataFolder();
    void inspector_data();
    void inspector();
    void inspectedWidgetDestroyed();

private:
    // Writes news/<version>/<page> below the temporary program folder. The folder is made first,
    // because writeProgramFile() opens the file without creating missing folders.
    void addNewsPage(int version, const QString& page, const QByteArray& html) {
        const QString dir = m_folders->programDir() + "news/" + QString::number(version);
        QDir().mkpath(dir);
        m_folders->writeProgramFile("news/" + QString::number(version) + "/" + page, html);
    }
    // While it lives, the configuration and program paths point into a temporary folder. Its
    // destruction also destroys the settings database.
    std::unique_ptr<ToolWindowsFolders> m_folders;
};

void TestAboutTools::init() { m_folders = std::make_unique<ToolWindowsFolders>(); }

// Also runs after a failed check, which leaves the test function early with its windows still
// open. The windows go before the folders, so none of them outlives the settings database.
// Deleting a null instance does nothing, so tests that opened no window need no special case.
void TestAboutTools::cleanup() {
    delete ChangeLogViewer::localViewer();
    delete AboutDialog::instance();
    delete NewsBrowser::instance();
    delete StyleSheetHelper::instance();
    m_folders.reset();
}

void TestAboutTools::aboutDialog() {
    // Set before the dialog is made, since the title and the name label are expected to carry it.
    QCoreApplication::setApplicationName("Vocamesh");
    QWidget parent;
    AboutDialog::showAboutDialog(&parent);
    AboutDialog* dialog = AboutDialog::instance();
    QVERIFY(dialog != nullptr);
    Ui::AboutDialog* ui = dialog->form();
    QCOMPARE(dialog->windowTitle(), QString("About Vocamesh"));
    QCOMPARE(ui->appNameLabel->text(), QString("Vocamesh"));
    // isHidden() reports the label's own hidden state, whereas isVisible() would also be false for
    // a label whose dialog is not shown yet.
    QVERIFY(ui->translatorLabel->isHidden());
    char* raw = nullptr;
    QCOMPARE(vmxclient_getClientLibVersion(&raw), 0u);
    const QString version = versionWithBuildDate(QString::fromUtf8(raw));
    // The library allocated the string, so the library frees it; the QString above already holds
    // its own copy.
    vmxclient_freeMemory(raw);
    QCOMPARE(ui->clientVersionLabel->text(), version);
    QCOMPARE(ui->qtVersionLabel->text(), QString::fromLatin1(qVersion()));
    QVERIFY(ui->vocameshUrlClickLabel->pixmap().width() > 0);
    QCOMPARE(ui->vocameshUrlClickLabel->url().scheme(), QString("https"));
    QTRY_VERIFY(ui->textBrowser->toPlainText().contains("Libraries used"));
    // The version's context menu offers the copy, which copies the text.
    const QList<QAction*> actions = ui->clientVersionLabel->actions();
    QCOMPARE(actions.size(), 1);
    QCOMPARE(actions.first()->text(), QString("Copy version to clipboard"));
    QCOMPARE(ui->clientVersionLabel->contextMenuPolicy(), Qt::ActionsContextMenu);
    actions.first()->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), version);
    // Height added to the dialog goes below the about tab's text, which stays
    // together under the name.
    dialog->resize(dialog->sizeHint());
    QTRY_VERIFY(dialog->isVisible());
    // Layouts are normally recomputed when events are processed. Activating this one makes the
    // label's position current before it is noted.
    ui->aboutTab->layout()->activate();
    const int supportTop = ui->label_9->y();
    dialog->resize(dialog->width(), dialog->height() + 300);
    // Outer layout first: it hands the tab its new height, and then the tab's own layout can place
    // the label within it.
    ui->gridLayout_3->activate();
    ui->aboutTab->layout()->activate();
    // Makes sure that the tab itself is tall, so that the unchanged label position below says
    // something.
    QVERIFY(ui->aboutTab->height() >= 300);
    QCOMPARE(ui->label_9->y(), supportTop);
    // A second request brings the same dialog forward.
    AboutDialog::showAboutDialog(&parent);
    QCOMPARE(AboutDialog::instance(), dialog);
    dialog->close();
    // The instance may go away later than close() returns, so the check keeps processing events
    // until it is null.
    QTRY_VERIFY(AboutDialog::instance() == nullptr);
}

void TestAboutTools::latestNewsVersion() {
    // With no news folder at all the answer is 0.
    QCOMPARE(NewsBrowser::latestNewsVersion(), 0);
    for (const char* name : {"3", "12", "abc"}) QDir().mkpath(m_folders->programDir() + "news/" + name);
    // Folder names are compared as numbers: 12 beats 3, though "3" sorts after "12" as text. "abc"
    // is not a number and is passed over.
    QCOMPARE(NewsBrowser::latestNewsVersion(), 12);
}

void TestAboutTools::newsPage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("page");
    QTest::newRow("own page") << "de" << "index_de.html";
    // There is no index_fr.html, so the page without a language suffix is expected.
    QTest::newRow("no page for the language") << "fr" << "index.html";
    // The country part is dropped: "de_AT" leads to the page for "de".
    QTest::newRow("locale name") << "de_AT" << "index_de.html";
}

void TestAboutTools::newsPage() {
    QFETCH(QString, language);
    QFETCH(QString, page);
    addNewsPage(4, "index.html", "<html><title>News</title><body>en</body></html>");
    addNewsPage(4, "index_de.html", "<html><title>Neues</title><body>de</body></html>");
    // A decoy that no row expects: its suffix begins with neither language code and must not be
    // chosen.
    addNewsPage(4, "index_german.html", "x");
    SettingsDatabase::instance()->setValue("Application", "Language", language);
    QCOMPARE(NewsBrowser::newsIndexPath(), m_folders->programDir() + "news/4/" + page);
}

void TestAboutTools::newsWindow() {
    QTemporaryDir outside;
    const QString fifo = outside.path() + "/fifo";
    // Opening a named pipe for reading waits for a writer, and none ever comes here. A window that
    // tried to load the picture from this path could hang the test instead of passing it.
    QCOMPARE(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    addNewsPage(2, "index.html",
                "<html><head><title>Two</title></head><body><p style=\"width:200px\">News two</p><img src=\"file://" +
                    fifo.toUtf8() + "\"><img src=\"../../../" + fifo.toUtf8() + "\"></body></html>");
    // Nothing has been shown with these fresh settings, so version 2 counts as new. Showing it
    // stores the 2, after which the same version is no longer new.
    QVERIFY(NewsBrowser::isNewVersion());
    NewsBrowser::showNewsBrowser();
    NewsBrowser* browser = NewsBrowser::instance();
    QVERIFY(browser != nullptr);
    QCOMPARE(browser->windowTitle(), QString("Two"));
    QVERIFY(browser->toPlainText().contains("News two"));
    // Fixed to the page's size, which the 200-pixel paragraph sets.
    QCOMPARE(browser->minimumSize(), browser->maximumSize());
    QVERIFY(browser->width() >= 200);
    QCOMPARE(SettingsDatabase::instance()->getValue("Misc", "LastShownNewsBrowserVersion").toInt(), 2);
    QVERIFY(!NewsBrowser::isNewVersion());
    // Opening again raises it where it is.
    browser->move(10, 20);
    // Read back instead of assuming 10, 20, as the window system may place the window elsewhere.
    const QPoint at = browser->pos();
    NewsBrowser::showNewsBrowser();
    QCOMPARE(NewsBrowser::instance(), browser);
    QCOMPARE(browser->pos(), at);
    addNewsPage(3, "index.html", "<html><body>three</body></html>");
    // 3 is above the stored 2, so there is news again.
    QVERIFY(NewsBrowser::isNewVersion());
}

// The mouse does nothing in the news window; a link reached with Tab and
// activated with Enter is followed: a news page in the window, a web link
// through the program's link opener, and the window keeps its page.
void TestAboutTools::newsLinksFromTheKeyboard() {
    addNewsPage(5, "index.html",
                "<html><head><title>Five</title></head><body><p>Front page</p>"
                "<p><a href=\"more.html\">More</a> <a href=\"https://news.example/full\">Web</a></p></body></html>");
    addNewsPage(5, "more.html", "<html><head><title>More</title></head><body><p>Second page</p></body></html>");
    QList<QUrl> desktop;
    // Web addresses land in the list, so no real browser starts. Returning true reports the
    // address as opened.
    LinkOpener::setDesktopOpener([&desktop](const QUrl& url) {
        desktop << url;
        return true;
    });
    // Restores the opener even when a check fails and leaves the function early. Declared after
    // the list, the guard runs before the list is destroyed, so no opener is left with a dangling
    // reference.
    const auto restore = qScopeGuard([] { LinkOpener::resetToDefaults(); });
    NewsBrowser::showNewsBrowser();
    NewsBrowser* browser = NewsBrowser::instance();
    QVERIFY(browser != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(browser));
    QSignalSpy activated(browser, &QTextBrowser::anchorClicked);

    // The second link: the web page goes to the desktop, the news stay.
    QTest::keyClick(browser, Qt::Key_Tab);
    // The first Tab selects "More", the second "Web".
    QTest::keyClick(browser, Qt::Key_Tab);
    QTest::keyClick(browser, Qt::Key_Return);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(desktop, QList<QUrl>{QUrl("https://news.example/full")});
    QVERIFY(browser->toPlainText().contains("Front page"));

    // Back to the first link: the next news page opens in the window.
    QTest::keyClick(browser, Qt::Key_Backtab);
    QTest::keyClick(browser, Qt::Key_Return);
    QCOMPARE(activated.size(), 2);
    QVERIFY2(browser->toPlainText().contains("Second page"), qPrintable(browser->toPlainText()));
    QCOMPARE(QFileInfo(browser->source().toLocalFile()).fileName(), QString("more.html"));
    // Still the one web address: the local page was opened in the window and was not passed to the
    // desktop.
    QCOMPARE(desktop.size(), 1);
}

void TestAboutTools::noNews() {
    // Created before the call, because lines logged earlier than the recorder are not caught.
    LogRecorder log;
    NewsBrowser::showNewsBrowser();
    QVERIFY(NewsBrowser::instance() == nullptr);
    QVERIFY(log.has(LogLevel_INFO, "News directory not found"));
}

// An installed program keeps its data in <prefix>/share/vmxclient/, not
// beside itself in <prefix>/bin/: the change log, the news pages and the
// update channel come from there.
void TestAboutTools::installedDataFolder() {
    QTemporaryDir prefix;
    const QString bin = prefix.path() + "/bin/";
    const QString data = prefix.path() + "/share/vmxclient/";
    QVERIFY(QDir().mkpath(bin));
    QVERIFY(QDir().mkpath(data + "gfx/default"));
    QVERIFY(QDir().mkpath(data + "news/7"));
    // Succeeds only if the file opened and took every byte, so a failed setup stops the test at
    // once.
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QVERIFY(write(data + "changelog.txt", "1.0\n- installed\n"));
    QVERIFY(write(data + "news/7/index.html", "<html><title>Installed</title><body>news</body></html>"));
    QVERIFY(write(data + "update.ini", "[Channel]\nbeta=true\n"));
    // What a program folder could hold besides is not read.
    QVERIFY(write(bin + "changelog.txt", "beside the program\n"));
    QVERIFY(write(bin + "update.ini", "[Channel]\nbeta=false\n"));
    // Version 9 is higher than the 7 in the data folder, so a search that looked beside the
    // program would give itself away by answering 9.
    QVERIFY(QDir().mkpath(bin + "news/9"));
    ConfigLocation::Inputs in;
    const QString config = m_folders->configDir();
    in.environmentValue = [config] { return config; };
    in.applicationDir = [bin] { return bin; };
    // Replaces the inputs that init() installed. The configuration folder stays the temporary one;
    // only the program now appears to run from the bin folder. cleanup() resets them through the
    // folders object.
    ConfigLocation::setInputsForTesting(in);

    QWidget parent;
    ChangeLogViewer::showChangeLog(&parent);
    QVERIFY(ChangeLogViewer::localViewer() != nullptr);
    QCOMPARE(ChangeLogViewer::localViewer()->textEdit()->toPlainText(), QString("1.0\n- installed\n"));
    // The system's typewriter family, in the view's own size.
    QCOMPARE(ChangeLogViewer::localViewer()->textEdit()->font().family(), LogTextEdit::fixedPitchFamily());
    QCOMPARE(NewsBrowser::latestNewsVersion(), 7);
    QCOMPARE(NewsBrowser::newsIndexPath(), data + "news/7/index.html");
    NewsBrowser::showNewsBrowser();
    QVERIFY(NewsBrowser::instance() != nullptr);
    QCOMPARE(NewsBrowser::instance()->windowTitle(), QString("Installed"));
    // Answering "beta" requires the update.ini in the data folder, which says beta=true; the one
    // beside the program says false.
    QCOMPARE(Updater::latestVersionForChannel({"stable", "beta", "alpha"}), QString("beta"));
}

void TestAboutTools::inspector_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("rows");  // the values, in table order
    QTest::newRow("scroll area viewport") << "viewport"
                                          << QStringList{"QAbstractScrollArea", "QScrollArea", "QWidget", "area"};
    QTest::newRow("no object name") << "unnamed" << QStringList{"QFrame", "QLabel", "QWidget", "no ObjectName"};
    QTest::newRow("top-level window") << "toplevel" << QStringList{"QFrame", "QLabel", "QLabel", "top"};
}

void TestAboutTools::inspector() {
    QFETCH(QString, kind);
    QFETCH(QStringList, rows);
    QWidget window;
    auto* area = new QScrollArea(&window);
    area->setObjectName("area");
    // A sheet of its own lets the last check tell restoring from merely clearing: the area must
    // get "color: blue;" back, while the two labels start with none.
    area->setStyleSheet("color: blue;");
    auto* label = new QLabel("x", &window);
    QLabel top("top");
    top.setObjectName("top");
    // The cast gives the branches one common pointer type, which the conditional operator needs.
    QWidget* pointed = kind == "viewport" ? area->viewport() : kind == "unnamed" ? static_cast<QWidget*>(label) : &top;
    // Pointing at a scroll area's viewport is expected to select the area around it; other widgets
    // stand for themselves.
    QWidget* target = kind == "viewport" ? area : pointed;
    const QString before = target->styleSheet();
    auto* helper = new StyleSheetHelper(pointed, "background: red;", &window);
    QVERIFY(StyleSheetHelper::isActive());
    QCOMPARE(helper->target(), target);
    QCOMPARE(target->styleSheet(), QString("background: red;"));
    QString expected = "<table>";
    const QStringList labels{"SuperClass: ", "ParentClass: ", "ClassName: ", "ObjectName: "};
    for (int i = 0; i < labels.size(); ++i)
        expected += "<tr><td valign='middle'>" + labels.at(i) +
                    "</td><td valign='middle' style='white-space:nowrap'><strong>" + rows.at(i) +
                    "</strong></td></tr>";
    // The text is compared in full, so the row order and the markup are part of what is checked.
    QCOMPARE(helper->description(), expected + "</table>");
    StyleSheetHelper::destroy();
    // Waits, since the helper may be removed later than destroy() returns.
    QTRY_VERIFY(!StyleSheetHelper::isActive());
    QCOMPARE(target->styleSheet(), before);
}

void TestAboutTools::inspectedWidgetDestroyed() {
    QWidget window;
    auto* label = new QLabel("x", &window);
    // The helper's parent is the window and not the label, so deleting the label does not delete
    // it as a child. It has to notice the loss and go by itself, and the QPointer turns null when
    // it does.
    QPointer<StyleSheetHelper> helper(new StyleSheetHelper(label, "color: red;", &window));
    delete label;
    // Checked right after the deletion, with no events in between: the helper must already have
    // let go of the label.
    QVERIFY(helper->target() == nullptr);
    QTRY_VERIFY(helper.isNull());
    QVERIFY(!StyleSheetHelper::isActive());
}

// Creates the application object that widgets need and runs the tests. The class is declared in a
// source file, so its generated moc code is included below.
QTEST_MAIN(TestAboutTools)
#include "tst_abouttools.moc"
