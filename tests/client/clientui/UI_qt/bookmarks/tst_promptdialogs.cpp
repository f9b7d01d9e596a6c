// The small dialogs other windows open: channel password, profile name,
// confirmations, the push-to-talk warning, the away message, the master
// password change, and the line edit that gives back its old value.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QMimeData>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QScreen>
#include <QTranslator>
#include <QtTest>

#include <memory>

#include "areyousuredialog.h"
#include "awaydialog.h"
#include "awaypresetstore.h"
#include "changemasterpassworddialog.h"
#include "createprofiledialog.h"
#include "dialogtestsupport.h"
#include "filelinksource.h"
#include "improvedlineedit.h"
#include "improvedlineeditdrop.h"
#include "foundation/uilog.h"
#include "passworddialog.h"
#include "pttwarningdialog.h"
#include "shell/linkopener.h"
#include "foundation/settings/settingsdatabase.h"

namespace {
// Settings group that holds the remembered answers of the confirmations and of the push-to-talk
// warning. init() empties it, so no answer carries over from one test or data row to the next.
const QString kAsk = QStringLiteral("Ask");

// File links written "host|port|uid|channel|path|file"; the tabs of server
// "uid-a" (handler 1) and of server "uid-c" (handler 2) are open.
class TestFileLinks : public FileLinkSource {
public:
    QStringList fileLinksFromMimeData(const QMimeData* data) const override {
        // Links are separated by line breaks and empty lines are dropped. Data without this format
        // yields an empty byte array and so an empty list, which is the "no file data" case.
        return QString::fromUtf8(data->data(QStringLiteral("vmx/files"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool parseFileLink(const QString& text, FileLink& link) const override {
        const QStringList p = text.split(QLatin1Char('|'));
        // Exactly six parts are required, and link stays untouched on failure.
        // "h|1|uid-a|5|/b|a.png" gives host "h", port 1, server "uid-a", channel 5, path "/b" and
        // file "a.png"; "broken" is a single part and fails.
        if (p.size() != 6) return false;
        link = FileLink{p[0], quint16(p[1].toUInt()), p[2], p[3].toULongLong(), p[4], p[5]};
        return true;
    }
    // Derived from serverTabOf(), so the two answers cannot disagree: 0 means that no tab of that
    // server is open, as for "uid-b".
    bool hasTabOfServer(const FileLink& link) const override { return serverTabOf(link) != 0; }
    quint64 serverTabOf(const FileLink& link) const override {
        if (link.serverUniqueIdentifier == QLatin1String("uid-a")) return 1;
        if (link.serverUniqueIdentifier == QLatin1String("uid-c")) return 2;
        return 0;
    }
};

// Qt's event dispatch of a drop needs a running drag; the handlers are
// called directly instead.
class DropProbe : public ImprovedLineEditDrop {
public:
    using ImprovedLineEditDrop::dragEnterEvent;
    using ImprovedLineEditDrop::dropEvent;
};

class TestPresetStore : public AwayPresetStore {
public:
    QList<Preset> loadPresets() const override { return presets; }
    // The interface makes saving a const call, which is why the two members it changes are
    // mutable.
    void savePresets(const QList<Preset>& p) const override {
        presets = p;
        ++saves;
    }
    mutable QList<Preset> presets;
    mutable int saves = 0;
};

QPushButton* okButton(QWidget* dialog) {
    // Expects a button box named "buttonBox" that has an OK button; neither lookup is checked for
    // null.
    return dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok);
}

// Answers a dialog run by pressing the named button, with the check box set.
std::function<int(QDialog*)> answer(bool accept, bool check) {
    // Both flags are captured by value, so the returned function can sit in the answer queue after
    // this call has ended. Dialogs of another type ignore the check flag.
    return [accept, check](QDialog* dialog) {
        if (auto* sure = qobject_cast<AreYouSureDialog*>(dialog)) sure->checkBox()->setChecked(check);
        return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
}

void focusIn(QWidget* widget) {
    // Sent straight to the widget, so its focus handler runs even when the window system has not
    // made the window active. sendEvent() returns after the event is handled, so the event may
    // live on the stack.
    QFocusEvent event(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(widget, &event);
}
}  // namespace

// Each test builds a dialog, works its child widgets by object name and checks the result. Nested
// dialog runs are answered from queues in m_prompts, so a test queues its answers before the call
// or click that opens the dialog. init() resets the queues, the preset store, the list of opened
// links and the remembered answers before every test and data row, and cleanup() deletes the
// windows a test left open. New shared state has to be reset in init() as well, or rows begin to
// depend on their order.
class PromptDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formsKeepNamesTextsAndTabOrder_data();
    void formsKeepNamesTextsAndTabOrder();
    void passwordDialogOnePerViewAndChannel();
    void passwordDialogEmitsOnOkOnly_data();
    void passwordDialogEmitsOnOkOnly();

    void profileNameRule_data();
    void profileNameRule();
    void profileCopyChoice();

    void askWithoutRemembering_data();
    void askWithoutRemembering();
    void askRemembering_data();
    void askRemembering();
    void askDialogDeletedWhileOpen();
    void askLinksGoThroughOpener_data();
    void askLinksGoThroughOpener();

    void pttWarningPerConnection();

    void improvedLineEditKeys_data();
    void improvedLineEditKeys();
    void improvedLineEditReturnKeepsDialogOpen();
    void improvedLineEditPasteReplacesAll();
    void improvedLineEditConfirm_data();
    void improvedLineEditConfirm();

    void imageDragAccepted_data();
    void imageDragAccepted();
    void imageDropGivesLink();
    void imageOfTheFieldsServerOnly_data();
    void imageOfTheFieldsServerOnly();

    void awayPresetsOffered();
    void awaySavePreset_data();
    void awaySavePreset();
    void awayMessageLimitKeepsWholeCharacters();
    void awayFormTranslatedInItsOwnContext();

    void masterPasswordRules_data();
    void masterPasswordRules();
    void masterPasswordResult();
    void textPromptHasTheSystemMenuHintAlone();

private:
    QTemporaryDir m_config;
    // Installed by address in initTestCase(), as is m_presets, so both have to stay at the same
    // place for the whole run. init() therefore assigns to them or clears them instead of
    // replacing them.
    TablePrompts m_prompts;
    TestPresetStore m_presets;
    // Links that reached the desktop opener set in init(); nothing is handed to a real browser.
    QList<QUrl> m_opened;
};

void PromptDialogsTest::initTestCase() {
    QVERIFY(m_config.isValid());
    qputenv("VMX_CONFIG_DIR", QFile::encodeName(m_config.path()));
    QVERIFY(SettingsDatabase::instance() != nullptr);
    DialogPrompts::setCurrent(&m_prompts);
    AwayPresetStore::setCurrent(&m_presets);
}

void PromptDialogsTest::init() {
    SettingsDatabase* db = SettingsDatabase::instance();
    for (const QString& key : db->getKeys(kAsk)) db->remove(kAsk, key);
    // Also throws away answers that the previous test queued but did not use, such as the one in
    // the "empty field, nothing asked" row.
    m_prompts = TablePrompts();
    m_presets.presets.clear();
    m_presets.saves = 0;
    m_opened.clear();
    LinkOpener::resetToDefaults();
    LinkOpener::setDesktopOpener([this](const QUrl& url) {
        m_opened << url;
        return true;
    });
    // Declines every link the opener asks about, so a scheme that needs the user's consent counts
    // as not opened.
    LinkOpener::setPrompt([](const QUrl&) { return false; });
}

void PromptDialogsTest::cleanup() {
    // The locals of the test are already destroyed here, so this meets the heap windows still
    // open, such as the second push-to-talk warning's siblings or a password dialog. The list is
    // taken once, so no window in it may own another one.
    for (QWidget* w : QApplication::topLevelWidgets()) delete w;
    LinkOpener::resetToDefaults();
}

void PromptDialogsTest::formsKeepNamesTextsAndTabOrder_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    // "object name|text|buddy" for each label, group box and radio button.
    QTest::addColumn<QStringList>("texts");
    // Tab stops by object name from the first field on. The length of the list also sets how many
    // stops are followed: 3 for the password form, 6 for the profile form.
    QTest::addColumn<QStringList>("tabOrder");
    QTest::newRow("channel password")
        << "password" << "passwordDialog" << "Channel Password" << QSize(266, 91)
        << QStringList{"label|Enter Password for Channel:|passwordlineEdit", "channelLabel|<b>Lobby</b>|"}
        << QStringList{"passwordlineEdit", "buttonBox", "buttonBox"};
    QTest::newRow("create profile")
        << "profile" << "createProfileDialog" << "Create Profile" << QSize(386, 183)
        << QStringList{"label|Profile Name:|profileNameLineEdit", "groupBox|Create Profile Using:|",
                       "defaultSettingsButton|Default Settings|", "profileCopyButton|Profile Copy from:|"}
        << QStringList{"profileNameLineEdit", "defaultSettingsButton", "profileCopyButton", "profileCopyComboBox",
                       "buttonBox", "buttonBox"};
}

// The two forms as the user meets them: names, texts, shortcuts, size and
// Tab order; building them reports no by-name connection without a signal.
void PromptDialogsTest::formsKeepNamesTextsAndTabOrder() {
    QFETCH(QString, form);
    QFETCH(QString, objectName);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, tabOrder);
    QWidget view;
    // Declared outside the block below so that the dialog outlives the message capture, which is
    // wanted only while the form is being built.
    std::unique_ptr<CreateProfileDialog> profile;
    QDialog* dialog = nullptr;
    {
        QtMessageCapture capture;
        if (form == QLatin1String("password")) {
            dialog = PasswordDialog::showDialog(&view, 3, QStringLiteral("Lobby"), {});
        } else {
            profile = std::make_unique<CreateProfileDialog>(nullptr, QStringList{QStringLiteral("Default")});
            dialog = profile.get();
        }
        QVERIFY(dialog);
        QCOMPARE(capture.containing(QStringLiteral("connectSlotsByName")), QStringList());
    }
    QCOMPARE(dialog->objectName(), objectName);
    QCOMPARE(dialog->windowTitle(), title);
    // The form's size, grown only where the style's texts need more, and
    // wholly on the screen.
    QCOMPARE(dialog->size(), size.expandedTo(dialog->sizeHint()));
    // The comparison above would accept any growth that the size hint asks for. This bounds it: a
    // form height of 91 may reach 95, and 183 may reach 187.
    QVERIFY(qAbs(dialog->height() - size.height()) <= 4);
    // The profile dialog is only constructed above and still has to be shown. The size is compared
    // again afterwards because showing a window can run its layout and resize it.
    if (!dialog->isVisible()) dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->size(), size.expandedTo(dialog->sizeHint()));
    // frameGeometry() includes the title bar and borders, so the whole window has to fit and not
    // just its contents.
    QVERIFY(dialog->screen()->availableGeometry().contains(dialog->frameGeometry()));
    QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));
    for (const QString& row : texts) {
        // Empty parts are kept, so "channelLabel|<b>Lobby</b>|" still splits into three and
        // part[2] exists as an empty string, which stands for a label without a buddy.
        const QStringList part = row.split(QLatin1Char('|'));
        QWidget* widget = child<QWidget>(dialog, qPrintable(part[0]));
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
            QCOMPARE(label->buddy() ? label->buddy()->objectName() : QString(), part[2]);
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            // A widget that is none of the three kinds leaves text empty and fails the comparison
            // below, so each row has to name a label, a group box or a button.
            text = box->title();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
        }
        QCOMPARE(text, part[1]);
    }
    QCOMPARE(tabChain(child<QLineEdit>(dialog, qPrintable(tabOrder.first())), int(tabOrder.size())), tabOrder);
    if (form == QLatin1String("password")) {
        QCOMPARE(child<QLineEdit>(dialog, "passwordlineEdit")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLabel>(dialog, "channelLabel")->textFormat(), Qt::RichText);
    } else {
        QCOMPARE(child<QLineEdit>(dialog, "profileNameLineEdit")->maxLength(), 60);
        QVERIFY(child<QRadioButton>(dialog, "defaultSettingsButton")->isChecked());
        // One entry for the single existing profile passed in; the list has no extra blank row.
        QCOMPARE(child<QComboBox>(dialog, "profileCopyComboBox")->count(), 1);
    }
}

