// The options window with recording pages: the remembered page, the
// unsaved-changes question on page changes and on closing, the buttons,
// the page list's width and the stored size, and the sound pages' hook.

#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include "foundation/filehelpers.h"
#include "options/headlinelabel.h"
#include "options/optionsdialog.h"
#include "optionstestsupport.h"

using opttest::FakePage;

namespace {

// Settings table for both values the dialog remembers: the page row as LastOptionsPage and the
// window size as OptionsDialog.
const QString kGlobal = QStringLiteral("Global");

// The dialog deletes itself on closing, and the QPointer then turns null. The pages are plain
// pointers and must not be used once the dialog is gone.
struct Built {
    QPointer<OptionsDialog> dialog;
    QList<FakePage*> pages;
};

// A dialog with pages of these (title, object name) pairs, set up.
Built build(const QList<QPair<QString, QString>>& specs = {{QStringLiteral("Application"), QStringLiteral("applicationSetup")},
                                                           {QStringLiteral("Design"), QStringLiteral("guiSetupDialog")},
                                                           {QStringLiteral("Hotkeys"), QStringLiteral("HotkeysSetup")}}) {
    Built built;
    // Made without a parent, so somebody has to delete or close it; cleanup() does that for the
    // one left in m_built.
    built.dialog = new OptionsDialog(nullptr, Qt::WindowSystemMenuHint);
    for (const auto& spec : specs) {
        auto* page = new FakePage(spec.first, spec.second, built.dialog);
        built.pages << page;
        built.dialog->addPage(page);
    }
    // Comes after the last addPage(), because the remembered row can be selected only among pages
    // that exist. Settings a test wants honoured have to be written before build().
    built.dialog->finishSetup();
    return built;
}

QPushButton* applyButton(OptionsDialog* dialog) { return dialog->buttonBox()->button(QDialogButtonBox::Apply); }

QString stored(const QString& key) {
    return SettingsDatabase::instance()->getValue(kGlobal, key, QStringLiteral("<none>")).toString();
}

}  // namespace

// Each test starts with its own settings folder, scripted answers for the prompts and a recording
// double for the sound pages. Tests write settings first, call build(), then act on the page list
// or the buttons. They compare what the pages, prompts and sound double recorded. Page refusals
// and the deletion of a closed dialog finish in the event loop, hence the QTRY checks.
class OptionsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void nothingStoredShowsTheFirstPage();
    void rememberedPage_data();
    void rememberedPage();
    void pageChangeQuestion_data();
    void pageChangeQuestion();
    void okAppliesOnlyAChangedPage_data();
    void okAppliesOnlyAChangedPage();
    void cancelDropsEditsButClosingAsks();
    void showPageFindsPagesByName();
    void longNamesWidenTheList();
    void storedSize_data();
    void storedSize();
    void capturePageThatRefusesStaysCurrent();
    void soundPagesHearOfTheirChanges();

private:
    std::unique_ptr<opttest::Folders> m_folders;
    std::unique_ptr<opttest::Prompts> m_prompts;
    // Shared with OptionsSoundPages, so a test can change the double's answers and read its calls
    // while the dialog uses it.
    std::shared_ptr<opttest::SoundPagesDouble> m_sound;
    Built m_built;
};

// Everything the dialog consults has to be in place before the test calls build().
void OptionsDialogTest::init() {
    m_folders = std::make_unique<opttest::Folders>();
    m_prompts = std::make_unique<opttest::Prompts>();
    m_sound = std::make_shared<opttest::SoundPagesDouble>();
    OptionsSoundPages::setCurrent(m_sound);
}

void OptionsDialogTest::cleanup() {
    // The dialog goes first because it stores its size when it is destroyed, which needs the
    // settings folder; that is released last. If the dialog has already deleted itself, the
    // pointer is null and the delete does nothing.
    delete m_built.dialog.data();
    m_built = Built();
    OptionsSoundPages::setCurrent(nullptr);
    m_prompts.reset();
    m_folders.reset();
}

