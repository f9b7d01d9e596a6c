// The identities dialog on the real store and library: the first entry of
// an empty store, adding, renaming, removing, the default, import and
// export (with a hostile table of files), the modified state and its
// question, and a store write that lands while the dialog is open.
#include <algorithm>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksstorage.h"
#include "foundation/uilog.h"
#include "identities/identitymanager_seams.h"
#include "identities/identitymanager.h"
#include "identities/identityqualitywidget.h"
#include "ui_identityqualitywidget.h"
#include "identitytestsupport.h"

using Record = IdentityManager::Record;

namespace {
// Every record the library logged, as the client log receives them; from
// whichever thread the library logs on.
QMutex g_recordsLock;
QStringList g_records;

void recordLogLine(const char* message, int, const char* channel, uint64, const char*, const char* complete) {
    QMutexLocker lock(&g_recordsLock);
    for (const char* text : {message, channel, complete})
        if (text != nullptr) g_records << QString::fromUtf8(text);
}

QStringList libraryRecords() {
    QMutexLocker lock(&g_recordsLock);
    return g_records;
}
}  // namespace

class IdentityManagerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyStoreOffersOneUnsavedDefault();
    void addingMakesUniqueNames();
    void renameRefusals_data();
    void renameRefusals();
    void renamingTheDefaultKeepsItTheDefault_data();
    void renamingTheDefaultKeepsItTheDefault();
    void refusedNameKeepsEntryAndDefault_data();
    void refusedNameKeepsEntryAndDefault();
    void removeAnswers_data();
    void removeAnswers();
    void removingTheDefaultMovesIt();
    void removeTakesOnlyTheEntryShown();
    void identityInUseCannotBeRemoved();
    void removingImportedShortNicknames_data();
    void removingImportedShortNicknames();
    void choosingDefaultAloneMarksModified();
    void closeQuestion_data();
    void closeQuestion();
    void okWritesWholeStore();
    void storeWriteWhileOpenIsKept();
    void storeWriteReachesTheRenamedEntryNotAnAddedOne();
    void improvedIdentityFollowsARenamedEntry();
    void importFile_data();
    void importFile();
    void exportThenImportKeepsUniqueIdentifier();
    void secretsNeverLogged();
    void bookmarksFollowRenameAndRemoval();
    void bookmarksFollowNamesThatChangeHands_data();
    void bookmarksFollowNamesThatChangeHands();

private:
    IdentityManager* open();
    template <class T>
    T* child(const char* name) {
        return m_dialog->findChild<T*>(QLatin1String(name));
    }
    QListWidget* list() { return child<QListWidget>("identitiesListWidget"); }
    QStringList names() {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i) out << list()->item(i)->text();
        return out;
    }
    void storeTwo();
    QString writeFile(const QString& name, const QByteArray& bytes);

    QTemporaryDir m_dir;
    identitytest::QueuePrompts* m_prompts = nullptr;
    QPointer<IdentityManager> m_dialog;
    QString m_a, m_b;
};

void IdentityManagerTest::initTestCase() {
    QVERIFY(m_dir.isValid());
    identitytest::useFreshConfiguration(m_dir);
    QVERIFY(identitytest::initLibrary(&recordLogLine));
    m_a = identitytest::newLevel8Identity();
    m_b = identitytest::newLevel8Identity();
    // The export warning is not asked for in these tests.
    SettingsDatabase::instance()->setValue(QStringLiteral("Ask"), QStringLiteral("ExportIdentity"), false);
}

void IdentityManagerTest::init() {
    identitytest::clearIdentities();
    m_prompts = new identitytest::QueuePrompts;
    IdentityManager::setInUseCheckForTesting({});
}

void IdentityManagerTest::cleanup() {
    if (m_dialog) {
        m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        delete m_dialog.data();
    }
    delete m_prompts;
    m_prompts = nullptr;
    IdentityManager::setInUseCheckForTesting({});
}

IdentityManager* IdentityManagerTest::open() {
    m_dialog = IdentityManager::showIdentityManager(nullptr);
    return m_dialog;
}

void IdentityManagerTest::storeTwo() {
    QString def = QStringLiteral("Work");
    IdentityManager::writeStore({{QStringLiteral("Work"), m_a, QStringLiteral("Worker"), QStringLiteral("wur")},
                                 {QStringLiteral("Home"), m_b, QStringLiteral("Homer"), QString()}},
                                &def);
}

QString IdentityManagerTest::writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = m_dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    f.write(bytes);
    return path;
}

