// The shell's small widgets: the search bar, the more/less button and the
// news ticker, with the real settings database in a private folder.

#include "shell/linkopener.h"
#include "shell/morelessbutton.h"
#include "shell/newsbanner.h"
#include "shell/newswidget.h"
#include "shell/searchframe.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/esclineedit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include <sys/stat.h>

// One step the search bar emitted.
struct FindStep {
    QString text;
    QTextDocument::FindFlags flags;
    // True when the step continues the search before it, false when the text or an option has
    // changed.
    bool sameText = false;
    bool searchAll = false;
};

// Stands in for the chat tabs or the tree: records each step and answers
// with a preset result.
class FindReceiver : public QObject {
    Q_OBJECT
public:
    QList<FindStep> steps;
    // Read at each step, so a test can turn hits into misses between two searches.
    bool answer = true;
public slots:
    // The result goes back through the reference, which works only while the emitter waits inside
    // the call. That is why the tests connect with Qt::DirectConnection; a queued call could not
    // return it.
    void find(const QString& text, QTextDocument::FindFlags flags, bool sameText, bool searchAll, bool& found) {
        steps.append({text, flags, sameText, searchAll});
        found = answer;
    }
};

// Each test builds its widget on the stack and drives it with simulated keys, clicks or direct
// tick() calls. The settings database and the list of opened links are shared by the whole class,
// so tests that depend on them set or clear them first. Opening links is redirected in
// initTestCase(), so no browser starts.
class ShellWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void searchModes_data();
    void searchModes();
    void searchEmptyFieldSendsNothing();
    void searchTypingStartsNewSearch();
    void searchNotFoundColoursField();
    void searchHiddenCaseOptionStillSent();
    void searchCaseChangeMakesNewSearch();
    void searchAllOnlyWhenVisible();
    void searchEscapeHides();
    void searchAgainRepeats();

    void moreLessStartsUnchecked();
    void moreLessRestoresStoredState();
    void moreLessArrows_data();
    void moreLessArrows();
    void moreLessSetTextsWhileChecked();

    void newsLinkFromComment_data();
    void newsLinkFromComment();
    void newsClickOpensCommentLink();
    void newsClickOnOwnLinkOpensIt();
    void newsColourFromStyleSheet();
    void newsScrollsPausesAndRestarts();
    void newsNarrowerWidgetMovesText();
    void newsCloseAndDisable_data();
    void newsCloseAndDisable();
    void newsImagesAreNotRead();

private:
    // Holds the settings database; the folder is removed with the test object, after
    // cleanupTestCase() has closed the database.
    QTemporaryDir m_config;
    // Links that reached the desktop opener, in order. It is never emptied by itself, so each
    // click test starts with clear().
    QStringList m_opened;
};

void ShellWidgetsTest::initTestCase() {
    QVERIFY(m_config.isValid());
    // Has to be set before the first instance() call below, which opens the database.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance()->database().isOpen());
    // The lambda keeps a pointer to this object, so it must be taken out again before the object
    // goes; cleanupTestCase() does that. Returning true reports the link as opened.
    LinkOpener::setDesktopOpener([this](const QUrl& url) {
        m_opened.append(url.toString());
        return true;
    });
    // Answers no to every question, so a link that needs consent never shows up in m_opened.
    LinkOpener::setPrompt([](const QUrl&) { return false; });
}

void ShellWidgetsTest::cleanupTestCase() {
    LinkOpener::resetToDefaults();
    SettingsDatabase::destroy();
}

// ---- search bar

void ShellWidgetsTest::searchModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("caseVisible");
    QTest::newRow("chat") << 0 << "Search Chat:" << true;
    // The tree is the one mode here that hides the match-case box;
    // searchHiddenCaseOptionStillSent() covers what happens to a tick made earlier.
    QTest::newRow("tree") << 1 << "Search Tree:" << false;
    QTest::newRow("general") << 2 << "Search:" << true;
    // A number outside the known modes has to behave like the general search.
    QTest::newRow("any other") << 7 << "Search:" << true;
}

