// The Downloads page on a real settings file: the round trip of its stored
// controls, the interplay of slot counts and limits against a transfer
// manager double that keeps the manager's rules, the page following changes
// made elsewhere, the folder choice, the stand-in manager's stored values,
// and hostile stored values.

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "foundation/configlocation.h"
#include "foundation/filehelpers.h"
#include "foundation/prompttestsupport.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingstestsupport.h"
#include "options/downloadsetupdialog.h"
#include "pagequestions.h"
#include "transfersdouble.h"

namespace {
// Drives a real DownloadSetupDialog without an event loop of its own: each test prepares the
// settings table and a RuleTransfers object behind the main window's seam, builds the page, edits
// its widgets directly and calls apply. Counts and limits travel from the page to the manager, and
// the manager's corrections come back to the open page through a listener. Window switches and the
// folder go to the settings database, which stored reads back from the file. State must be in
// place before the page is built, because its constructor reads it. Folder and message dialogs are
// answered from queues filled before the click that opens them.
const QString kTable = QStringLiteral("FileTransfer");

// -1: leave the control alone; a limit of 0 checks "Do not limit".
struct Edit {
    int downloads = -1;
    int uploads = -1;
    int downloadLimit = -1;
    int uploadLimit = -1;
};
}  // namespace
// Stands at global scope because the macro specialises a template there. addColumn and QFETCH need
// the list type known to Qt's type system.
Q_DECLARE_METATYPE(QList<int>)

class TstDownloadSetup : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as test functions. initTestCase runs once, while init and
    // cleanup surround every test and every data row, and a slot ending in _data only feeds the
    // slot of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void nothingStored();
    void roundTrip_data();
    void roundTrip();
    void interplay_data();
    void interplay();
    void sevenDownloadsLowerTheUploadsAtOnce();
    void pageFollowsTheManager();
    void listenerLeavesWithThePage();
    void folderChoice();
    void deletedFolderStartsAtTheDefault();
    void unwritableChoiceChangesNothing();
    void standInAnswersTheStoredValues_data();
    void standInAnswersTheStoredValues();
    void hostileFolderIsText();

private:
    // Opens the database file separately instead of asking SettingsDatabase, so a value that was
    // merely cached there would not pass. The file name is appended directly, so configPath must
    // end in a separator. The tests take an empty result to mean that nothing is stored under the
    // key.
    QString stored(const QString& key) const {
        RawDatabase raw(ConfigLocation::configPath() + QStringLiteral("settings.db"));
        return raw.text(kTable, key);
    }
    // Maps one number to a pair of radio buttons and a spin box: -1 touches nothing, 0 selects the
    // unlimited button and keeps the number in the box, and 12 selects the limit button and enters
    // 12. The cast is needed because setChecked is not const.
    static void editLimit(const QRadioButton* unlimit, QRadioButton* limit, QSpinBox* spin, int value) {
        if (value < 0) return;
        if (value == 0) {
            const_cast<QRadioButton*>(unlimit)->setChecked(true);
        } else {
            limit->setChecked(true);
            spin->setValue(value);
        }
    }
    // The order is downloads, uploads, download limit, upload limit, the same as in the data rows.
    // A limit counts as 0 while its unlimited button is checked, whatever the box holds: with
    // nothing stored both boxes show 5, yet the result is {2, 2, 0, 0}.
    static QList<int> shown(const DownloadSetupDialog& page) {
        return {page.downloadSimSpinBox->value(), page.uploadSimSpinBox->value(),
                page.unlimitDownloadBWRadioButton->isChecked() ? 0 : page.downloadBWSpinBox->value(),
                page.unlimitUploadBWRadioButton->isChecked() ? 0 : page.uploadBWSpinBox->value()};
    }

    // Removed from disk when the test object is destroyed. All tests share it, so init has to
    // clear what an earlier test left.
    QTemporaryDir m_config;
    // Shared with the seam the page asks for its manager. The test keeps its own reference, so it
    // can read the recorded calls and the listener count after a page is gone.
    std::shared_ptr<RuleTransfers> m_transfers;
    std::unique_ptr<PageQuestions> m_questions;
    std::unique_ptr<PromptDouble> m_prompts;
};

// The folder is redirected before the first use of the database, since stored looks for
// settings.db below the same folder and both must mean the same file.
void TstDownloadSetup::initTestCase() {
    QVERIFY(m_config.isValid());
    useConfigFolder(m_config.path());
    QVERIFY(SettingsDatabase::instance() != nullptr);
}