void PromptDialogsTest::passwordDialogOnePerViewAndChannel() {
    QWidget viewA;
    QWidget viewB;
    PasswordDialog* first = PasswordDialog::showDialog(&viewA, 5, QStringLiteral("<Lobby> & co"), 1);
    QVERIFY(first != nullptr);
    // The channel name is escaped before it goes into the rich text label. "<Lobby> & co" is
    // therefore displayed as written instead of being read as a tag, and only the surrounding bold
    // tags act as markup.
    QCOMPARE(child<QLabel>(first, "channelLabel")->text(), QStringLiteral("<b>&lt;Lobby&gt; &amp; co</b>"));
    // The same view asking again only raises the open dialog.
    QCOMPARE(PasswordDialog::showDialog(&viewA, 5, QStringLiteral("Lobby"), 2), nullptr);
    QCOMPARE(PasswordDialog::openDialog(&viewA, 5), first);
    // Another server's channel 5 is another channel: its own dialog.
    PasswordDialog* other = PasswordDialog::showDialog(&viewB, 5, QStringLiteral("Lobby"), 3);
    QVERIFY(other != nullptr);
    QVERIFY(other != first);
    // The key is the pair of view and channel: channel 6 gets its own dialog in the same view,
    // just as channel 5 does in the other view.
    QVERIFY(PasswordDialog::showDialog(&viewA, 6, QStringLiteral("Other"), 4) != nullptr);

    // The guard is taken before reject(), because the dialog goes away by itself once closed. That
    // happens through the event loop, which the waiting macro keeps running for up to five
    // seconds.
    QPointer<PasswordDialog> guard = first;
    first->reject();
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 5000);
    QCOMPARE(PasswordDialog::openDialog(&viewA, 5), nullptr);
    QCOMPARE(PasswordDialog::openDialog(&viewB, 5), other);
    // Once the old dialog is gone the same pair can be asked again, so closing has to clear the
    // entry and not just hide the window.
    QVERIFY(PasswordDialog::showDialog(&viewA, 5, QStringLiteral("Lobby"), 5) != nullptr);
}