void OptionsDialogTest::nothingStoredShowsTheFirstPage() {
    m_built = build();
    OptionsDialog* dialog = m_built.dialog;
    QCOMPARE(dialog->objectName(), QStringLiteral("OptionsDialog"));
    // This attribute is why the tests hold the dialog in a QPointer and wait for it to become
    // null.
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(dialog->pageList()->currentRow(), 0);
    QCOMPARE(dialog->pageStack()->currentWidget(), m_built.pages.at(0));
    QCOMPARE(dialog->headline()->titleLabel()->text(), QStringLiteral("Application"));
    QCOMPARE(dialog->headline()->descriptionLabel()->text(), QStringLiteral("Application description"));
    QVERIFY(!applyButton(dialog)->isEnabled());
    // Building chose the first page by itself: nothing is remembered.
    QCOMPARE(stored(QStringLiteral("LastOptionsPage")), QStringLiteral("<none>"));
    // Rows of 34 pixels, the list as high as all of them.
    QCOMPARE(dialog->pageList()->item(0)->sizeHint(), QSize(dialog->listWidth() - 5, 34));
    // Three rows of 34 pixels and 4 more make 106.
    QCOMPARE(dialog->pageList()->minimumHeight(), 34 * 3 + 4);
    QVERIFY(m_prompts->questions.isEmpty());
}

// With three pages the valid rows are 0 to 2. Everything else falls back to row 0: 11 and -1 lie
// outside, "abc" is no number, and the twenty digits do not fit an int.
void OptionsDialogTest::rememberedPage_data() {
    QTest::addColumn<QString>("storedRow");
    QTest::addColumn<int>("shown");
    QTest::newRow("second") << "1" << 1;
    QTest::newRow("last") << "2" << 2;
    QTest::newRow("past the list") << "11" << 0;
    QTest::newRow("negative") << "-1" << 0;
    QTest::newRow("no number") << "abc" << 0;
    QTest::newRow("huge") << "99999999999999999999" << 0;
}

void OptionsDialogTest::rememberedPage() {
    QFETCH(QString, storedRow);
    QFETCH(int, shown);
    SettingsDatabase::instance()->setValue(kGlobal, QStringLiteral("LastOptionsPage"), storedRow);
    m_built = build();
    QCOMPARE(m_built.dialog->pageList()->currentRow(), shown);
    // A page is always current: the list never ends up without a selection.
    QVERIFY(m_built.dialog->pageList()->currentItem() != nullptr);
    QCOMPARE(m_built.dialog->pageStack()->currentWidget(), m_built.pages.at(shown));

    // Choosing a page remembers it.
    m_built.dialog->pageList()->setCurrentRow(2);
    QCOMPARE(stored(QStringLiteral("LastOptionsPage")), QStringLiteral("2"));
}

// Cancel and closing the box mean the same: stay on row 0 with the edit kept and Apply still
// enabled. Discard restores the page once and moves on; Apply applies it once and moves on.
void OptionsDialogTest::pageChangeQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("shownRow");
    QTest::addColumn<int>("applied");
    QTest::addColumn<int>("restored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("applyEnabled");
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << 0 << 0 << 0 << "edited" << true;
    QTest::newRow("box closed") << int(QMessageBox::NoButton) << 0 << 0 << 0 << "edited" << true;
    QTest::newRow("Discard") << int(QMessageBox::Discard) << 1 << 0 << 1 << "stored" << false;
    QTest::newRow("Apply") << int(QMessageBox::Apply) << 1 << 1 << 0 << "edited" << false;
}