// The database lives through the whole run, so the table is cleared first; otherwise the values of
// one data row would be the starting point of the next. A fresh manager per row also gives an
// empty call list.
void TstDownloadSetup::init() {
    SettingsDatabase::instance()->remove(kTable, QString());
    m_transfers = std::make_shared<RuleTransfers>();
    MainWindowSeams::current().transfers = m_transfers;
    m_questions = std::make_unique<PageQuestions>();
    m_prompts = std::make_unique<PromptDouble>();
}

// Takes the manager out of the seam, so that nothing created between tests registers with an old
// one, then drops the doubles in reverse order of their creation.
void TstDownloadSetup::cleanup() {
    MainWindowSeams::current().transfers.reset();
    m_prompts.reset();
    m_questions.reset();
}

void TstDownloadSetup::nothingStored() {
    DownloadSetupDialog page;
    QVERIFY(page.alwaySaveHereRadioButton->isChecked());
    QVERIFY(!page.askEveryDownloadRadioButton->isChecked());
    QCOMPARE(page.downloadFolderLabel->text(), QDir::toNativeSeparators(defaultDownloadPath()));
    QVERIFY(page.showFileTransfersOnStartCheckBox->isChecked());
    QVERIFY(page.finishedMessageCheckBox->isChecked());
    QVERIFY(!page.closeFileTransfersOnFinishedCheckBox->isChecked());
    for (QRadioButton* unlimit : {page.unlimitDownloadBWRadioButton, page.unlimitUploadBWRadioButton})
        QVERIFY(unlimit->isChecked());
    // The boxes keep a usable number while disabled. That the limit is off is told by the radio
    // button, not by a 0 in the box.
    for (QSpinBox* spin : {page.downloadBWSpinBox, page.uploadBWSpinBox}) {
        QVERIFY(!spin->isEnabled());
        QCOMPARE(spin->value(), 5);
    }
    QCOMPARE(page.downloadSimSpinBox->value(), 2);
    QCOMPARE(page.uploadSimSpinBox->value(), 2);
    QVERIFY(!page.hasChanged());
    QCOMPARE(page.objectName(), QStringLiteral("downloadSetupDialog"));
    QCOMPARE(page.name(), QStringLiteral("Downloads"));
    QCOMPARE(page.description(), QStringLiteral("Configure Downloads"));
}

// control, key, shown by default, stored form after the edit.
void TstDownloadSetup::roundTrip_data() {
    // Every edit turns the default round, so storedForm is the text of the opposite of byDefault:
    // a box checked by default has to be stored as false.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("byDefault");
    QTest::addColumn<QString>("storedForm");
    QTest::newRow("ask every download") << "askEveryDownloadRadioButton" << "AskBeforeSave" << false << "true";
    QTest::newRow("show window") << "showFileTransfersOnStartCheckBox" << "ShowFileTransfersOnStart" << true
                                 << "false";
    QTest::newRow("close window") << "closeFileTransfersOnFinishedCheckBox" << "CloseFileTransfersOnFinished"
                                  << false << "true";
    QTest::newRow("tray message") << "finishedMessageCheckBox" << "ShowTrayIconMessage" << true << "false";
}

void TstDownloadSetup::roundTrip() {
    QFETCH(QString, control);
    QFETCH(QString, key);
    QFETCH(bool, byDefault);
    QFETCH(QString, storedForm);
    // Held by pointer so that it can be destroyed before the second page is built.
    auto page = std::make_unique<DownloadSetupDialog>();
    // Looks the widget up by its object name, so the control column has to match the name set in
    // the form. QAbstractButton covers both check boxes and radio buttons.
    auto* button = page->findChild<QAbstractButton*>(control);
    QVERIFY(button != nullptr);
    QCOMPARE(button->isChecked(), byDefault);
    QVERIFY(!page->hasChanged());
    // A checked radio button in an exclusive group cannot be switched off by setChecked(false);
    // its partner has to be checked instead. Check boxes and unchecked radio buttons can simply be
    // flipped.
    if (auto* radio = qobject_cast<QRadioButton*>(button); radio && byDefault) page->alwaySaveHereRadioButton->setChecked(true);
    else button->setChecked(!byDefault);
    QVERIFY(page->hasChanged());
    page->apply();
    QVERIFY(!page->hasChanged());
    QCOMPARE(stored(key), storedForm);
    // The four window keys are written on every apply; the folder only
    // when it changed.
    for (const char* k : {"AskBeforeSave", "ShowFileTransfersOnStart", "CloseFileTransfersOnFinished",
                          "ShowTrayIconMessage"})
        QVERIFY(!stored(QString::fromLatin1(k)).isEmpty());
    QVERIFY(stored(QStringLiteral("DownloadDir")).isEmpty());
    // The counts and limits are the manager's to store.
    QVERIFY(stored(QStringLiteral("SimultaneousDownloads")).isEmpty());
    page.reset();
    // Built after the first page is gone, so what it shows can come only from what apply stored.
    DownloadSetupDialog restored;
    QCOMPARE(restored.findChild<QAbstractButton*>(control)->isChecked(), !byDefault);
    QVERIFY(!restored.hasChanged());
}