void ShellWidgetsTest::searchModes() {
    QFETCH(int, mode);
    QFETCH(QString, label);
    QFETCH(bool, caseVisible);
    SearchFrame frame(0);
    frame.setMode(mode);
    QCOMPARE(frame.findChild<QLabel*>("SearchFrameLabel")->text(), label);
    // The frame is never shown, so isVisible() would be false for every child. isVisibleTo() tells
    // whether the box would appear if the frame did.
    QCOMPARE(frame.findChild<QCheckBox*>("SearchFrameMatchCaseCheckBox")->isVisibleTo(&frame), caseVisible);
}

void ShellWidgetsTest::searchEmptyFieldSendsNothing() {
    SearchFrame frame(0);
    FindReceiver receiver;
    connect(&frame, &SearchFrame::find, &receiver, &FindReceiver::find, Qt::DirectConnection);
    frame.show();
    QVERIFY(!frame.findChild<QPushButton*>("SearchFrameNextButton")->isEnabled());
    QVERIFY(!frame.findChild<QPushButton*>("SearchFramePreviousButton")->isEnabled());
    QTest::keyClick(frame.lineEdit(), Qt::Key_Return);
    // The button is disabled and would swallow a click, so the slot is called directly to reach
    // the check behind it.
    frame.onNextClicked();
    QVERIFY(receiver.steps.isEmpty());
    // An empty field is not a failed search, so it must not turn red.
    QVERIFY(!frame.showsNotFound());
}

void ShellWidgetsTest::searchTypingStartsNewSearch() {
    SearchFrame frame(0);
    FindReceiver receiver;
    connect(&frame, &SearchFrame::find, &receiver, &FindReceiver::find, Qt::DirectConnection);
    frame.show();
    QTest::keyClicks(frame.lineEdit(), "ab");
    // Each key sends a step of its own: "a", then "ab". Both count as new searches, because the
    // text changed.
    QCOMPARE(receiver.steps.size(), 2);
    QCOMPARE(receiver.steps.at(1).text, QStringLiteral("ab"));
    QVERIFY(!receiver.steps.at(1).sameText);
    QVERIFY(!receiver.steps.at(1).flags.testFlag(QTextDocument::FindBackward));
    QVERIFY(frame.findChild<QPushButton*>("SearchFrameNextButton")->isEnabled());
    // Return continues the same search; "Previous" goes backwards.
    QTest::keyClick(frame.lineEdit(), Qt::Key_Return);
    QCOMPARE(receiver.steps.size(), 3);
    QVERIFY(receiver.steps.at(2).sameText);
    QTest::mouseClick(frame.findChild<QPushButton*>("SearchFramePreviousButton"), Qt::LeftButton);
    QCOMPARE(receiver.steps.size(), 4);
    QVERIFY(receiver.steps.at(3).flags.testFlag(QTextDocument::FindBackward));
    // Turning round keeps the search the same; only a change of text or option starts a new one.
    QVERIFY(receiver.steps.at(3).sameText);
}

void ShellWidgetsTest::searchNotFoundColoursField() {
    SearchFrame frame(0);
    FindReceiver receiver;
    connect(&frame, &SearchFrame::find, &receiver, &FindReceiver::find, Qt::DirectConnection);
    frame.show();
    // Taken before the first miss, because the normal colour depends on the style and cannot be
    // written down here.
    const QColor normalBase = frame.lineEdit()->palette().color(QPalette::Base);
    receiver.answer = false;
    QTest::keyClicks(frame.lineEdit(), "zz");
    QVERIFY(frame.showsNotFound());
    // Qt picks the palette group by window focus and enabled state, so a colour set for one group
    // alone would vanish when the window loses focus.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(frame.lineEdit()->palette().color(group, QPalette::Base), QColor(Qt::darkRed));
        QCOMPARE(frame.lineEdit()->palette().color(group, QPalette::Text), QColor(Qt::white));
        QCOMPARE(frame.lineEdit()->palette().color(group, QPalette::Highlight), QColor(Qt::white));
        QCOMPARE(frame.lineEdit()->palette().color(group, QPalette::HighlightedText), QColor(Qt::darkBlue));
    }
    receiver.answer = true;
    // The same text is searched again, now with a hit, which has to bring the saved colour back.
    frame.onNextClicked();
    QVERIFY(!frame.showsNotFound());
    QCOMPARE(frame.lineEdit()->palette().color(QPalette::Base), normalBase);
    // Emptying the field also restores the normal look.
    receiver.answer = false;
    frame.onNextClicked();
    QVERIFY(frame.showsNotFound());
    // The receiver still answers with a miss, so the normal look cannot come from a hit.
    frame.lineEdit()->clear();
    QVERIFY(!frame.showsNotFound());
}