void IdentityManagerTest::emptyStoreOffersOneUnsavedDefault() {
    open();
    // The window keeps the system menu and asks for nothing more: a close
    // box hint would tell the window manager to drop its other functions.
    QVERIFY(m_dialog->windowFlags().testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!m_dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(names(), QStringList{IdentityManager::defaultWord()});
    QVERIFY(list()->item(0)->font().bold());
    QCOMPARE(child<QLineEdit>("nicknameLineEdit")->text(), QStringLiteral("VocameshUser"));
    QCOMPARE(child<QLineEdit>("uidLineEdit")->text(), identitytest::uidOf(list()->item(0)->data(IdentityManager::IdentityRole).toString()));
    QCOMPARE(child<QLabel>("idQualityLevelLabel")->text(),
             QString::number(identitytest::levelOf(list()->item(0)->data(IdentityManager::IdentityRole).toString())));
    QVERIFY(IdentityManager::getIdentityList().isEmpty());  // nothing written yet
    // Nothing changed: Cancel closes at once and leaves the store empty.
    m_dialog->reject();
    QVERIFY(m_prompts->messages.isEmpty());
    QVERIFY(m_dialog.isNull() || !m_dialog->isVisible());
    QVERIFY(IdentityManager::getIdentityList().isEmpty());
}

void IdentityManagerTest::addingMakesUniqueNames() {
    storeTwo();
    open();
    auto* add = child<QToolButton>("idAddButton");
    add->click();
    add->click();
    add->click();
    QCOMPARE(names(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("New identity"),
                                   QStringLiteral("New identity_1"), QStringLiteral("New identity_2")}));
    // The nickname of a new entry is the default identity's.
    QCOMPARE(child<QLineEdit>("nicknameLineEdit")->text(), QStringLiteral("Worker"));
    QVERIFY(m_dialog->isModified());
    // Renaming the middle one away and adding again fills the gap, never a
    // second entry of an existing name.
    list()->setCurrentRow(3);
    child<QLineEdit>("identityLineEdit")->setText(QString());
    QTest::keyClicks(child<QLineEdit>("identityLineEdit"), QStringLiteral("Other"));
    list()->setCurrentRow(2);
    child<QLineEdit>("identityLineEdit")->setText(QString());
    QTest::keyClicks(child<QLineEdit>("identityLineEdit"), QStringLiteral("Gone"));
    add->click();
    QCOMPARE(names().mid(2), (QStringList{QStringLiteral("Gone"), QStringLiteral("Other"),
                                          QStringLiteral("New identity_2"), QStringLiteral("New identity")}));
    add->click();
    QCOMPARE(names().last(), QStringLiteral("New identity_1"));
}

void IdentityManagerTest::renameRefusals_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("other entry in other case") << QStringLiteral("HOME") << QStringLiteral("Duplicate entry");
    QTest::newRow("empty") << QString() << QStringLiteral("Identity is empty");
}