void PromptDialogsTest::passwordDialogEmitsOnOkOnly_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void PromptDialogsTest::passwordDialogEmitsOnOkOnly() {
    QFETCH(bool, ok);
    QWidget view;
    // The last argument is the caller's own value. The dialog does not interpret it and returns it
    // as the third signal argument, next to the password and the channel id.
    PasswordDialog* dialog = PasswordDialog::showDialog(&view, 9, QStringLiteral("c"), QStringLiteral("pass-through"));
    QSignalSpy spy(dialog, &PasswordDialog::passwordDataEntered);
    child<QLineEdit>(dialog, "passwordlineEdit")->setText(QStringLiteral(" secret "));
    auto* box = child<QDialogButtonBox>(dialog, "buttonBox");
    box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    QCOMPARE(spy.size(), ok ? 1 : 0);
    if (ok) {
        // The blanks at both ends survive: a password is passed on exactly as typed, without
        // trimming.
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral(" secret "));
        QCOMPARE(spy.at(0).at(1).toULongLong(), quint64(9));
        QCOMPARE(spy.at(0).at(2).value<QVariant>().toString(), QStringLiteral("pass-through"));
    }
}

void PromptDialogsTest::profileNameRule_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<QString>("problem");
    // An empty name disables OK but has no problem text, so a form that has just been opened does
    // not start with a complaint.
    QTest::newRow("empty") << "" << false << "";
    // The reserved name is matched by exact case, so "all" and "ALL" pass. Existing names are
    // matched regardless of case, so "HEADSET" collides with "Headset", and the message quotes the
    // name as typed.
    QTest::newRow("All refused") << "All" << false << "The profile name \"All\" is prohibited.";
    QTest::newRow("all accepted") << "all" << true << "";
    QTest::newRow("ALL accepted") << "ALL" << true << "";
    QTest::newRow("existing in other case") << "HEADSET" << false << "The profile name \"HEADSET\" already exists.";
    QTest::newRow("new") << "Studio" << true << "";
}

void PromptDialogsTest::profileNameRule() {
    QFETCH(QString, name);
    QFETCH(bool, okEnabled);
    QFETCH(QString, problem);
    const QStringList existing = {QStringLiteral("Default"), QStringLiteral("Headset")};
    CreateProfileDialog dialog(nullptr, existing);
    child<QLineEdit>(&dialog, "profileNameLineEdit")->setText(name);
    QCOMPARE(okButton(&dialog)->isEnabled(), okEnabled);
    // The static rule is called with the list the dialog was given, which ties the state of the OK
    // button to the text of the problem.
    QCOMPARE(CreateProfileDialog::nameProblem(name, existing), problem);
}

void PromptDialogsTest::profileCopyChoice() {
    CreateProfileDialog dialog(nullptr, {QStringLiteral("Default"), QStringLiteral("Headset")});
    child<QLineEdit>(&dialog, "profileNameLineEdit")->setText(QStringLiteral("New"));
    QString name;
    // Start values that differ from the expected ones, so the checks show that getValues() really
    // writes false and -1 when no profile is to be copied.
    bool copy = true;
    int index = 7;
    dialog.getValues(name, copy, index);
    QCOMPARE(name, QStringLiteral("New"));
    QVERIFY(!copy);
    QCOMPARE(index, -1);
    auto* combo = child<QComboBox>(&dialog, "profileCopyComboBox");
    combo->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the signal is sent by hand. Choosing a profile also switches the radio button from the
    // default settings to the copy.
    emit combo->activated(1);
    QVERIFY(child<QRadioButton>(&dialog, "profileCopyButton")->isChecked());
    dialog.getValues(name, copy, index);
    QVERIFY(copy);
    QCOMPARE(index, 1);
}