void OptionsDialogTest::pageChangeQuestion() {
    QFETCH(int, answer);
    QFETCH(int, shownRow);
    QFETCH(int, applied);
    QFETCH(int, restored);
    QFETCH(QString, text);
    QFETCH(bool, applyEnabled);
    m_built = build();
    OptionsDialog* dialog = m_built.dialog;
    FakePage* page = m_built.pages.at(0);
    // The page reports its edit by itself, which is what enables the Apply button.
    page->edit(QStringLiteral("edited"));
    QVERIFY(page->hasChanged());
    QVERIFY(applyButton(dialog)->isEnabled());

    // The answer is queued first, because the question is asked while setCurrentRow() is still
    // running.
    m_prompts->answers << QMessageBox::StandardButton(answer);
    dialog->pageList()->setCurrentRow(1);
    QCOMPARE(m_prompts->questions,
             QStringList{QStringLiteral("Unsaved Changes|The \"Application\" settings have been modified.\nDo you "
                                        "want to apply your changes?")});
    QCOMPARE(m_prompts->questionButtons, QMessageBox::Apply | QMessageBox::Discard | QMessageBox::Cancel);
    if (shownRow == 0) {
        // Refused: the clicked row shows until the old one comes back.
        QVERIFY(!dialog->updatesEnabled());
        // The return to row 0 is made from the event loop, which this check keeps running.
        // Painting is switched off until then.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->pageList()->currentRow(), 0, 5000);
        QVERIFY(dialog->updatesEnabled());
    }
    QCOMPARE(dialog->pageList()->currentRow(), shownRow);
    QCOMPARE(dialog->pageStack()->currentWidget(), m_built.pages.at(shownRow));
    QCOMPARE(page->applied, applied);
    QCOMPARE(page->restored, restored);
    QCOMPARE(page->field->text(), text);
    QCOMPARE(applyButton(dialog)->isEnabled(), applyEnabled);
    // Coming back after a refusal asked only once.
    QCOMPARE(m_prompts->questions.size(), 1);
    // After a refusal 0 is stored, although nothing was stored before: the way back counts as a
    // page change too.
    QCOMPARE(stored(QStringLiteral("LastOptionsPage")), QString::number(shownRow));
    if (shownRow == 0) {
        // The page still reports to the Apply button, once.
        page->edit(QStringLiteral("stored"));
        QVERIFY(!applyButton(dialog)->isEnabled());
        page->edit(QStringLiteral("again"));
        QVERIFY(applyButton(dialog)->isEnabled());
    }
}

void OptionsDialogTest::okAppliesOnlyAChangedPage_data() {
    QTest::addColumn<bool>("edit");
    QTest::newRow("changed") << true;
    QTest::newRow("unchanged") << false;
}