void IdentityManagerTest::renameRefusals() {
    QFETCH(QString, typed);
    QFETCH(QString, toolTip);
    storeTwo();
    open();
    auto* edit = child<QLineEdit>("identityLineEdit");
    // The whole text at once, as a paste would bring it.
    edit->setText(typed);
    emit edit->textEdited(typed);
    QVERIFY2(m_prompts->toolTips.contains(toolTip), qPrintable(m_prompts->toolTips.join(QLatin1Char('|'))));
    // The tip stands at the name field's own place on screen.
    QCOMPARE(m_prompts->toolTipPlaces.at(m_prompts->toolTips.indexOf(toolTip)), edit->mapToGlobal(QPoint(0, 0)));
    QCOMPARE(list()->item(0)->text(), QStringLiteral("Work"));
    m_dialog->accept();
    QCOMPARE(IdentityManager::getIdentityList(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home")}));
}

// A refused empty name gives the entry its stored name back (the unsaved
// entry of an empty store has none and keeps the name it shows); renaming
// the default identity keeps it the default. Left on the old name, the default would name no entry at
// OK, and the store would make the first entry the default: another
// identity when the default is not in the first row.
void IdentityManagerTest::renamingTheDefaultKeepsItTheDefault_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("before");
    QTest::newRow("stored default") << true << 0 << "Work";
    QTest::newRow("stored default in the second row") << true << 1 << "Home";
    QTest::newRow("unsaved default of an empty store") << false << 0 << "Default";
}

void IdentityManagerTest::renamingTheDefaultKeepsItTheDefault() {
    QFETCH(bool, stored);
    QFETCH(int, row);
    QFETCH(QString, before);
    if (stored) storeTwo();
    if (row == 1) {
        QString def = QStringLiteral("Home");
        IdentityManager::writeStore({{QStringLiteral("Work"), m_a, QStringLiteral("Worker"), QStringLiteral("wur")},
                                     {QStringLiteral("Home"), m_b, QStringLiteral("Homer"), QString()}},
                                    &def);
    }
    open();
    list()->setCurrentRow(row);
    QVERIFY(list()->item(row)->font().bold());
    QCOMPARE(list()->item(row)->text(), stored ? before : IdentityManager::defaultWord());
    auto* edit = child<QLineEdit>("identityLineEdit");
    edit->setText(QString());
    emit edit->textEdited(QString());
    QCOMPARE(list()->item(row)->text(), before);
    edit->setText(QStringLiteral("Office"));
    emit edit->textEdited(QStringLiteral("Office"));
    QCOMPARE(list()->item(row)->text(), QStringLiteral("Office"));
    QCOMPARE(m_dialog->editedDefaultIdentity(), QStringLiteral("Office"));
    m_dialog->accept();
    QVERIFY(IdentityManager::getIdentityList().contains(QStringLiteral("Office")));
    QCOMPARE(IdentityManager::getDefaultIdentityName(), QStringLiteral("Office"));
}

// A rename that is then emptied: the entry shows its stored name again,
// and the default follows it. The default stays the identity the user had
// (it had moved to the first row's identity at OK), and the unsaved entry
// of an empty store is never written without a name (an import beside it
// and OK stored a nameless identity).
void IdentityManagerTest::refusedNameKeepsEntryAndDefault_data() {
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("defaultName");
    QTest::newRow("stored default in the second row, another entry chosen")
        << true << 1 << QStringList{QStringLiteral("Work"), QStringLiteral("Home")} << QStringLiteral("Home");
    QTest::newRow("unsaved default of an empty store, an identity imported")
        << false << 0 << QStringList{QStringLiteral("Office"), QStringLiteral("Imported")} << QStringLiteral("Office");
}

void IdentityManagerTest::refusedNameKeepsEntryAndDefault() {
    QFETCH(bool, stored);
    QFETCH(int, row);
    QFETCH(QStringList, names);
    QFETCH(QString, defaultName);
    if (stored) {
        QString def = QStringLiteral("Home");
        IdentityManager::writeStore({{QStringLiteral("Work"), m_a, QStringLiteral("Worker"), QString()},
                                     {QStringLiteral("Home"), m_b, QStringLiteral("Homer"), QString()}},
                                    &def);
    }
    open();
    list()->setCurrentRow(row);
    QVERIFY(list()->item(row)->font().bold());
    auto* edit = child<QLineEdit>("identityLineEdit");
    edit->setText(QStringLiteral("Office"));
    emit edit->textEdited(QStringLiteral("Office"));
    edit->setText(QString());
    emit edit->textEdited(QString());
    if (stored) {
        list()->setCurrentRow(0);
    } else {
        const QByteArray file = QByteArray("[Identity]\nid=Imported\nidentity=") +
                                identitytest::newIdentity().toUtf8() + "\nnickname=Imp\n";
        m_prompts->fileAnswers = {writeFile(QStringLiteral("import.ini"), file)};
        child<QToolButton>("idImportButton")->click();
        QCOMPARE(list()->count(), 2);
    }
    m_dialog->accept();
    QCOMPARE(IdentityManager::getIdentityList(), names);
    QCOMPARE(IdentityManager::getDefaultIdentityName(), defaultName);
}

void IdentityManagerTest::removeAnswers_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("yes") << int(PromptSeam::Yes) << QStringList{QStringLiteral("Home")};
    QTest::newRow("no") << int(PromptSeam::No) << QStringList{QStringLiteral("Work"), QStringLiteral("Home")};
    QTest::newRow("closed") << int(PromptSeam::NoButton) << QStringList{QStringLiteral("Work"), QStringLiteral("Home")};
}

void IdentityManagerTest::removeAnswers() {
    QFETCH(int, answer);
    QFETCH(QStringList, left);
    storeTwo();
    open();
    m_prompts->buttonAnswers = {answer};
    list()->setCurrentRow(0);
    // The Delete key in the list acts as the Remove button.
    QTest::keyClick(list(), Qt::Key_Delete);
    QCOMPARE(m_prompts->messages.size(), 1);
    QCOMPARE(m_prompts->messages[0].title, QStringLiteral("Confirmation"));
    QCOMPARE(names(), left);
    m_dialog->accept();
    QCOMPARE(IdentityManager::getIdentityList(), left);
}

void IdentityManagerTest::removingTheDefaultMovesIt() {
    storeTwo();
    open();
    m_prompts->buttonAnswers = {PromptSeam::Yes};
    list()->setCurrentRow(0);
    child<QToolButton>("idRemoveButton")->click();
    QCOMPARE(m_dialog->editedDefaultIdentity(), QStringLiteral("Home"));
    QVERIFY(list()->item(0)->font().bold());
    m_dialog->accept();
    QCOMPARE(IdentityManager::getDefaultIdentityName(), QStringLiteral("Home"));
}