void PromptDialogsTest::askWithoutRemembering_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("check");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("laterResult");
    QTest::addColumn<int>("laterShows");
    // With an empty key there is nowhere to keep an answer: the box is hidden, ticking it has no
    // effect and the question comes up again. One answer is queued per row, so a second run finds
    // none and is expected to give 0.
    QTest::newRow("empty key, yes") << "" << true << true << 1 << 0 << 1;
    QTest::newRow("yes, box clear") << "Q" << true << false << 1 << 0 << 1;
    QTest::newRow("no, box clear") << "Q" << false << false << 0 << 0 << 1;
    // Checking the box stops the question, whatever the answer was.
    QTest::newRow("no, box checked") << "Q" << false << true << 0 << 1 << 0;
}

// Runs the same question twice without the remember argument. A ticked box then stores only that
// the question is not to be asked again, and a silent call counts as yes: "no, box checked" gives
// 0 first, then 1 with no dialog shown.
void PromptDialogsTest::askWithoutRemembering() {
    QFETCH(QString, key);
    QFETCH(bool, accept);
    QFETCH(bool, check);
    QFETCH(int, result);
    QFETCH(int, laterResult);
    QFETCH(int, laterShows);
    bool checkBoxShown = true;
    m_prompts.execAnswers << [&](QDialog* d) {
        // isHidden() reports that the box itself was hidden. isVisible() would be false for any
        // box whose dialog is not on the screen and could not tell the two keys apart.
        checkBoxShown = !static_cast<AreYouSureDialog*>(d)->checkBox()->isHidden();
        return answer(accept, check)(d);
    };
    QCOMPARE(AreYouSureDialog::ask(QStringLiteral("T"), QStringLiteral("Sure?"), key, nullptr), result);
    QCOMPARE(checkBoxShown, !key.isEmpty());
    if (key.isEmpty()) QVERIFY(SettingsDatabase::instance()->getKeys(kAsk).isEmpty());
    QVERIFY(AreYouSureDialog::openDialogs().isEmpty());
    // Reset between the calls so that the count covers the second question alone.
    m_prompts.execCount = 0;
    QCOMPARE(AreYouSureDialog::ask(QStringLiteral("T"), QStringLiteral("Sure?"), key, nullptr), laterResult);
    QCOMPARE(m_prompts.execCount, laterShows);
}

void PromptDialogsTest::askRemembering_data() {
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("check");
    QTest::addColumn<int>("laterResult");
    QTest::addColumn<int>("laterShows");
    QTest::newRow("yes remembered") << true << true << 1 << 0;
    QTest::newRow("no remembered") << false << true << 0 << 0;
    QTest::newRow("no, not remembered") << false << false << 0 << 1;
}

// The fifth argument makes ask() store the answer itself. A ticked "no" therefore stays 0 on the
// next call without a dialog, where the variant that does not remember would turn it into 1. With
// the box clear nothing is kept and the question is shown again.
void PromptDialogsTest::askRemembering() {
    QFETCH(bool, accept);
    QFETCH(bool, check);
    QFETCH(int, laterResult);
    QFETCH(int, laterShows);
    m_prompts.execAnswers << answer(accept, check);
    QCOMPARE(AreYouSureDialog::ask(QStringLiteral("T"), QStringLiteral("Sure?"), QStringLiteral("R"), nullptr, true),
             accept ? 1 : 0);
    m_prompts.execCount = 0;
    QCOMPARE(AreYouSureDialog::ask(QStringLiteral("T"), QStringLiteral("Sure?"), QStringLiteral("R"), nullptr, true),
             laterResult);
    QCOMPARE(m_prompts.execCount, laterShows);
}

// The parent is deleted from inside the nested run and takes the dialog, its child, with it. ask()
// must notice this before it reads the box: it returns 0 although the run reports acceptance,
// stores nothing under the key and leaves no entry in the list of open dialogs.
void PromptDialogsTest::askDialogDeletedWhileOpen() {
    auto* parent = new QWidget;
    m_prompts.execAnswers << [parent](QDialog* d) {
        // Ticked first, so an answer would be stored if the deletion went unnoticed. The dialog
        // pointer must not be used after the next statement.
        static_cast<AreYouSureDialog*>(d)->checkBox()->setChecked(true);
        delete parent;
        return int(QDialog::Accepted);
    };
    QCOMPARE(AreYouSureDialog::ask(QStringLiteral("T"), QStringLiteral("Sure?"), QStringLiteral("D"), parent), 0);
    QVERIFY(!SettingsDatabase::instance()->exists(kAsk, QStringLiteral("D")));
    QVERIFY(AreYouSureDialog::openDialogs().isEmpty());
}

void PromptDialogsTest::askLinksGoThroughOpener_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    QTest::newRow("web link") << "https://example.test/page" << true;
    // These two schemes are refused outright, while the ftp link is put to the prompt, which
    // init() sets to decline. All three end with nothing opened.
    QTest::newRow("javascript refused") << "javascript:alert(1)" << false;
    QTest::newRow("file refused") << "file:///etc/passwd" << false;
    QTest::newRow("other scheme asks, declined") << "ftp://example.test/x" << false;
}

void PromptDialogsTest::askLinksGoThroughOpener() {
    QFETCH(QString, link);
    QFETCH(bool, opened);
    AreYouSureDialog dialog(QStringLiteral("T"), QStringLiteral("<a href=\"%1\">x</a>").arg(link), false, nullptr);
    // This is the name Qt gives the text label inside a QMessageBox, so the lookup depends on the
    // dialog staying a message box.
    auto* label = child<QLabel>(&dialog, "qt_msgbox_label");
    // A label that opens links itself would hand them to the desktop and not emit linkActivated(),
    // and the link opener would never see them.
    QVERIFY(!label->openExternalLinks());
    emit label->linkActivated(link);
    QCOMPARE(m_opened.size(), opened ? 1 : 0);
    if (opened) QCOMPARE(m_opened.first(), QUrl(link));
}