void TstDownloadSetup::interplay_data() {
    // Manager at the start (downloads, uploads, download limit, upload
    // limit), the page's edits, the page after apply.
    QTest::addColumn<QList<int>>("start");
    // A -1 leaves the control alone, while 0 is a real edit: no slots for a count, no limit for a
    // limit. The calls column lists the page's four setters in the order downloads, uploads,
    // download limit, upload limit, with the manager's own corrections recorded right after the
    // call that caused them.
    QTest::addColumn<QList<int>>("edit");
    QTest::addColumn<QList<int>>("end");
    QTest::addColumn<QStringList>("calls");
    // A limit has to leave 5 for each slot. 12 / 5 is 2 in whole numbers, so the limit of 12
    // brings the 5 downloads down to 2 as soon as it is set.
    QTest::newRow("limit 12 with 5 downloads") << QList<int>{5, 2, 0, 0} << QList<int>{-1, -1, 12, -1}
                                               << QList<int>{2, 2, 12, 0}
                                               << QStringList{"downloads 5", "uploads 2", "download limit 12",
                                                              "downloads 2", "upload limit 0"};
    // Here the limit of 10 is already in force when the count rises, so the manager raises it to 4
    // * 5 = 20. The page follows at once, which is why its own later call sends 20 and not 10.
    QTest::newRow("4 downloads under a limit of 10") << QList<int>{2, 2, 10, 0} << QList<int>{4, -1, -1, -1}
                                                     << QList<int>{4, 2, 20, 0}
                                                     << QStringList{"downloads 4", "download limit 20", "uploads 2",
                                                                    "download limit 20", "upload limit 0"};
    // The same numbers as in the row above end differently. No limit is in force when the count is
    // set, so nothing is raised; the limit of 10 comes afterwards and lowers the downloads to 10 /
    // 5 = 2.
    QTest::newRow("4 downloads and a new limit of 10") << QList<int>{2, 2, 0, 0} << QList<int>{4, -1, 10, -1}
                                                       << QList<int>{2, 2, 10, 0}
                                                       << QStringList{"downloads 4", "uploads 2", "download limit 10",
                                                                      "downloads 2", "upload limit 0"};
    QTest::newRow("7 downloads with 5 uploads") << QList<int>{2, 5, 0, 0} << QList<int>{7, -1, -1, -1}
                                                << QList<int>{7, 3, 0, 0}
                                                << QStringList{"downloads 7", "uploads 3", "download limit 0",
                                                               "upload limit 0"};
    // The page has already lowered the downloads to 10 - 8 = 2 when apply runs, so the manager
    // never hears of 5 downloads beside 8 uploads.
    QTest::newRow("8 uploads with 5 downloads") << QList<int>{5, 2, 0, 0} << QList<int>{-1, 8, -1, -1}
                                                << QList<int>{2, 8, 0, 0}
                                                << QStringList{"downloads 2", "uploads 8", "download limit 0",
                                                               "upload limit 0"};
    // 7 / 5 is 1 in whole numbers, so the upload limit leaves one of the three slots.
    QTest::newRow("upload limit 7 with 3 uploads") << QList<int>{2, 3, 0, 0} << QList<int>{-1, -1, -1, 7}
                                                   << QList<int>{2, 1, 0, 7}
                                                   << QStringList{"downloads 2", "uploads 3", "download limit 0",
                                                                  "upload limit 7", "uploads 1"};
    QTest::newRow("3 uploads under a limit of 10") << QList<int>{2, 2, 0, 10} << QList<int>{-1, 3, -1, -1}
                                                   << QList<int>{2, 3, 0, 15}
                                                   << QStringList{"downloads 2", "uploads 3", "upload limit 15",
                                                                  "download limit 0", "upload limit 15"};
    QTest::newRow("limit lifted") << QList<int>{2, 2, 20, 0} << QList<int>{-1, -1, 0, -1} << QList<int>{2, 2, 0, 0}
                                  << QStringList{"downloads 2", "uploads 2", "download limit 0", "upload limit 0"};
    QTest::newRow("no slots at all") << QList<int>{2, 2, 0, 0} << QList<int>{0, 0, -1, -1} << QList<int>{0, 0, 0, 0}
                                     << QStringList{"downloads 0", "uploads 0", "download limit 0", "upload limit 0"};
}