void IdentityManagerTest::removeTakesOnlyTheEntryShown() {
    storeTwo();
    open();
    // Adding makes the new entry the only selected one: removing it right
    // away must leave the stored identities alone.
    child<QToolButton>("idAddButton")->click();
    QCOMPARE(list()->selectedItems().size(), 1);
    m_prompts->buttonAnswers = {PromptSeam::Yes};
    child<QToolButton>("idRemoveButton")->click();
    QCOMPARE(names(), (QStringList{QStringLiteral("Work"), QStringLiteral("Home")}));
}

void IdentityManagerTest::identityInUseCannotBeRemoved() {
    storeTwo();
    IdentityManager::setInUseCheckForTesting([](QWidget*, const QString& name) { return name == QLatin1String("Home"); });
    open();
    list()->setCurrentRow(1);
    // Renamed in the dialog: the tab still knows it by its stored name.
    auto* edit = child<QLineEdit>("identityLineEdit");
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Renamed"));
    list()->selectAll();
    child<QToolButton>("idRemoveButton")->click();
    QCOMPARE(m_prompts->messageTexts(),
             QStringList{QStringLiteral("One or more identities your about to remove is connected to a server.")});
    // A question box titled "Information".
    QCOMPARE(m_prompts->messages.first().title, QStringLiteral("Information"));
    QCOMPARE(int(m_prompts->messages.first().icon), int(PromptSeam::Question));
    QCOMPARE(names(), (QStringList{QStringLiteral("Work"), QStringLiteral("Renamed")}));
}

// The import keeps a nickname shorter than the dialog accepts. Removing
// such entries together with others (each deletion shows the next entry)
// must not make an entry being deleted the one to return to: the reset
// 100 ms later handed the freed entry to the list, which then lost its
// current entry, and the fields showed no entry.
void IdentityManagerTest::removingImportedShortNicknames_data() {
    QTest::addColumn<QStringList>("nicknames");  // imported after Work and Home
    QTest::addColumn<QList<int>>("selected");    // the first one is current
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("current");        // empty: none
    // Each deletion of the current entry makes the next one current.
    QTest::newRow("one letter before a kept one") << QStringList{"A", "Bo"} << QList<int>{0, 1, 2}
                                                  << QStringList{"Imported Bo"} << "Imported Bo";
    QTest::newRow("two letters before a kept one") << QStringList{"Bo", "Cy"} << QList<int>{0, 1, 2}
                                                   << QStringList{"Imported Cy"} << "Imported Cy";
    QTest::newRow("all") << QStringList{"A"} << QList<int>{0, 1, 2} << QStringList() << QString();
}

void IdentityManagerTest::removingImportedShortNicknames() {
    QFETCH(QStringList, nicknames);
    QFETCH(QList<int>, selected);
    QFETCH(QStringList, left);
    QFETCH(QString, current);
    storeTwo();
    open();
    for (const QString& nick : std::as_const(nicknames)) {
        m_prompts->fileAnswers = {writeFile(QStringLiteral("import.ini"),
                                            "[Identity]\nid=Imported " + nick.toUtf8() + "\nidentity=" +
                                                identitytest::newIdentity().toUtf8() + "\nnickname=" + nick.toUtf8() + "\n")};
        child<QToolButton>("idImportButton")->click();
    }
    QCOMPARE(list()->count(), 2 + int(nicknames.size()));
    m_dialog->accept();
    QTRY_VERIFY(m_dialog.isNull());
    open();
    list()->setCurrentRow(selected.first(), QItemSelectionModel::ClearAndSelect);
    for (int row : std::as_const(selected)) list()->item(row)->setSelected(true);
    m_prompts->buttonAnswers = {PromptSeam::Yes};
    child<QToolButton>("idRemoveButton")->click();
    QCOMPARE(names(), left);
    // A refused change of entry is put back 100 ms later; a timer started
    // now with a longer time fires after it.
    QTimer after;
    after.setSingleShot(true);
    after.setTimerType(Qt::PreciseTimer);
    QSignalSpy fired(&after, &QTimer::timeout);
    after.start(400);
    QVERIFY(fired.wait(10000));
    QCOMPARE(names(), left);
    if (current.isEmpty()) {
        QCOMPARE(list()->currentItem(), nullptr);
    } else {
        QVERIFY(list()->currentItem() != nullptr);
        QCOMPARE(list()->currentItem()->text(), current);
        QCOMPARE(child<QLineEdit>("identityLineEdit")->text(), current);
        QCOMPARE(child<QLineEdit>("nicknameLineEdit")->text(),
                 list()->currentItem()->data(IdentityManager::NicknameRole).toString());
    }
    m_dialog->accept();
    QCOMPARE(IdentityManager::getIdentityList(), left);
}

void IdentityManagerTest::choosingDefaultAloneMarksModified() {
    storeTwo();
    open();
    QVERIFY(!m_dialog->isModified());
    list()->setCurrentRow(1);
    QVERIFY(!m_dialog->isModified());
    child<QToolButton>("idSelectDefaultButton")->click();
    QVERIFY(m_dialog->isModified());
    QVERIFY(m_dialog->isWindowModified());
}