// One warning per connection id: a second one for id 1 reuses the open dialog and replaces its
// text, while id 2 gets its own. Ticking the box in any of them turns the warning off for all
// connections, which is why id 3 no longer opens a dialog.
void PromptDialogsTest::pttWarningPerConnection() {
    PTTWarningDialog::showWarning(1, QStringLiteral("first"), nullptr);
    PTTWarningDialog* dialog = PTTWarningDialog::openDialog(1);
    QVERIFY(dialog != nullptr);
    PTTWarningDialog::showWarning(1, QStringLiteral("second"), nullptr);
    QCOMPARE(PTTWarningDialog::openDialog(1), dialog);
    QCOMPARE(dialog->text(), QStringLiteral("second"));
    PTTWarningDialog::showWarning(2, QStringLiteral("other server"), nullptr);
    QVERIFY(PTTWarningDialog::openDialog(2) != dialog);
    delete PTTWarningDialog::openDialog(2);

    dialog->checkBox()->setChecked(true);
    QPointer<PTTWarningDialog> guard = dialog;
    dialog->accept();
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 5000);
    // The default passed is true, so a value that was never stored would fail the check; only a
    // stored false passes.
    QCOMPARE(SettingsDatabase::instance()->getValue(kAsk, QStringLiteral("ForcePTT"), true).toBool(), false);
    PTTWarningDialog::showWarning(3, QStringLiteral("any server"), nullptr);
    QCOMPARE(PTTWarningDialog::openDialog(3), nullptr);
}

void PromptDialogsTest::improvedLineEditKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("afterKey");
    QTest::addColumn<QString>("afterEscape");
    // The first key after focus empties the field even if it types nothing itself. A letter then
    // becomes the whole new value, "x" and not "oldx", and Escape brings back "old" in each case.
    QTest::newRow("Shift empties, Escape restores") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << "" << "old";
    QTest::newRow("cursor key empties too") << int(Qt::Key_Left) << int(Qt::NoModifier) << "" << "old";
    QTest::newRow("a letter starts the new value") << int(Qt::Key_X) << int(Qt::NoModifier) << "x" << "old";
}

void PromptDialogsTest::improvedLineEditKeys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, afterKey);
    QFETCH(QString, afterEscape);
    ImprovedLineEdit edit;
    edit.setText(QStringLiteral("old"));
    // Stands for the user entering a field that already holds its value; the next key is the first
    // one after focus.
    focusIn(&edit);
    QSignalSpy escapes(&edit, &ImprovedLineEdit::escapePressed);
    QTest::keyClick(&edit, Qt::Key(key), Qt::KeyboardModifiers(modifiers), 0);
    QCOMPARE(edit.text(), afterKey);
    QTest::keyClick(&edit, Qt::Key_Escape);
    QCOMPARE(edit.text(), afterEscape);
    QCOMPARE(escapes.size(), 1);
}

void PromptDialogsTest::improvedLineEditReturnKeepsDialogOpen() {
    QDialog dialog;
    auto* edit = new ImprovedLineEdit(&dialog);
    auto* button = new QPushButton(QStringLiteral("OK"), &dialog);
    // A Return that reached the dialog would click the default button. Nothing connects the button
    // to accept(), so its click count is what shows whether the key got through.
    button->setDefault(true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(edit);
    layout->addWidget(button);
    QSignalSpy pressed(button, &QPushButton::clicked);
    dialog.show();
    edit->setText(QStringLiteral("value"));
    edit->setFocus();
    // setFocus() delivers its event only when the window is active, which a test run cannot rely
    // on, so the event is also sent directly.
    focusIn(edit);
    // Return at once: the field empties and loses the focus, and the
    // dialog's default button stays unpressed.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), QString());
    QVERIFY(!edit->hasFocus());
    QCOMPARE(pressed.size(), 0);
    QCOMPARE(dialog.result(), 0);
    // The keypad's Enter is left to the base handling, which passes it on.
    edit->setFocus();
    focusIn(edit);
    // QDialog accepts Enter for its default button only with the keypad modifier or with none, so
    // the key is sent the way a real keypad would send it.
    QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(pressed.size(), 1);
}

void PromptDialogsTest::improvedLineEditPasteReplacesAll() {
    ImprovedLineEdit edit;
    edit.setText(QStringLiteral("keep nothing"));
    // Only "keep" is selected, so an ordinary line edit would end up with "pasted nothing". The
    // expected text shows that the selection is ignored and the whole value replaced.
    edit.setSelection(0, 4);
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    edit.paste();
    QCOMPARE(edit.text(), QStringLiteral("pasted"));
}

void PromptDialogsTest::improvedLineEditConfirm_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("again");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("asked");
    // Results are 0 for a match, 1 for a cancelled or empty second entry and 2 for a different
    // one. An empty field needs no confirmation and gives 0 without asking. The comparison
    // respects case, so "pw" against "pW" gives 2.
    QTest::newRow("empty field, nothing asked") << "" << "x" << true << 0 << 0;
    QTest::newRow("matching") << "pw" << "pw" << true << 0 << 1;
    QTest::newRow("different") << "pw" << "pW" << true << 2 << 1;
    QTest::newRow("cancelled") << "pw" << "" << false << 1 << 1;
    QTest::newRow("empty entry") << "pw" << "" << true << 1 << 1;
}

void PromptDialogsTest::improvedLineEditConfirm() {
    QFETCH(QString, field);
    QFETCH(QString, again);
    QFETCH(bool, ok);
    QFETCH(int, result);
    QFETCH(int, asked);
    ImprovedLineEdit edit;
    edit.setText(field);
    m_prompts.textAnswers << TablePrompts::TextAnswer{again, ok};
    QCOMPARE(edit.confirmText(QStringLiteral("Title"), QStringLiteral("Again:"), QLineEdit::Password), result);
    QCOMPARE(m_prompts.textAsked.size(), asked);
    if (asked) {
        // The third entry is the text the prompt starts with. It has to be empty, since offering
        // the field's value there would confirm it without the user typing it again.
        QCOMPARE(m_prompts.textAsked.first(), (QStringList{QStringLiteral("Title"), QStringLiteral("Again:"), QString()}));
        QCOMPARE(m_prompts.echoModes.first(), QLineEdit::Password);
    }
}