void ShellWidgetsTest::searchHiddenCaseOptionStillSent() {
    SearchFrame frame(0);
    FindReceiver receiver;
    connect(&frame, &SearchFrame::find, &receiver, &FindReceiver::find, Qt::DirectConnection);
    frame.show();
    // Ticked while the box is still visible; tree mode then hides it but must keep its effect. The
    // search-all box follows the opposite rule, see searchAllOnlyWhenVisible().
    QTest::mouseClick(frame.findChild<QCheckBox*>("SearchFrameMatchCaseCheckBox"), Qt::LeftButton);
    frame.setMode(SearchFrame::TreeMode);
    QTest::keyClicks(frame.lineEdit(), "x");
    QCOMPARE(receiver.steps.size(), 1);
    QVERIFY(receiver.steps.at(0).flags.testFlag(QTextDocument::FindCaseSensitively));
}

void ShellWidgetsTest::searchCaseChangeMakesNewSearch() {
    SearchFrame frame(0);
    FindReceiver receiver;
    connect(&frame, &SearchFrame::find, &receiver, &FindReceiver::find, Qt::DirectConnection);
    frame.show();
    QTest::keyClicks(frame.lineEdit(), "x");
    frame.onNextClicked();
    QVERIFY(receiver.steps.last().sameText);
    QTest::mouseClick(frame.findChild<QCheckBox*>("SearchFrameMatchCaseCheckBox"), Qt::LeftButton);
    QTest::mouseClick(frame.findChild<QPushButton*>("SearchFrameNextButton"), Qt::LeftButton);
    // Matching case changes which places count as hits, so the step must not be marked as a
    // continuation although the text is still "x". The last step is checked rather than a count,
    // so a step sent by the tick itself would not matter.
    QVERIFY(!receiver.steps.last().sameText);
    QVERIFY(receiver.steps.last().flags.testFlag(QTextDocument::FindCaseSensitively));
}

void ShellWidgetsTest::searchAllOnlyWhenVisible() {
    SearchFrame frame(0);
    FindReceiver receiver;
    connect(&frame, &SearchFrame::find, &receiver, &FindReceiver::find, Qt::DirectConnection);
    frame.show();
    frame.findChild<QCheckBox*>("SearchFrameSearchAllCheckBox")->setChecked(true);
    QTest::keyClicks(frame.lineEdit(), "x");
    QVERIFY(receiver.steps.last().searchAll);
    // The test leaves the box ticked, so the false below has to come from its being hidden.
    frame.setSearchAllVisible(false);
    frame.onNextClicked();
    QVERIFY(!receiver.steps.last().searchAll);
}

void ShellWidgetsTest::searchEscapeHides() {
    SearchFrame frame(0);
    QSignalSpy hidden(&frame, &SearchFrame::frameHidden);
    frame.showFrame();
    QVERIFY(frame.isVisible());
    QTest::keyClick(frame.lineEdit(), Qt::Key_Escape);
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!frame.isVisible());
    frame.showFrame();
    QTest::mouseClick(frame.findChild<QToolButton*>("SearchFrameCloseButton"), Qt::LeftButton);
    // The count goes on from the Escape above: one signal for each way of closing.
    QCOMPARE(hidden.count(), 2);
}

void ShellWidgetsTest::searchAgainRepeats() {
    SearchFrame frame(0);
    FindReceiver receiver;
    connect(&frame, &SearchFrame::find, &receiver, &FindReceiver::find, Qt::DirectConnection);
    frame.show();
    QTest::keyClicks(frame.lineEdit(), "ab");
    // Typing "ab" has left two steps; without this the count below would be three.
    receiver.steps.clear();
    frame.searchAgain();
    QCOMPARE(receiver.steps.size(), 1);
    QCOMPARE(receiver.steps.at(0).text, QStringLiteral("ab"));
    QCOMPARE(frame.lineEdit()->text(), QStringLiteral("ab"));
}