void TstDownloadSetup::interplay() {
    QFETCH(QList<int>, start);
    QFETCH(QList<int>, edit);
    QFETCH(QList<int>, end);
    QFETCH(QStringList, calls);
    // The fields are set directly, not through the setters, so the call list stays empty and later
    // holds just what apply caused. This must come before the page is built, which reads them once
    // at the start.
    m_transfers->downloads = start[0];
    m_transfers->uploads = start[1];
    m_transfers->downloadLimit = start[2];
    m_transfers->uploadLimit = start[3];
    DownloadSetupDialog page;
    QCOMPARE(shown(page), start);
    QVERIFY(!page.hasChanged());

    if (edit[0] >= 0) page.downloadSimSpinBox->setValue(edit[0]);
    if (edit[1] >= 0) page.uploadSimSpinBox->setValue(edit[1]);
    editLimit(page.unlimitDownloadBWRadioButton, page.limitDownloadBWRadioButton, page.downloadBWSpinBox, edit[2]);
    editLimit(page.unlimitUploadBWRadioButton, page.limitUploadBWRadioButton, page.uploadBWSpinBox, edit[3]);
    QVERIFY(page.hasChanged());
    // The page never lets the two counts add up to more than 10.
    QVERIFY(page.downloadSimSpinBox->value() + page.uploadSimSpinBox->value() <= 10);

    page.apply();
    QCOMPARE(m_transfers->calls, calls);
    QCOMPARE(shown(page), end);
    // The braces contain commas that the macro would take for further arguments, hence the extra
    // parentheses around the list.
    QCOMPARE((QList<int>{m_transfers->downloads, m_transfers->uploads, int(m_transfers->downloadLimit),
                         int(m_transfers->uploadLimit)}),
             end);
    QVERIFY(!page.hasChanged());
    // After apply a box is enabled exactly when its limit is not 0, also where the manager changed
    // the limit itself.
    QCOMPARE(page.downloadBWSpinBox->isEnabled(), end[2] != 0);
    QCOMPARE(page.uploadBWSpinBox->isEnabled(), end[3] != 0);
}

void TstDownloadSetup::sevenDownloadsLowerTheUploadsAtOnce() {
    m_transfers->uploads = 5;
    DownloadSetupDialog page;
    // Spies on the box that the page lowers itself. Its signal must stay silent there, or the
    // correction would start a second check while the first is still running.
    QSignalSpy uploadBox(page.uploadSimSpinBox, &QSpinBox::valueChanged);
    QSignalSpy changed(&page, &AbstractOptionsPage::changed);
    page.downloadSimSpinBox->setValue(7);
    QCOMPARE(page.uploadSimSpinBox->value(), 3);
    // The lowered box ran no change check of its own.
    QCOMPARE(uploadBox.count(), 0);
    QCOMPARE(changed.count(), 1);
    // Raising the uploads lowers the downloads the same way.
    page.uploadSimSpinBox->setValue(9);
    QCOMPARE(page.downloadSimSpinBox->value(), 1);
    // Lowering the other count happens within the page; before apply the manager has not been
    // called.
    QVERIFY(m_transfers->calls.isEmpty());
}