// OK applies the current page if it was edited, leaves the other pages alone and asks nothing.
void OptionsDialogTest::okAppliesOnlyAChangedPage() {
    QFETCH(bool, edit);
    m_built = build();
    QPointer<OptionsDialog> dialog = m_built.dialog;
    dialog->show();
    FakePage* page = m_built.pages.at(0);
    FakePage* other = m_built.pages.at(1);
    if (edit) page->edit(QStringLiteral("edited"));
    QSignalSpy accepted(dialog.data(), &QDialog::accepted);
    dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    // The pages are read before the event loop runs again, since the closed dialog is deleted
    // there and the pages go with it.
    QCOMPARE(page->applied, edit ? 1 : 0);
    QCOMPARE(other->applied, 0);
    QCOMPARE(accepted.size(), 1);
    QVERIFY(m_prompts->questions.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
    // Its size is remembered when it goes.
    QVERIFY(stored(QStringLiteral("OptionsDialog")) != QStringLiteral("<none>"));
}

// Three ways out, each with a new dialog, as a closed one deletes itself. The signal spies are new
// each time for the same reason.
void OptionsDialogTest::cancelDropsEditsButClosingAsks() {
    // Cancel: closed at once, the edits dropped, nothing asked.
    m_built = build();
    QPointer<OptionsDialog> dialog = m_built.dialog;
    dialog->show();
    m_built.pages.at(0)->edit(QStringLiteral("edited"));
    QSignalSpy rejected(dialog.data(), &QDialog::rejected);
    dialog->buttonBox()->button(QDialogButtonBox::Cancel)->click();
    QCOMPARE(rejected.size(), 1);
    QVERIFY(m_prompts->questions.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);

    // Closing the window asks; Cancel in the question keeps it open.
    m_built = build();
    dialog = m_built.dialog;
    dialog->show();
    FakePage* page = m_built.pages.at(0);
    page->edit(QStringLiteral("edited"));
    QSignalSpy rejected2(dialog.data(), &QDialog::rejected);
    m_prompts->answers << QMessageBox::Cancel;
    // close() returns false when the dialog ignores the close event, so the refusal can be seen
    // directly.
    QVERIFY(!dialog->close());
    QCOMPARE(m_prompts->questions.size(), 1);
    QVERIFY(dialog->isVisible());
    QCOMPARE(page->field->text(), QStringLiteral("edited"));
    // Discard closes it, without the rejection Cancel and Escape make.
    m_prompts->answers << QMessageBox::Discard;
    QVERIFY(dialog->close());
    QCOMPARE(page->restored, 1);
    // The spy was set before both closing attempts, so neither the refused nor the successful one
    // made a rejection.
    QCOMPARE(rejected2.size(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);

    // Escape rejects like Cancel.
    m_built = build();
    dialog = m_built.dialog;
    dialog->show();
    QSignalSpy rejected3(dialog.data(), &QDialog::rejected);
    QTest::keyClick(dialog.data(), Qt::Key_Escape);
    QCOMPARE(rejected3.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
}

// Pages are found by object name ("HotkeysSetup") and not by title ("Hotkeys"). An unknown or
// empty name leaves the row where it is, and the unknown one stores nothing.
void OptionsDialogTest::showPageFindsPagesByName() {
    m_built = build();
    OptionsDialog* dialog = m_built.dialog;
    dialog->showPage(QStringLiteral("noSuchPage"));
    QCOMPARE(dialog->pageList()->currentRow(), 0);
    QCOMPARE(stored(QStringLiteral("LastOptionsPage")), QStringLiteral("<none>"));
    dialog->showPage(QStringLiteral("HotkeysSetup"));
    QCOMPARE(dialog->pageList()->currentRow(), 2);
    QCOMPARE(dialog->headline()->titleLabel()->text(), QStringLiteral("Hotkeys"));
    dialog->showPage(QString());
    QCOMPARE(dialog->pageList()->currentRow(), 2);
}

void OptionsDialogTest::longNamesWidenTheList() {
    // Names of exactly 22 and 23 pixels in the dialog's font.
    OptionsDialog probe(nullptr, Qt::WindowSystemMenuHint);
    const QFontMetrics metrics(probe.font());
    QString name22, name23;
    const QStringList pieces{QStringLiteral("i"), QStringLiteral("l"), QStringLiteral("a"), QStringLiteral("m"),
                             QStringLiteral("W"), QStringLiteral("."), QStringLiteral("1")};
    QStringList candidates{QString()};
    // Tries texts of one piece, then two, up to six, until both widths are found.
    for (int length = 0; length < 6 && (name22.isEmpty() || name23.isEmpty()); ++length) {
        QStringList next;
        for (const QString& base : std::as_const(candidates)) {
            for (const QString& piece : pieces) {
                const QString text = base + piece;
                const int width = metrics.horizontalAdvance(text);
                if (width == 22 && name22.isEmpty()) name22 = text;
                if (width == 23 && name23.isEmpty()) name23 = text;
                // Only texts below 23 pixels are extended; the wider ones cannot lead back to the
                // widths sought, and dropping them keeps the list of candidates small.
                if (width < 23) next << text;
            }
        }
        candidates = next;
    }
    // Whether such texts exist depends on the installed font, so their absence skips the test and
    // does not fail it.
    if (name22.isEmpty() || name23.isEmpty()) QSKIP("the font has no texts of 22 and 23 pixels");

    m_built = build({{name22, QStringLiteral("a")}});
    QCOMPARE(m_built.dialog->listWidth(), 80);
    QCOMPARE(m_built.dialog->pageList()->maximumWidth(), 80);
    // Deleted by hand, because assigning to m_built would only overwrite the QPointer, which does
    // not own the dialog.
    delete m_built.dialog.data();
    m_built = build({{name22, QStringLiteral("a")}, {name23, QStringLiteral("b")}});
    // One pixel more in the widest name gives one more in the list: 22 leads to 80 and 23 to 81.
    QCOMPARE(m_built.dialog->listWidth(), 81);
    QCOMPARE(m_built.dialog->pageList()->minimumWidth(), 81);
    QCOMPARE(m_built.dialog->pageList()->maximumWidth(), 81);
    // Row 0 has the shorter name but still follows the list's width: 81 - 5 = 76.
    QCOMPARE(m_built.dialog->pageList()->item(0)->sizeHint().width(), 76);
}

// A stored size counts when it has two positive numbers. The oversized one is used too, but cut
// down to the screen; the others leave the dialog at its natural size.
void OptionsDialogTest::storedSize_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("used");
    QTest::newRow("ordinary") << "640 480" << true;
    QTest::newRow("larger than any screen") << "99999 99999" << true;
    QTest::newRow("negative") << "-1 -1" << false;
    QTest::newRow("zero") << "0 0" << false;
    QTest::newRow("one number") << "640" << false;
    QTest::newRow("no numbers") << "abc def" << false;
}

void OptionsDialogTest::storedSize() {
    QFETCH(QString, value);
    QFETCH(bool, used);
    // A dialog built with nothing stored gives the natural size to compare with.
    Built plain = build();
    const QSize natural = plain.dialog->size();
    delete plain.dialog.data();

    // Written after the first dialog was deleted, since that dialog stores its own size under this
    // key as it goes and would overwrite the value.
    SettingsDatabase::instance()->setValue(kGlobal, QStringLiteral("OptionsDialog"), value);
    m_built = build();
    const QSize size = m_built.dialog->size();
    // The available area leaves out panels and docks, so the bound is tighter than the full screen
    // size.
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    if (!used) {
        QCOMPARE(size, natural);
    } else if (value == QLatin1String("640 480")) {
        QCOMPARE(size, QSize(640, 480));
    } else {
        // Within reach on the screen.
        QVERIFY2(size.width() <= available.width() && size.height() <= available.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
    }
}

void OptionsDialogTest::capturePageThatRefusesStaysCurrent() {
    // Starts the dialog on the Capture page, so that the first page change of the test is the one
    // leaving it.
    SettingsDatabase::instance()->setValue(kGlobal, QStringLiteral("LastOptionsPage"), 1);
    m_built = build({{QStringLiteral("Application"), QStringLiteral("applicationSetup")},
                     {QStringLiteral("Capture"), QStringLiteral("captureSoundSetupDialog")},
                     {QStringLiteral("Chat"), QStringLiteral("chatSetupDialog")}});
    OptionsDialog* dialog = m_built.dialog;
    QCOMPARE(dialog->pageList()->currentRow(), 1);
    m_sound->allowLeavingCapture = false;
    // Drops what building the dialog recorded, so the next comparison sees the page change alone.
    m_sound->calls.clear();
    dialog->pageList()->setCurrentRow(2);
    QCOMPARE(m_sound->calls, QStringList{QStringLiteral("confirm captureSoundSetupDialog 0")});
    // As with a refused question, the old row comes back through the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->pageList()->currentRow(), 1, 5000);
    QCOMPARE(dialog->pageStack()->currentWidget(), m_built.pages.at(1));
    // The voice test's answer is the only question: the page had no edits.
    QVERIFY(m_prompts->questions.isEmpty());

    m_sound->allowLeavingCapture = true;
    // With permission given the change takes effect at once, so the row is compared without
    // waiting.
    dialog->pageList()->setCurrentRow(2);
    QCOMPARE(dialog->pageList()->currentRow(), 2);
    QCOMPARE(dialog->pageStack()->currentWidget(), m_built.pages.at(2));
}

void OptionsDialogTest::soundPagesHearOfTheirChanges() {
    m_built = build({{QStringLiteral("Application"), QStringLiteral("applicationSetup")},
                     {QStringLiteral("Playback"), QStringLiteral("playbackSoundSetupDialog")},
                     {QStringLiteral("Capture"), QStringLiteral("captureSoundSetupDialog")}});
    OptionsDialog* dialog = m_built.dialog;
    m_sound->calls.clear();
    // Leaving the Playback page stops its test sound; without a main window
    // and a current server tab the pages keep their profiles.
    dialog->pageList()->setCurrentRow(1);
    dialog->pageList()->setCurrentRow(2);
    // The one call comes from leaving row 1. Leaving the Application page and entering either
    // sound page record nothing.
    QCOMPARE(m_sound->calls, QStringList{QStringLiteral("stop playbackSoundSetupDialog")});

    dialog->pageList()->setCurrentRow(0);
    // Cleared after the move to row 0, because leaving the Capture page may record a call of its
    // own.
    m_sound->calls.clear();
    // The first name is for the Playback page, the second for the Capture page. An empty second
    // name leaves the Capture page alone, and the Playback row becomes current.
    dialog->selectSoundProfile({QStringLiteral("Speakers"), QString()});
    QCOMPARE(m_sound->calls, QStringList{QStringLiteral("profile playbackSoundSetupDialog Speakers")});
    QCOMPARE(dialog->pageList()->currentRow(), 1);
    m_sound->calls.clear();
    dialog->selectSoundProfile({QStringLiteral("Speakers"), QStringLiteral("Headset")});
    // Each profile is chosen before its row becomes current.
    QCOMPARE(m_sound->calls, (QStringList{QStringLiteral("profile playbackSoundSetupDialog Speakers"),
                                          QStringLiteral("profile captureSoundSetupDialog Headset"),
                                          QStringLiteral("stop playbackSoundSetupDialog")}));
    QCOMPARE(dialog->pageList()->currentRow(), 2);
}

QTEST_MAIN(OptionsDialogTest)
#include "tst_optionsdialog.moc"