void PromptDialogsTest::imageDragAccepted_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("links");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("logged");
    QTest::newRow("no file data") << "text/plain" << "x" << false << "";
    // A drag is taken only if it holds exactly one link that parses, has an image suffix in either
    // case and belongs to a server with an open tab. Two files or a missing suffix are turned down
    // quietly; a foreign server or a broken link also leaves a line in the log.
    QTest::newRow("two files") << "vmx/files" << "h|1|uid-a|5|/b|a.png\nh|1|uid-a|5|/b|b.png" << false << "";
    QTest::newRow("folder without an image suffix") << "vmx/files" << "h|1|uid-a|5|/b|banners" << false << "";
    QTest::newRow("image suffix in capitals") << "vmx/files" << "h|1|uid-a|5|/b|Banner.PNG" << true << "";
    QTest::newRow("image of another server") << "vmx/files" << "h|1|uid-b|5|/b|a.png" << false
                                             << "Cannot link images from another server";
    QTest::newRow("link that does not parse") << "vmx/files" << "broken" << false << "Failed to extract mime file data";
}

void PromptDialogsTest::imageDragAccepted() {
    QFETCH(QString, format);
    QFETCH(QString, links);
    QFETCH(bool, accepted);
    QFETCH(QString, logged);
    TestFileLinks source;
    FileLinkSource::setCurrent(&source);
    QStringList lines;
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { lines << text; });
    DropProbe edit;
    QMimeData data;
    data.setData(format, links.toUtf8());
    QDragEnterEvent event(QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The event starts out accepted, so a row that expects refusal passes only if the handler
    // actively ignores it.
    event.accept();
    edit.dragEnterEvent(&event);
    // Observer and link source point at locals of this function. They are removed before the first
    // comparison because a failed one returns at once and would leave them installed.
    uilog::setObserverForTesting({});
    FileLinkSource::setCurrent(nullptr);
    QCOMPARE(event.isAccepted(), accepted);
    // The drag offers both copy and move. The field has to choose copy, as a move would tell the
    // source that it may remove the file.
    if (accepted) QCOMPARE(event.dropAction(), Qt::CopyAction);
    QCOMPARE(lines.contains(logged), !logged.isEmpty());
}

void PromptDialogsTest::imageOfTheFieldsServerOnly_data() {
    QTest::addColumn<quint64>("fieldHandler");
    QTest::addColumn<QString>("links");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("image of the field's own server") << quint64(1) << "h|1|uid-a|5|/b|a.png" << true;
    // Traced: the field belongs to handler 1, while "uid-c" resolves to handler 2, so the image is
    // refused although that server has an open tab.
    QTest::newRow("image of another open tab's server") << quint64(1) << "h|1|uid-c|5|/b|a.png" << false;
    QTest::newRow("the other tab's field, its own server") << quint64(2) << "h|1|uid-c|5|/b|a.png" << true;
    // Handler 0 matches no tab, so the field has no server of its own to compare with and having
    // any open tab for the link's server is enough.
    QTest::newRow("a field of no connection, any open tab") << quint64(0) << "h|1|uid-c|5|/b|a.png" << true;
}