void IdentityManagerTest::closeQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("nickname");
    QTest::newRow("save") << int(PromptSeam::Save) << false << QStringLiteral("Changed");
    QTest::newRow("discard") << int(PromptSeam::Discard) << false << QStringLiteral("Worker");
    QTest::newRow("abort") << int(PromptSeam::Abort) << true << QStringLiteral("Worker");
}

void IdentityManagerTest::closeQuestion() {
    QFETCH(int, answer);
    QFETCH(bool, open);
    QFETCH(QString, nickname);
    storeTwo();
    this->open();
    m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Only the current entry's nickname changed: the fields count.
    child<QLineEdit>("nicknameLineEdit")->setText(QStringLiteral("Changed"));
    QVERIFY(m_dialog->isModified());
    m_prompts->buttonAnswers = {answer};
    m_dialog->reject();
    QCOMPARE(m_prompts->messages.size(), 1);
    QCOMPARE(m_dialog->isVisible(), open);
    QCOMPARE(IdentityManager::getNickname(QStringLiteral("Work")), nickname);
}

void IdentityManagerTest::okWritesWholeStore() {
    storeTwo();
    open();
    list()->setCurrentRow(1);
    child<QLineEdit>("nicknameLineEdit")->setText(QStringLiteral("[b]Bold[/b]"));
    child<QLineEdit>("phoneticNicknameLineEdit")->setText(QStringLiteral("ho-mer"));
    child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(m_dialog.isNull());
    QCOMPARE(IdentityManager::getNickname(QStringLiteral("Home")), QStringLiteral("Bold"));
    QCOMPARE(IdentityManager::getPhoneticNickname(QStringLiteral("Home")), QStringLiteral("ho-mer"));
    QCOMPARE(IdentityManager::getIdentity(QStringLiteral("Home")), m_b);
    QCOMPARE(IdentityManager::getDefaultIdentityName(), QStringLiteral("Work"));
}

void IdentityManagerTest::storeWriteWhileOpenIsKept() {
    storeTwo();
    open();
    // A server tab stores an improved identity meanwhile.
    char* improved = nullptr;
    const QByteArray bytes = m_b.toUtf8();
    QCOMPARE(vmxclient_improveIdentitySecurityLevel(bytes.constData(), 9, &improved), 0u);
    const QString better = QString::fromUtf8(improved);
    vmxclient_freeMemory(improved);
    IdentityManager::setIdentity(QStringLiteral("Home"), better);
    QVERIFY(!m_dialog->isModified());
    list()->setCurrentRow(1);
    QCOMPARE(child<QLabel>("idQualityLevelLabel")->text(), QString::number(identitytest::levelOf(better)));
    list()->setCurrentRow(0);
    child<QLineEdit>("nicknameLineEdit")->setText(QStringLiteral("Edited"));
    m_dialog->accept();
    QCOMPARE(IdentityManager::getIdentity(QStringLiteral("Home")), better);
    QCOMPARE(IdentityManager::getNickname(QStringLiteral("Work")), QStringLiteral("Edited"));
}

// A store write for a name that a renamed entry had and an added entry now
// bears reaches the renamed one only: the added identity keeps its own key
// (it took the other's, two entries then held one key, and at OK the new
// identity was gone).
void IdentityManagerTest::storeWriteReachesTheRenamedEntryNotAnAddedOne() {
    storeTwo();
    open();
    auto* edit = child<QLineEdit>("identityLineEdit");
    list()->setCurrentRow(1);
    edit->setText(QStringLiteral("House"));
    emit edit->textEdited(QStringLiteral("House"));
    const QString imported = identitytest::newIdentity();
    m_prompts->fileAnswers = {writeFile(QStringLiteral("import.ini"),
                                        "[Identity]\nid=Home\nidentity=" + imported.toUtf8() + "\nnickname=Imp\n")};
    child<QToolButton>("idImportButton")->click();
    QCOMPARE(names(), (QStringList{QStringLiteral("Work"), QStringLiteral("House"), QStringLiteral("Home")}));
    char* improved = nullptr;
    const QByteArray bytes = m_b.toUtf8();
    QCOMPARE(vmxclient_improveIdentitySecurityLevel(bytes.constData(), 9, &improved), 0u);
    const QString better = QString::fromUtf8(improved);
    vmxclient_freeMemory(improved);
    IdentityManager::setIdentity(QStringLiteral("Home"), better);
    m_dialog->accept();
    // Compared without printing: a failure would put the keys into the log.
    QVERIFY(IdentityManager::getIdentity(QStringLiteral("House")) == better);
    QVERIFY(IdentityManager::getIdentity(QStringLiteral("Home")) == imported);
}