void TstDownloadSetup::pageFollowsTheManager() {
    DownloadSetupDialog page;
    // The file-transfer window sets a limit and a count while the page is open.
    m_transfers->setDownloadSpeedLimit(40);
    QVERIFY(page.limitDownloadBWRadioButton->isChecked());
    QCOMPARE(page.downloadBWSpinBox->value(), 40);
    QVERIFY(page.downloadBWSpinBox->isEnabled());
    m_transfers->setSimultaneousUploads(9);
    QCOMPARE(page.uploadSimSpinBox->value(), 9);
    // 9 uploads leave room for 10 - 9 = 1 download, and both boxes follow although a single setter
    // was called.
    QCOMPARE(page.downloadSimSpinBox->value(), 1);
    m_transfers->setUploadSpeedLimit(5);
    QCOMPARE(page.uploadBWSpinBox->value(), 5);
    // A limit of 5 pays for one slot, so the 9 uploads drop to 1 and the page shows that too.
    QCOMPARE(page.uploadSimSpinBox->value(), 1);
    m_transfers->setDownloadSpeedLimit(0);
    QVERIFY(page.unlimitDownloadBWRadioButton->isChecked());
    QVERIFY(!page.downloadBWSpinBox->isEnabled());
    // Nothing of it is the page's own edit.
    QVERIFY(!page.hasChanged());
}

void TstDownloadSetup::listenerLeavesWithThePage() {
    {
        DownloadSetupDialog page;
        QCOMPARE(m_transfers->listenerCount(), 1);
    }
    // The page has to unregister when it is destroyed. Otherwise the setter below would notify an
    // object that no longer exists.
    QCOMPARE(m_transfers->listenerCount(), 0);
    m_transfers->setSimultaneousDownloads(3);
    QCOMPARE(m_transfers->downloads, 3);
}

void TstDownloadSetup::folderChoice() {
    QTemporaryDir downloads;
    QVERIFY(downloads.isValid());
    const QString current = QDir::fromNativeSeparators(defaultDownloadPath());
    QVERIFY(QDir().mkpath(current));
    DownloadSetupDialog page;
    QSignalSpy folderChanged(&page, &DownloadSetupDialog::downloadFolderChanged);

    // The same folder again: unchanged.
    m_prompts->folderAnswers << current;
    // click runs the whole choice before it returns, so the answer has to be queued first.
    page.changeDownloadFolderPushButton->click();
    QCOMPARE(m_prompts->folderTitles, QStringList{QStringLiteral("Select download folder")});
    QCOMPARE(m_prompts->folderStarts.value(0), QDir::toNativeSeparators(current));
    QVERIFY(!page.hasChanged());

    // Cancelled: nothing.
    page.changeDownloadFolderPushButton->click();
    // With no answer left in the queue the folder dialog counts as cancelled.
    QVERIFY(!page.hasChanged());

    // Another folder: changed, stored with forward slashes, announced once.
    m_prompts->folderAnswers << downloads.path();
    page.changeDownloadFolderPushButton->click();
    QCOMPARE(page.downloadFolderLabel->text(), QDir::toNativeSeparators(downloads.path()));
    QVERIFY(page.hasChanged());
    page.apply();
    QCOMPARE(folderChanged.count(), 1);
    // The first value(0) picks the first emission, the second its first argument.
    QCOMPARE(folderChanged.value(0).value(0).toString(), QDir::fromNativeSeparators(downloads.path()));
    QCOMPARE(stored(QStringLiteral("DownloadDir")), QDir::fromNativeSeparators(downloads.path()));
    page.apply();
    QCOMPARE(folderChanged.count(), 1);
    QVERIFY(!page.hasChanged());

    // A file browser's choice is only shown.
    page.onDownloadFolderChanged(QStringLiteral("/elsewhere/x"));
    // The path is taken as the page's new starting point as well as its label text, so it leaves
    // no change to apply. It need not exist for that.
    QCOMPARE(page.downloadFolderLabel->text(), QStringLiteral("/elsewhere/x"));
    QVERIFY(!page.hasChanged());
}

void TstDownloadSetup::deletedFolderStartsAtTheDefault() {
    QTemporaryDir gone;
    QVERIFY(gone.isValid());
    // Only the parent exists, so this path is missing for certain while the page is open.
    const QString path = gone.path() + QStringLiteral("/deleted");
    SettingsDatabase::instance()->setValue(kTable, QStringLiteral("DownloadDir"), path);
    DownloadSetupDialog page;
    QCOMPARE(page.downloadFolderLabel->text(), path);
    page.changeDownloadFolderPushButton->click();
    // A missing folder cannot be the place where the dialog starts, so the default is used. The
    // label still shows the stored path, and cancelling keeps it.
    QCOMPARE(m_prompts->folderStarts.value(0), defaultDownloadPath());
    QCOMPARE(page.downloadFolderLabel->text(), path);
}