// The editor of one server must not take an image dragged out of another
// server's file browser: the link's channel id names a channel there.
void PromptDialogsTest::imageOfTheFieldsServerOnly() {
    QFETCH(quint64, fieldHandler);
    QFETCH(QString, links);
    QFETCH(bool, accepted);
    TestFileLinks source;
    FileLinkSource::setCurrent(&source);
    QStringList lines;
    uilog::setObserverForTesting([&](int, const QString& text, const QString&) { lines << text; });
    DropProbe edit;
    edit.setServerConnectionHandlerID(fieldHandler);
    QMimeData data;
    data.setData(QStringLiteral("vmx/files"), links.toUtf8());
    QDragEnterEvent event(QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.accept();
    edit.dragEnterEvent(&event);
    uilog::setObserverForTesting({});
    FileLinkSource::setCurrent(nullptr);
    QCOMPARE(event.isAccepted(), accepted);
    // In these rows the log line appears exactly when the drag is refused, so the refusal is known
    // to come from the server check and not from the suffix or the parsing.
    QCOMPARE(lines.contains(QStringLiteral("Cannot link images from another server")), !accepted);
}

void PromptDialogsTest::imageDropGivesLink() {
    TestFileLinks source;
    FileLinkSource::setCurrent(&source);
    DropProbe edit;
    edit.setText(QStringLiteral("unchanged"));
    QSignalSpy dropped(&edit, &ImprovedLineEditDrop::imageDropped);
    QMimeData data;
    data.setData(QStringLiteral("vmx/files"), "h|1|uid-a|5|/banners|logo.png");
    QDropEvent event(QPointF(1, 1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    edit.dropEvent(&event);
    FileLinkSource::setCurrent(nullptr);
    QCOMPARE(dropped.size(), 1);
    // Built from three of the six link parts: the file name, the channel id and the path. Host,
    // port and server id are not in it, so the link has meaning only on the server the field
    // belongs to.
    QCOMPARE(dropped.first().first().toString(), QStringLiteral("vmximage://logo.png?channel=5&path=/banners"));
    // The drop only emits the link; inserting it is left to whoever receives the signal.
    QCOMPARE(edit.text(), QStringLiteral("unchanged"));
}

void PromptDialogsTest::awayPresetsOffered() {
    // The last value decides whether a preset is offered: those with 0 are listed, the one with 1
    // is left out. Combo rows are therefore not list positions plus one; row 2 is "Meeting", where
    // such a count would give "Banned".
    m_presets.presets = {{QStringLiteral("Lunch"), QStringLiteral("at lunch"), 0},
                         {QStringLiteral("Banned"), QStringLiteral("go away"), 1},
                         {QStringLiteral("Meeting"), QStringLiteral("in a meeting"), 0}};
    AwayDialog dialog(nullptr);
    auto* combo = child<QComboBox>(&dialog, "presetComboBox");
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("<None>"));
    QCOMPARE(combo->itemText(1), QStringLiteral("Lunch"));
    QCOMPARE(combo->itemText(2), QStringLiteral("Meeting"));
    auto* message = child<QLineEdit>(&dialog, "messageLineEdit");
    message->setText(QStringLiteral("typed"));
    combo->setCurrentIndex(2);
    // As activated() is not emitted by setCurrentIndex(), the test sends it. The chosen preset
    // replaces the typed text, and "<None>" at row 0 empties the message.
    emit combo->activated(2);
    QCOMPARE(dialog.awayMessage(), QStringLiteral("in a meeting"));
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    QCOMPARE(dialog.awayMessage(), QString());

    // The new dialog is built after the store is emptied and must come up with "<None>" alone.
    m_presets.presets.clear();
    AwayDialog empty(nullptr);
    QCOMPARE(child<QComboBox>(&empty, "presetComboBox")->count(), 1);
}

void PromptDialogsTest::awaySavePreset_data() {
    QTest::addColumn<int>("comboIndex");
    QTest::addColumn<QString>("initialShown");
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<bool>("nameOk");
    QTest::addColumn<int>("overwriteAnswer");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("names");
    const QStringList before = {QStringLiteral("Lunch"), QStringLiteral("New Preset")};
    QTest::newRow("cancelled prompt") << 0 << "" << "" << false << int(QMessageBox::NoButton) << false << before;
    QTest::newRow("new name") << 0 << "" << "Gone" << true << int(QMessageBox::NoButton) << true
                              << (before + QStringList{QStringLiteral("Gone")});
    // An empty name falls back to "New Preset". That one already exists, so a number is appended
    // and "New Preset1" is stored without an overwrite question.
    QTest::newRow("empty name numbered") << 0 << "" << "" << true << int(QMessageBox::NoButton) << true
                                         << (before + QStringList{QStringLiteral("New Preset1")});
    // With a preset selected its name is offered as the start text. Keeping it leads to the
    // overwrite question, and declining that leaves the dialog open and the store unwritten.
    QTest::newRow("overwrite declined") << 1 << "Lunch" << "Lunch" << true << int(QMessageBox::Cancel) << false
                                        << before;
    QTest::newRow("overwrite accepted") << 1 << "Lunch" << "Lunch" << true << int(QMessageBox::Ok) << true << before;
}

void PromptDialogsTest::awaySavePreset() {
    QFETCH(int, comboIndex);
    QFETCH(QString, initialShown);
    QFETCH(QString, typedName);
    QFETCH(bool, nameOk);
    QFETCH(int, overwriteAnswer);
    QFETCH(bool, accepted);
    QFETCH(QStringList, names);
    m_presets.presets = {{QStringLiteral("Lunch"), QStringLiteral("at lunch"), 0},
                         {QStringLiteral("New Preset"), QStringLiteral("x"), 0}};
    AwayDialog dialog(nullptr);
    dialog.show();
    // Selecting without activated() leaves the message field alone; the message set next is what
    // gets saved under the preset's name.
    child<QComboBox>(&dialog, "presetComboBox")->setCurrentIndex(comboIndex);
    child<QLineEdit>(&dialog, "messageLineEdit")->setText(QStringLiteral("back soon"));
    // Both answers have to be queued before the click, since the name prompt and the overwrite
    // question run inside it.
    m_prompts.textAnswers << TablePrompts::TextAnswer{typedName, nameOk};
    m_prompts.questionAnswers << QMessageBox::StandardButton(overwriteAnswer);
    child<QPushButton>(&dialog, "saveButton")->click();
    QCOMPARE(m_prompts.textAsked.first().at(2), initialShown);
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.isVisible(), !accepted);
    // One write per accepted save and none otherwise: a cancelled attempt must not write the
    // unchanged list back.
    QCOMPARE(m_presets.saves, accepted ? 1 : 0);
    QStringList stored;
    for (const auto& p : m_presets.presets) stored << p.name;
    QCOMPARE(stored, names);
    // An overwrite changes the message in place. The names and their order stay as before, and
    // only the text of "Lunch" goes from "at lunch" to "back soon".
    if (accepted && comboIndex == 1) QCOMPARE(m_presets.presets.first().message, QStringLiteral("back soon"));
    if (!accepted && comboIndex == 1) QCOMPARE(m_presets.presets.first().message, QStringLiteral("at lunch"));
}

void PromptDialogsTest::awayMessageLimitKeepsWholeCharacters() {
    AwayDialog dialog(nullptr);
    auto* message = child<QLineEdit>(&dialog, "messageLineEdit");
    // The limit is 80 UTF-16 units. After 79 letters the emoji would take units 80 and 81, and a
    // plain cut would leave half a surrogate pair, so it is dropped whole, along with the tail,
    // and 79 units remain.
    message->insert(QString(79, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("tail"));
    QCOMPARE(dialog.awayMessage(), QString(79, QLatin1Char('a')));
    message->setText(QString(100, QLatin1Char('b')));
    QCOMPARE(dialog.awayMessage().size(), 80);
}

void PromptDialogsTest::masterPasswordRules_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("typedCurrent");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("again");
    QTest::addColumn<bool>("fieldsEnabled");
    QTest::addColumn<bool>("okEnabled");
    QTest::newRow("none in force, nothing typed") << "" << "" << "" << "" << true << false;
    QTest::newRow("five characters") << "" << "" << "abcde" << "abcde" << true << false;
    // Six characters are the minimum, counted in code points and not in UTF-16 units: six emoji
    // take twelve units and pass, three emoji take six units and fail.
    QTest::newRow("six characters") << "" << "" << "abcdef" << "abcdef" << true << true;
    QTest::newRow("six code points of two units each")
        << "" << "" << QString::fromUcs4(U"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605")
        << QString::fromUcs4(U"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605") << true << true;
    QTest::newRow("three code points in six units")
        << "" << "" << QString::fromUcs4(U"\U0001F600\U0001F601\U0001F602")
        << QString::fromUcs4(U"\U0001F600\U0001F601\U0001F602") << true << false;
    QTest::newRow("different texts") << "" << "" << "abcdef" << "abcdeg" << true << false;
    // While a master password is in force, the new fields stay disabled until the current one is
    // typed exactly, case included. OK stays disabled with them even if both new texts would
    // match.
    QTest::newRow("current missing") << "master" << "" << "abcdef" << "abcdef" << false << false;
    QTest::newRow("current wrong case") << "master" << "Master" << "abcdef" << "abcdef" << false << false;
    QTest::newRow("current one short") << "master" << "maste" << "abcdef" << "abcdef" << false << false;
    QTest::newRow("current right") << "master" << "master" << "abcdef" << "abcdef" << true << true;
}

void PromptDialogsTest::masterPasswordRules() {
    QFETCH(QString, current);
    QFETCH(QString, typedCurrent);
    QFETCH(QString, fresh);
    QFETCH(QString, again);
    QFETCH(bool, fieldsEnabled);
    QFETCH(bool, okEnabled);
    ChangeMasterPasswordDialog dialog(current, nullptr);
    // Shown first because isVisible() below is false for every child of a hidden window. With no
    // password in force, the current field and its label must stay hidden even then.
    dialog.show();
    auto* currentEdit = child<QLineEdit>(&dialog, "currentPasswordLineEdit");
    QCOMPARE(currentEdit->isVisible(), !current.isEmpty());
    QCOMPARE(child<QLabel>(&dialog, "label")->isVisible(), !current.isEmpty());
    currentEdit->setText(typedCurrent);
    // setText() also works on a disabled field, so the rows with a wrong current password still
    // hold a valid new pair and OK is held back by the current password alone.
    child<QLineEdit>(&dialog, "newPasswordLineEdit")->setText(fresh);
    child<QLineEdit>(&dialog, "checkPasswordLineEdit")->setText(again);
    QCOMPARE(child<QLineEdit>(&dialog, "newPasswordLineEdit")->isEnabled(), fieldsEnabled);
    QCOMPARE(child<QLineEdit>(&dialog, "checkPasswordLineEdit")->isEnabled(), fieldsEnabled);
    QCOMPARE(okButton(&dialog)->isEnabled(), okEnabled);
}

void PromptDialogsTest::masterPasswordResult() {
    QString out = QStringLiteral("previous");
    // The fields are filled from inside the dialog run, as getNewPassword() creates the dialog
    // itself and returns only after it has ended. No current password is given, so the new fields
    // are enabled from the start.
    m_prompts.execAnswers << [](QDialog* d) {
        child<QLineEdit>(d, "newPasswordLineEdit")->setText(QStringLiteral("newpass"));
        child<QLineEdit>(d, "checkPasswordLineEdit")->setText(QStringLiteral("newpass"));
        return int(QDialog::Rejected);
    };
    QVERIFY(!ChangeMasterPasswordDialog::getNewPassword(QString(), out, nullptr));
    // A rejected dialog must leave the caller's string alone even though both fields held a valid
    // new password.
    QCOMPARE(out, QStringLiteral("previous"));
    m_prompts.execAnswers << [](QDialog* d) {
        child<QLineEdit>(d, "newPasswordLineEdit")->setText(QStringLiteral("newpass"));
        child<QLineEdit>(d, "checkPasswordLineEdit")->setText(QStringLiteral("newpass"));
        return int(QDialog::Accepted);
    };
    QVERIFY(ChangeMasterPasswordDialog::getNewPassword(QString(), out, nullptr));
    QCOMPARE(out, QStringLiteral("newpass"));
}

// The macro only supplies main(). The tests defined after it are declared as slots in the class
// and run like the others.
QTEST_MAIN(PromptDialogsTest)
void PromptDialogsTest::textPromptHasTheSystemMenuHintAlone() {
    // The dialog the prompt really shows, looked at while it runs.
    Qt::WindowFlags flags;
    bool seen = false;
    // The prompt blocks in its own event loop, so the look at it is scheduled beforehand. The
    // timer fires once that loop runs, and reject() then ends it so that getText() can return.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen = true;
        flags = dialog->windowFlags();
        dialog->reject();
    });
    bool ok = true;
    // The qualified name bypasses the table's override and runs the base class version, which
    // opens a real QInputDialog.
    m_prompts.DialogPrompts::getText(nullptr, QStringLiteral("Save Preset"), QStringLiteral("Preset name:"),
                                     QLineEdit::Normal, QString(), &ok);
    QVERIFY(seen);
    QVERIFY(!ok);
    // Qt adds the title bar to the system menu; no close, minimise,
    // maximise or help hint of its own.
    const Qt::WindowFlags hints = Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                                  Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint;
    QCOMPARE(flags & hints, Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
}