void IdentityManagerTest::improvedIdentityFollowsARenamedEntry() {
    // The user starts raising the level of Work and renames the entry while
    // the search runs: the improved identity still belongs to that entry.
    storeTwo();
    open();
    list()->setCurrentRow(0);
    child<QToolButton>("improvedIdentityQualityButton")->click();
    QPointer<IdentityQualityWidget> w = IdentityQualityWidget::instance();
    QVERIFY(w);
    auto* edit = child<QLineEdit>("identityLineEdit");
    edit->setText(QStringLiteral("Job"));
    emit edit->textEdited(QStringLiteral("Job"));
    QCOMPARE(list()->item(0)->text(), QStringLiteral("Job"));
    ImproverThread::setSleepForTesting([](unsigned long) {});
    w->form()->requestedQualitySpinBox->setValue(9);
    w->form()->startButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(w->form()->startButton->isEnabled(), 60000);
    ImproverThread::setSleepForTesting({});
    QVERIFY(identitytest::levelOf(list()->item(0)->data(IdentityManager::IdentityRole).toString()) >= 9);
    QCOMPARE(child<QLabel>("idQualityLevelLabel")->text(), QString::number(w->currentLevel()));
    m_dialog->accept();
    const QString stored = IdentityManager::getIdentity(QStringLiteral("Job"));
    QVERIFY(identitytest::levelOf(stored) >= 9);
    QCOMPARE(identitytest::uidOf(stored), identitytest::uidOf(m_a));
    QCOMPARE(IdentityManager::getIdentity(QStringLiteral("Home")), m_b);
    delete w.data();
}

void IdentityManagerTest::importFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name");      // empty: refused with the warning
    QTest::addColumn<QString>("nickname");
    const QString valid = identitytest::newIdentity();
    auto file = [&](const QByteArray& id, const QByteArray& nick, const QString& identity = QString()) {
        return QByteArray("[Identity]\nid=") + id + "\nidentity=" + (identity.isNull() ? valid : identity).toUtf8() +
               "\nnickname=" + nick + "\n";
    };
    QTest::newRow("plain") << file("Imported", "Imp") << QStringLiteral("Imported") << QStringLiteral("Imp");
    QTest::newRow("name taken") << file("Work", "Imp") << QStringLiteral("Work_1") << QStringLiteral("Imp");
    QTest::newRow("empty name") << file("", "Imp") << QStringLiteral("New identity") << QStringLiteral("Imp");
    QTest::newRow("empty nickname") << file("N", "") << QStringLiteral("N") << QStringLiteral("VocameshUser");
    QTest::newRow("31 characters") << file(QByteArray(31, 'a'), QByteArray(1000, 'b')) << QString(30, QLatin1Char('a'))
                                   << QString(30, QLatin1Char('b'));
    QTest::newRow("line breaks") << file("a%0Ab%0D", "\"x\\ny\"") << QStringLiteral("ab") << QStringLiteral("xy");
    QTest::newRow("bbcode kept as text") << file("%5Bb%5Dx%5B%2Fb%5D", "[b]x[/b]") << QStringLiteral("[b]x[/b]")
                                         << QStringLiteral("[b]x[/b]");
    QTest::newRow("invalid identity") << file("Bad", "Imp", QStringLiteral("1Vnot an identity")) << QString() << QString();
    QTest::newRow("huge counter") << file("Bad", "Imp", QStringLiteral("99999999999999999999V")) << QString() << QString();
    QTest::newRow("variant") << QByteArray("[Identity]\nid=@Variant(\\0\\0\\0\\x7f)\nidentity=1Vx\n") << QString() << QString();
    QTest::newRow("empty file") << QByteArray() << QString() << QString();
    QTest::newRow("1 MiB identity") << file("Big", "Imp", QStringLiteral("1V") + QString(1024 * 1024, QLatin1Char('A')))
                                    << QString() << QString();
}

void IdentityManagerTest::importFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, nickname);
    storeTwo();
    open();
    m_prompts->fileAnswers = {writeFile(QStringLiteral("import.ini"), bytes)};
    child<QToolButton>("idImportButton")->click();
    if (name.isEmpty()) {
        QCOMPARE(m_prompts->messageTexts(), QStringList{QStringLiteral("Failed to import identity.")});
        QCOMPARE(list()->count(), 2);
        return;
    }
    QVERIFY(m_prompts->messages.isEmpty());
    QCOMPARE(list()->count(), 3);
    QCOMPARE(list()->currentItem()->text(), name);
    QCOMPARE(child<QLineEdit>("nicknameLineEdit")->text(), nickname);
    QCOMPARE(SettingsDatabase::instance()->getValue(QStringLiteral("Misc"), QStringLiteral("LastExportProfileDir")).toString(),
             m_dir.path());
}