// ---- more/less button

void ShellWidgetsTest::moreLessStartsUnchecked() {
    MoreLessButton button;
    // Nothing was saved under this name, so the default has to apply: closed, with the arrow
    // pointing down.
    button.restoreState(QStringLiteral("NeverStoredDialog"));
    QVERIFY(!button.isChecked());
    QCOMPARE(button.text(), QStringLiteral("&More"));
    QCOMPARE(button.arrowIconName(), QStringLiteral("7x5_down_arrow.png"));
}

void ShellWidgetsTest::moreLessRestoresStoredState() {
    {
        // The inner block destroys the first button, so the second can learn its state only from
        // the database.
        MoreLessButton button;
        button.click();
        button.saveState(QStringLiteral("BookmarkManager"));
    }
    // The key is the name given to saveState() followed by "MoreState", in the group "Global".
    // Changing either would lose the states users have stored.
    QCOMPARE(SettingsDatabase::instance()->getValue("Global", "BookmarkManagerMoreState", false).toBool(), true);
    MoreLessButton button;
    // Must be in place before restoreState(), since the click is sent from inside that call.
    QSignalSpy clicked(&button, &QPushButton::clicked);
    button.restoreState(QStringLiteral("BookmarkManager"));
    QVERIFY(button.isChecked());
    QCOMPARE(button.text(), QStringLiteral("&Less"));
    QCOMPARE(button.arrowIconName(), QStringLiteral("7x5_up_arrow.png"));
    // The owning dialog sees a click and opens its part.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0).at(0).toBool(), true);
}

void ShellWidgetsTest::moreLessArrows_data() {
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QString>("arrow");
    // The arrow points down when both flags are equal and up when they differ.
    QTest::newRow("plain, unchecked") << false << false << "7x5_down_arrow.png";
    QTest::newRow("plain, checked") << false << true << "7x5_up_arrow.png";
    QTest::newRow("inverted, unchecked") << true << false << "7x5_up_arrow.png";
    QTest::newRow("inverted, checked") << true << true << "7x5_down_arrow.png";
}

void ShellWidgetsTest::moreLessArrows() {
    QFETCH(bool, inverted);
    QFETCH(bool, checked);
    QFETCH(QString, arrow);
    MoreLessButton button;
    if (inverted)
        button.invertArrows();
    // A new button is unchecked, so a single click checks it.
    if (checked)
        button.click();
    QCOMPARE(button.arrowIconName(), arrow);
}

void ShellWidgetsTest::moreLessSetTextsWhileChecked() {
    MoreLessButton button;
    button.click();
    // The first text is for the unchecked state, the second for the checked one. The label has to
    // change at once, without waiting for the next click.
    button.setTexts(QStringLiteral("Show options"), QStringLiteral("Hide options"));
    QCOMPARE(button.text(), QStringLiteral("Hide options"));
    button.click();
    QCOMPARE(button.text(), QStringLiteral("Show options"));
}

// ---- news ticker

void ShellWidgetsTest::newsLinkFromComment_data() {
    QTest::addColumn<QString>("news");
    QTest::addColumn<QString>("link");
    QTest::newRow("URL comment") << "<!--URL=https://example.org/n-->Word" << "https://example.org/n";
    // The line break stays part of the link, and the pattern has to match across it.
    QTest::newRow("comment over two lines") << "<!--URL=https://example.org/\nx-->Word" << "https://example.org/\nx";
    // The key is compared with case, so "url" gives no link.
    QTest::newRow("small letters") << "<!--url=https://example.org/-->Word" << "";
    QTest::newRow("other key") << "<!--LINK=https://example.org/-->Word" << "";
    QTest::newRow("no =") << "<!--https://example.org/-->Word" << "";
    QTest::newRow("no comment") << "Word" << "";
    // The match runs to the last "-->" in the text: after "<!--URL=" everything up to the end of
    // the second comment is taken, which gives "a-->x<!--b".
    QTest::newRow("greedy over two comments") << "<!--URL=a-->x<!--b-->" << "a-->x<!--b";
}