// Records the context of every text asked for; translates nothing.
class ContextRecorder : public QTranslator {
public:
    mutable QHash<QString, QString> contextOf;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        // Keyed by source text, so if two contexts ask for the same text the later request
        // replaces the earlier one.
        contextOf.insert(QString::fromUtf8(source), QString::fromUtf8(context));
        // A null string tells Qt that there is no translation here, so the dialog falls back to
        // its source texts.
        return {};
    }
};

// A translation file names the form's texts by the form's context
// "awayDialog", the dialog's own by "AwayDialog".
void PromptDialogsTest::awayFormTranslatedInItsOwnContext()
{
    ContextRecorder recorder;
    // Installed before the dialog is built, because its texts are requested during construction.
    // The block ends the dialog's life while the recorder is still in place.
    QCoreApplication::installTranslator(&recorder);
    {
        AwayDialog dialog(nullptr);
    }
    QCoreApplication::removeTranslator(&recorder);
    QCOMPARE(recorder.contextOf.value(QStringLiteral("Set Away Message")), QStringLiteral("awayDialog"));
    QCOMPARE(recorder.contextOf.value(QStringLiteral("Preset:")), QStringLiteral("awayDialog"));
    // The button's text is requested by the dialog's own code and not by the form, so its context
    // differs from the two above in the first letter's case.
    QCOMPARE(recorder.contextOf.value(QStringLiteral("Save")), QStringLiteral("AwayDialog"));
}

#include "tst_promptdialogs.moc"