void IdentityManagerTest::exportThenImportKeepsUniqueIdentifier() {
    QString def = QStringLiteral("%41 b");
    IdentityManager::writeStore({{QStringLiteral("%41 b"), m_a, QStringLiteral("Worker"), QString()}}, &def);
    open();
    const QString path = m_dir.filePath(QStringLiteral("exported"));
    QFile::remove(path + QStringLiteral(".ini"));
    m_prompts->fileAnswers = {path, path + QStringLiteral(".ini")};
    child<QToolButton>("idExportButton")->click();
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path + QStringLiteral(".ini")).constData(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    child<QToolButton>("idImportButton")->click();
    QCOMPARE(names(), (QStringList{QStringLiteral("%41 b"), QStringLiteral("%41 b_1")}));
    QCOMPARE(identitytest::uidOf(list()->item(1)->data(IdentityManager::IdentityRole).toString()),
             identitytest::uidOf(m_a));
}

void IdentityManagerTest::secretsNeverLogged() {
    QStringList lines;
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { lines << text; });
    storeTwo();
    open();
    child<QToolButton>("idAddButton")->click();
    const QString path = m_dir.filePath(QStringLiteral("logged.ini"));
    m_prompts->fileAnswers = {path, writeFile(QStringLiteral("bad.ini"), "[Identity]\nid=x\nidentity=2Vbroken\n"), path};
    child<QToolButton>("idExportButton")->click();
    child<QToolButton>("idImportButton")->click();
    child<QToolButton>("idImportButton")->click();
    m_dialog->accept();
    IdentityManager::createDefaultIdentity(QStringLiteral("x"));
    uilog::setObserverForTesting({});
    // The refused first-start record is the last line; once the library has
    // handed it on, every line before it has been handed on as well.
    QVERIFY(std::any_of(lines.cbegin(), lines.cend(), [](const QString& line) {
        return uilog::isAssertionLineOf(line, QStringLiteral("getIdentityList().isEmpty()"));
    }));
    QTRY_VERIFY_WITH_TIMEOUT(libraryRecords().join(QLatin1Char('\n')).contains(QStringLiteral("getIdentityList().isEmpty()")),
                             20000);
    lines << libraryRecords();
    const QString all = lines.join(QLatin1Char('\n'));
    for (const QString& identity : {m_a, m_b, IdentityManager::getIdentity(QStringLiteral("New identity"))}) {
        const QString keyPart = identity.mid(identity.indexOf(QLatin1Char('V')) + 1);
        QVERIFY(!keyPart.isEmpty());
        QVERIFY2(!all.contains(keyPart.left(24)), qPrintable(all));
    }
    QVERIFY(!all.contains(QStringLiteral("2Vbroken")));
}

void IdentityManagerTest::bookmarksFollowRenameAndRemoval() {
    // The bookmarks read names and nicknames from the real store.
    MainWindowSeams::current().identities = std::make_shared<StoreIdentitySeam>();
    storeTwo();
    QList<BookmarksStorage::Node> tree;
    for (const QString& identity : {QStringLiteral("Home"), QStringLiteral("Work")}) {
        BookmarksStorage::Node node;
        node.name = identity + QStringLiteral(" server");
        node.bookmark.uuid = QUuid::createUuid();
        node.bookmark.name = node.name;
        node.bookmark.address = QStringLiteral("127.0.0.1");
        node.bookmark.port = 9987;
        node.bookmark.identity = identity;
        tree.append(node);
    }
    QVERIFY(BookmarksStorage::save(tree));
    Bookmarks::instance()->buildMenu();

    open();
    list()->setCurrentRow(1);  // Home
    auto* edit = child<QLineEdit>("identityLineEdit");
    edit->setText(QStringLiteral("House"));
    emit edit->textEdited(QStringLiteral("House"));
    child<QLineEdit>("nicknameLineEdit")->setText(QStringLiteral("Housie"));
    list()->setCurrentRow(0);  // Work, removed
    m_prompts->buttonAnswers = {PromptSeam::Yes};
    child<QToolButton>("idRemoveButton")->click();
    m_dialog->accept();

    QMap<QString, QHash<QString, QString>> rows;
    for (const QString& key : BookmarksStorage::rowKeys()) {
        const QHash<QString, QString> row = BookmarksStorage::readRow(key);
        rows.insert(row.value(QStringLiteral("Label"), key), row);
    }
    QHash<QString, QString> home, work;
    for (const auto& row : rows) {
        if (row.values().contains(QStringLiteral("Home server"))) home = row;
        if (row.values().contains(QStringLiteral("Work server"))) work = row;
    }
    QCOMPARE(home.value(QStringLiteral("Identity")), QStringLiteral("House"));
    QCOMPARE(home.value(QStringLiteral("Nick")), QStringLiteral("Housie"));
    // The removed identity's bookmark takes the default, now House.
    QCOMPARE(IdentityManager::getDefaultIdentityName(), QStringLiteral("House"));
    QCOMPARE(work.value(QStringLiteral("Identity")), QStringLiteral("House"));
    MainWindowSeams::current().identities.reset();
}