void ShellWidgetsTest::newsLinkFromComment() {
    QFETCH(QString, news);
    QFETCH(QString, link);
    NewsBanner banner;
    banner.setText(news);
    QCOMPARE(banner.link(), link);
}

void ShellWidgetsTest::newsClickOpensCommentLink() {
    m_opened.clear();
    NewsBanner banner;
    banner.resize(400, 16);
    banner.setText(QStringLiteral("<!--URL=https://example.org/news-->Word"));
    // The text starts near the right edge, at x 390 in a banner 400 wide, so this click hits empty
    // space. The link from the comment belongs to the whole banner, not to the words.
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(m_opened, QStringList{QStringLiteral("https://example.org/news")});

    // A comment link of another scheme goes through the question (answered no).
    m_opened.clear();
    banner.setText(QStringLiteral("<!--URL=ftp://example.org/x-->Word"));
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(m_opened.isEmpty());
    // A local file must not reach the desktop opener either.
    banner.setText(QStringLiteral("<!--URL=file:///etc/passwd-->Word"));
    QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(m_opened.isEmpty());
}

void ShellWidgetsTest::newsClickOnOwnLinkOpensIt() {
    m_opened.clear();
    NewsBanner banner;
    banner.resize(800, 16);
    banner.setText(QStringLiteral("<!--URL=https://example.org/comment--><a href=\"https://example.org/own\">LINKTEXT</a>"
                                  " and some more words after it"));
    // Scroll the text to the left edge, so widget and document coordinates
    // line up; then click inside the link and far right of it.
    while (banner.textX() > 0)
        banner.tick();
    // After the loop the text begins at or slightly left of 0, so five pixels further on is still
    // inside the first word.
    const QPoint onLink(int(banner.textX()) + 5, 5);
    QCOMPARE(banner.anchorAt(onLink), QStringLiteral("https://example.org/own"));
    QTest::mouseClick(&banner, Qt::LeftButton, {}, onLink);
    QCOMPARE(m_opened.value(0), QStringLiteral("https://example.org/own"));
    // Five pixels before the end of the text, among the plain words, where no anchor lies and the
    // comment's link takes over.
    const QPoint offLink(banner.textWidth() - 5, 5);
    QVERIFY(banner.anchorAt(offLink).isEmpty());
    QTest::mouseClick(&banner, Qt::LeftButton, {}, offLink);
    // value() gives an empty string when the entry is missing, so a lost click fails the
    // comparison instead of stopping the program.
    QCOMPARE(m_opened.value(1), QStringLiteral("https://example.org/comment"));

    // Without the comment a click beside the link opens nothing.
    banner.setText(QStringLiteral("<a href=\"https://example.org/own\">LINKTEXT</a> and some more words after it"));
    while (banner.textX() > 0)
        banner.tick();
    QTest::mouseClick(&banner, Qt::LeftButton, {}, offLink);
    // The two earlier entries remain and no third is added.
    QCOMPARE(m_opened.size(), 2);
}

void ShellWidgetsTest::newsColourFromStyleSheet() {
    // The QLabel rule comes first with another colour, and the wanted rule has odd spaces and line
    // breaks, so taking the first "color" or expecting tidy text would fail.
    qApp->setStyleSheet(QStringLiteral("QLabel { color: blue; }\nQWidget#NewsBanner\n{\n  font-size : 10px ;  color : red ;\n}"));
    NewsBanner banner;
    banner.setText(QStringLiteral("Red news"));
    // The format of the first piece of text in the first paragraph, where the colour must have
    // been applied.
    const QTextCharFormat format = banner.document()->begin().begin().fragment().charFormat();
    QCOMPARE(format.foreground().color(), QColor(Qt::red));
    // The style sheet belongs to the whole application and would colour later tests. The text is
    // set again afterwards to have its format built without the rule.
    qApp->setStyleSheet(QString());
    banner.setText(QStringLiteral("Plain news"));
    QVERIFY(banner.document()->begin().begin().fragment().charFormat().foreground().style() == Qt::NoBrush);
}