void TstDownloadSetup::unwritableChoiceChangesNothing() {
    DownloadSetupDialog page;
    const QString before = page.downloadFolderLabel->text();
    // No folder can be made below /proc, whoever runs the test.
    m_prompts->folderAnswers << QStringLiteral("/proc/vmx-no-such/folder");
    // Answers the one message box that reports the refused folder; the old folder stays both on
    // the label and in the settings.
    m_prompts->buttonAnswers << -1;
    page.changeDownloadFolderPushButton->click();
    QCOMPARE(m_prompts->messages.size(), 1);
    QCOMPARE(m_prompts->messages.value(0).title, QStringLiteral("Information"));
    QCOMPARE(page.downloadFolderLabel->text(), before);
    QVERIFY(!page.hasChanged());
    QVERIFY(stored(QStringLiteral("DownloadDir")).isEmpty());
}

void TstDownloadSetup::standInAnswersTheStoredValues_data() {
    QTest::addColumn<QStringList>("storedValues");  // downloads, uploads, download limit, upload limit
    QTest::addColumn<QList<int>>("shownValues");
    QTest::newRow("nothing stored") << QStringList{"", "", "", ""} << QList<int>{2, 2, 0, 0};
    QTest::newRow("as stored") << QStringList{"3", "4", "100", "50"} << QList<int>{3, 4, 100, 50};
    // The downloads win: 9 stay, and of the 5 uploads 10 - 9 = 1 is left.
    QTest::newRow("sum above 10") << QStringList{"9", "5", "0", "0"} << QList<int>{9, 1, 0, 0};
    // Counts are brought into 0 to 10 before the sum is checked, so -3 and 99 become 0 and 10,
    // which together just fit. Negative limits mean no limit.
    QTest::newRow("out of range") << QStringList{"-3", "99", "-5", "-1"} << QList<int>{0, 10, 0, 0};
    QTest::newRow("no numbers") << QStringList{"abc", "1e3", "x", "<b>"} << QList<int>{2, 2, 0, 0};
    QTest::newRow("huge limit") << QStringList{"2", "2", "99999999999999", "0"} << QList<int>{2, 2, 999999999, 0};
}

void TstDownloadSetup::standInAnswersTheStoredValues() {
    QFETCH(QStringList, storedValues);
    QFETCH(QList<int>, shownValues);
    // With the seam empty the page falls back on the manager that answers from the settings. This
    // has to happen before the page is built.
    MainWindowSeams::current().transfers.reset();
    const char* keys[] = {"SimultaneousDownloads", "SimultaneousUploads", "DownloadBandwidth", "UploadBandwidth"};
    for (int i = 0; i < 4; ++i)
        if (!storedValues[i].isEmpty())
            SettingsDatabase::instance()->setValue(kTable, QString::fromLatin1(keys[i]), storedValues[i]);
    DownloadSetupDialog page;
    QCOMPARE(shown(page), shownValues);
    // Its setters change nothing, so an edit of a count stays an edit.
    page.downloadSimSpinBox->setValue(shownValues[0] == 0 ? 1 : 0);
    page.apply();
    QVERIFY(page.hasChanged());
    // The stored texts are compared unchanged, so a 99 that was shown as 10 must still be 99 in
    // the file.
    for (int i = 0; i < 4; ++i) QCOMPARE(stored(QString::fromLatin1(keys[i])), storedValues[i]);
}

void TstDownloadSetup::hostileFolderIsText() {
    // Holds markup and a right-to-left override character. A label that guessed its format could
    // render the tags, so the format has to be plain text and the text has to come back unaltered.
    const QString hostile = QStringLiteral("/tmp/<img src=/dev/zero>\u202e<b>x</b>");
    SettingsDatabase::instance()->setValue(kTable, QStringLiteral("DownloadDir"), hostile);
    DownloadSetupDialog page;
    QCOMPARE(page.downloadFolderLabel->textFormat(), Qt::PlainText);
    QCOMPARE(page.downloadFolderLabel->text(), hostile);
    QVERIFY(!page.hasChanged());
}

// Supplies a main with a QApplication, which the widgets need. The moc include after it is
// required because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TstDownloadSetup)
#include "tst_downloadsetup.moc"