QTEST_MAIN(IdentityManagerTest)
// Names that pass from one identity to another in one session: every
// bookmark ends on the identity it had (by its new name), or on the default
// when its identity was removed. Reported one after another in key order,
// the bookmarks of one name were carried on by the next rename.
void IdentityManagerTest::bookmarksFollowNamesThatChangeHands_data() {
    // Steps: "rename <row> <name>", "remove <row>" or "import <name>", on
    // the rows as they stand at that step. Expected: the identity of the bookmark of each
    // identity of the store Work (default), Home, Spare.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a chain") << QStringList{"rename 0 Zed", "rename 1 Work"}
                             << QStringList{"Zed", "Work", "Spare"};
    QTest::newRow("a swap") << QStringList{"rename 0 Tmp", "rename 1 Work", "rename 0 Home"}
                            << QStringList{"Home", "Work", "Spare"};
    QTest::newRow("a ring of three") << QStringList{"rename 0 Tmp", "rename 2 Work", "rename 1 Spare", "rename 0 Home"}
                                     << QStringList{"Home", "Spare", "Work"};
    QTest::newRow("the default takes the name of a renamed one, another removed")
        << QStringList{"remove 2", "rename 1 Away", "rename 0 Home"} << QStringList{"Home", "Away", "Home"};
    QTest::newRow("a removed name taken") << QStringList{"remove 0", "rename 0 Work"}
                                          << QStringList{"Work", "Work", "Spare"};
    QTest::newRow("an identity imported under a renamed one's old name")
        << QStringList{"rename 0 Office", "import Work"} << QStringList{"Office", "Home", "Spare"};
    QTest::newRow("an identity added under a renamed one's old name, then removed")
        << QStringList{"rename 1 House", "import Home", "remove 3"} << QStringList{"Work", "House", "Spare"};
}

void IdentityManagerTest::bookmarksFollowNamesThatChangeHands() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    MainWindowSeams::current().identities = std::make_shared<StoreIdentitySeam>();
    const QStringList stored{QStringLiteral("Work"), QStringLiteral("Home"), QStringLiteral("Spare")};
    QString def = stored.first();
    IdentityManager::writeStore({{stored[0], m_a, QStringLiteral("Worker"), QString()},
                                 {stored[1], m_b, QStringLiteral("Homer"), QString()},
                                 {stored[2], identitytest::newIdentity(), QStringLiteral("Sparer"), QString()}},
                                &def);
    QList<BookmarksStorage::Node> tree;
    for (const QString& identity : stored) {
        BookmarksStorage::Node node;
        node.name = identity + QStringLiteral(" server");
        node.bookmark.uuid = QUuid::createUuid();
        node.bookmark.name = node.name;
        node.bookmark.address = QStringLiteral("127.0.0.1");
        node.bookmark.port = 9987;
        node.bookmark.identity = identity;
        tree.append(node);
    }
    QVERIFY(BookmarksStorage::save(tree));
    Bookmarks::instance()->buildMenu();

    open();
    auto* edit = child<QLineEdit>("identityLineEdit");
    for (const QString& step : std::as_const(steps)) {
        const QStringList words = step.split(QLatin1Char(' '));
        if (words.at(0) == QLatin1String("import")) {
            const QByteArray file = "[Identity]\nid=" + words.at(1).toUtf8() + "\nidentity=" +
                                    identitytest::newIdentity().toUtf8() + "\nnickname=Imp\n";
            m_prompts->fileAnswers = {writeFile(QStringLiteral("import.ini"), file)};
            child<QToolButton>("idImportButton")->click();
            QCOMPARE(list()->currentItem()->text(), words.at(1));
            continue;
        }
        list()->setCurrentRow(words.at(1).toInt());
        if (words.at(0) == QLatin1String("rename")) {
            edit->setText(words.at(2));
            emit edit->textEdited(words.at(2));
            QCOMPARE(list()->item(words.at(1).toInt())->text(), words.at(2));
        } else {
            m_prompts->buttonAnswers = {PromptSeam::Yes};
            child<QToolButton>("idRemoveButton")->click();
        }
    }
    m_dialog->accept();

    QStringList identities;
    for (const QString& identity : stored) {
        QString found = QStringLiteral("(no bookmark)");
        for (const QString& key : BookmarksStorage::rowKeys()) {
            const QHash<QString, QString> row = BookmarksStorage::readRow(key);
            if (row.values().contains(identity + QStringLiteral(" server"))) found = row.value(QStringLiteral("Identity"));
        }
        identities << found;
    }
    QCOMPARE(identities, expected);
    MainWindowSeams::current().identities.reset();
}

#include "tst_identitymanager.moc"
