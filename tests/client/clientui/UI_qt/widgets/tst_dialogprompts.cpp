// The real question boxes of the widget kit's prompts, as the profile
// list, the group copy and the file browser ask them: each box must have
// the icon and modality its question calls for, belong to the caller's
// window, and its answer must reach the caller.

#include <QAbstractButton>
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "files/filebrowserprompts.h"
#include "foundation/settings/settingsdatabase.h"
#include "permissions/permseams.h"
#include "widgets/dialogprompts.h"
#include "widgets/profilemanager.h"

namespace {

// Picks which branch of the switch in callersBoxes() builds the call under test. The values pass
// through the test table as int, since its columns are declared with that type.
enum Caller { ProfileApply, ProfileDelete, GroupOverwrite, FileDelete };

SettingsDatabase* db() { return SettingsDatabase::instance(); }

// What the box looked like when it was answered.
struct SeenBox {
    // Stays false when the call returned without opening a message box, whatever value that call
    // gave.
    bool seen = false;
    // -1 is no valid icon or modality, so a field that was never filled in cannot match a row by
    // chance.
    int icon = -1;
    int modality = -1;
    QString title;
    QWidget* parent = nullptr;
};

// Waits for the application's modal message box and presses `answer`.
// Runs from the box's own event loop, so the caller's call returns after.
class Answerer : public QObject {
public:
    // The timer is armed at construction but ticks only while an event loop runs. The object must
    // therefore exist before the blocking call, and `seen` must outlive it.
    Answerer(QMessageBox::StandardButton answer, SeenBox* seen) : m_answer(answer), m_seen(seen) {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &Answerer::look);
        m_timer.start();
    }

private:
    void look() {
        // Another kind of modal widget casts to null here, so the timer keeps polling until a
        // visible message box is the active one.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        // One Answerer answers one box: once stopped, it would leave a second box in the same call
        // waiting.
        m_timer.stop();
        // The box is read before the click, since the click ends its event loop and the caller may
        // then destroy it.
        m_seen->seen = true;
        m_seen->icon = box->icon();
        m_seen->modality = box->windowModality();
        m_seen->title = box->windowTitle();
        m_seen->parent = box->parentWidget();
        // A box without the expected button is rejected, so the caller's call still returns
        // instead of blocking the run.
        if (QAbstractButton* button = box->button(m_answer)) button->click();
        else box->reject();
    }

    QMessageBox::StandardButton m_answer;
    SeenBox* m_seen;
    QTimer m_timer;
};

}  // namespace

class DialogPromptsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void callersBoxes_data();
    void callersBoxes();

private:
    QTemporaryDir m_config;
};

void DialogPromptsTest::initTestCase() {
    // Set ahead of the first db() call. The slash is added because QTemporaryDir::path() ends
    // without one.
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path() + QLatin1Char('/')));
    QVERIFY(db()->database().isOpen());
    // The real prompts throughout: nothing installed.
    DialogPrompts::setCurrent(nullptr);
    FileBrowserPrompts::setCurrent(nullptr);
    PermSeams::install(nullptr);
}

void DialogPromptsTest::callersBoxes_data() {
    QTest::addColumn<int>("caller");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("modality");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("outcome");

    // The expectations are plain ints because the type streamed into a row must match its column's
    // type.
    const int question = QMessageBox::Question;
    const int warning = QMessageBox::Warning;
    const int window = Qt::WindowModal;
    const int application = Qt::ApplicationModal;
    QTest::newRow("profile edits: apply question, window-modal")
        << int(ProfileApply) << int(QMessageBox::Discard) << question << window << "Unsaved Changes"
        << int(QMessageBox::Discard);
    QTest::newRow("profile edits: delete question, window-modal, Yes deletes")
        << int(ProfileDelete) << int(QMessageBox::Yes) << question << window << "Unsaved Changes"
        << int(QMessageBox::Yes);
    // For the delete rows the outcome comes from the database, not from the box: No means that the
    // key Capture/Old is still there afterwards.
    QTest::newRow("profile edits: delete question, No keeps")
        << int(ProfileDelete) << int(QMessageBox::No) << question << window << "Unsaved Changes"
        << int(QMessageBox::No);
    QTest::newRow("group copy: overwrite warning, Yes overwrites")
        << int(GroupOverwrite) << int(QMessageBox::Yes) << warning << application << "Confirmation"
        << int(QMessageBox::Yes);
    QTest::newRow("group copy: overwrite warning, No declines")
        << int(GroupOverwrite) << int(QMessageBox::No) << warning << application << "Confirmation"
        << int(QMessageBox::No);
    QTest::newRow("file browser: delete question, window-modal")
        << int(FileDelete) << int(QMessageBox::Yes) << question << window << "Question" << int(QMessageBox::Yes);
}

void DialogPromptsTest::callersBoxes() {
    QFETCH(int, caller);
    QFETCH(int, answer);
    QFETCH(int, icon);
    QFETCH(int, modality);
    QFETCH(QString, title);
    QFETCH(int, outcome);

    // All rows share one database, so profiles stored by an earlier row are removed before the
    // list is built.
    for (const QString& key : db()->getKeys("Profiles")) db()->remove("Profiles", key);
    QWidget window;
    window.resize(300, 200);
    auto* list = new ProfileManager(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The call is only stored here. It blocks once its box is open, so it must run after the
    // Answerer has been created.
    std::function<int()> ask;
    QWidget* parent = list;
    switch (caller) {
    case ProfileApply:
        ask = [list] {
            QListWidgetItem item(QStringLiteral("Edited"));
            return int(list->askApplyChanges(&item));
        };
        break;
    case ProfileDelete:
        db()->setValue("Profiles", "Capture/Default", QStringLiteral("x=1"));
        db()->setValue("Profiles", "Capture/Old", QStringLiteral("x=1"));
        db()->setValue("Profiles", "DefaultCaptureProfile", QStringLiteral("Default"));
        list->setProfiles("Capture");
        list->setCurrentRow(1);
        // Makes sure that row 1 is Old and not Default, because the outcome is judged by
        // Capture/Old alone.
        QCOMPARE(list->currentProfile(), QStringLiteral("Old"));
        list->setFormChanged(true);
        ask = [list] {
            list->onDeleteProfile();
            return int(db()->exists("Profiles", "Capture/Old") ? QMessageBox::No : QMessageBox::Yes);
        };
        break;
    case GroupOverwrite:
        ask = [list] {
            return int(PermSeams::current().confirmOverwrite(list, QStringLiteral("Overwrite?")) ? QMessageBox::Yes
                                                                                                 : QMessageBox::No);
        };
        break;
    case FileDelete:
        ask = [list] { return int(FileBrowserPrompts::current().question(list, "Question", "Delete?")); };
        break;
    }

    SeenBox seen;
    Answerer answerer(QMessageBox::StandardButton(answer), &seen);
    // Blocks inside the box's event loop until the Answerer clicks. In the row "delete question,
    // No keeps", No is pressed, Capture/Old still exists, and the lambda returns No.
    QCOMPARE(ask(), outcome);
    // Checked before the box's details: a call that answers without asking could still return the
    // expected outcome.
    QVERIFY(seen.seen);
    QCOMPARE(seen.icon, icon);
    QCOMPARE(seen.modality, modality);
    QCOMPARE(seen.title, title);
    QCOMPARE(seen.parent, parent);
}

QTEST_MAIN(DialogPromptsTest)
#include "tst_dialogprompts.moc"