void ShellWidgetsTest::newsScrollsPausesAndRestarts() {
    NewsBanner banner;
    banner.resize(200, 16);
    banner.show();
    // The pause is begun by painting, so the window must really be on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&banner));
    banner.setText(QStringLiteral("Short"));
    // Width 200 less the inset of 10. Each tick moves the text by half a pixel; both values are
    // exact in a float, so comparing for equality works.
    QCOMPARE(banner.textX(), 190.0f);
    banner.tick();
    QCOMPARE(banner.textX(), 189.5f);
    // Run the text off the left edge and paint: the banner pauses, blank.
    while (int(banner.textX()) + banner.textWidth() >= -NewsBanner::kRightInset)
        banner.tick();
    // Paints at once, without the event loop, so no timer tick can slip in before the checks.
    banner.repaint();
    QVERIFY(banner.isPaused());
    // The position is already back at the start while the banner is blank, so the next tick gives
    // 189.5.
    QCOMPARE(banner.textX(), 190.0f);
    // The next tick (the pause timer) starts the run again from the right.
    banner.tick();
    QVERIFY(!banner.isPaused());
    QCOMPARE(banner.textX(), 189.5f);
    // And the real timer drives it.
    const float before = banner.textX();
    QTRY_VERIFY_WITH_TIMEOUT(banner.textX() < before, 5000);
}

void ShellWidgetsTest::newsNarrowerWidgetMovesText() {
    NewsBanner banner;
    banner.resize(400, 16);
    banner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&banner));
    banner.setText(QStringLiteral("News"));
    QCOMPARE(banner.textX(), 390.0f);
    banner.resize(100, 16);
    banner.repaint();
    // 100 less the inset of 10. Left at 390, the text would need 580 ticks of half a pixel just to
    // reach the visible part.
    QCOMPARE(banner.textX(), 90.0f);
}

void ShellWidgetsTest::newsCloseAndDisable_data() {
    QTest::addColumn<bool>("disable");
    QTest::newRow("hide this news") << false;
    QTest::newRow("disable news") << true;
}

void ShellWidgetsTest::newsCloseAndDisable() {
    QFETCH(bool, disable);
    SettingsDatabase* settings = SettingsDatabase::instance();
    // Both rows share one database, and the first leaves NewsClosed true, so the values are reset
    // before the widget is made.
    settings->setValue("News", "NewsClosed", false);
    settings->setValue("News", "NewsDisabled", false);
    NewsWidget widget;
    QSignalSpy closed(&widget, &NewsWidget::newsWidgetClosed);
    // The order matters: the second action is the one that disables the news.
    const QList<QAction*> actions = widget.actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(widget.contextMenuPolicy(), Qt::ActionsContextMenu);
    if (disable)
        actions.at(1)->trigger();
    else
        QTest::mouseClick(widget.findChild<QToolButton*>("NewsCloseButton"), Qt::LeftButton);
    QCOMPARE(closed.count(), 1);
    QCOMPARE(settings->getValue("News", "NewsClosed", false).toBool(), true);
    // Both ways close the news, but only disabling sets this second value; the close button has to
    // leave it false.
    QCOMPARE(settings->getValue("News", "NewsDisabled", false).toBool(), disable);
}

void ShellWidgetsTest::newsImagesAreNotRead() {
    // A FIFO named by the news would block the UI thread if it were read.
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.path() + "/fifo");
    // Opening a FIFO for reading waits until someone opens it for writing, and here nobody does.
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    NewsBanner banner;
    // The same path is tried bare and as a file URL, since the two could be resolved by different
    // code.
    banner.setText(QStringLiteral("<img src=\"%1\"> <img src=\"file://%1\"> news").arg(QString::fromUtf8(fifo)));
    // Asking for the width needs the text laid out, when images would be loaded. Getting past this
    // line is the real check.
    QVERIFY(banner.textWidth() >= 0);
}

// Widgets need a full QApplication, unlike the tests that use the guiless main.
QTEST_MAIN(ShellWidgetsTest)
#include "tst_shellwidgets.moc"
