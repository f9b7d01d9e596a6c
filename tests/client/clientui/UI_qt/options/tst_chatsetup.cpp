// The Chat page on a real settings file: every control's round trip
// (restore, edit, change check, apply, restore again from the chat tab
// widget's record and from the stored table), the stored MaxLines the chat
// widget limited, the font's two text forms, fontChanged once per real
// change, the font dialog cancelled, the big font's label, the reload boxes
// and their spin boxes, and hostile stored values.

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "chat/chatsettings.h"
#include "chat/chattabwidget.h"
#include "foundation/configlocation.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/settings/settingstestsupport.h"
#include "options/chatsetupdialog.h"
#include "pagequestions.h"

namespace {
const QString kChat = QStringLiteral("Chat");
}

// Values pass through two places: the record inside the chat tab widget, which a page reads when
// built and fills on apply(), and the stored table, which the widget reads when it is constructed.
// Cases therefore check the record by opening a second page, and the table by building a fresh
// widget first.
class TstChatSetup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void roundTrip_data();
    void roundTrip();
    void storedMaxLinesIsShownAsTheChatLimitedIt_data();
    void storedMaxLinesIsShownAsTheChatLimitedIt();
    void storedFontForms_data();
    void storedFontForms();
    void fontWrittenInTenFieldFormAndChangedOnce();
    void fontTextReadsBack_data();
    void fontTextReadsBack();
    void cancelledFontDialogKeepsEverything();
    void bigFontLabelIsDrawnSmaller();
    void reloadBoxesEnableTheirLineCounts();
    void pageWithoutChatWidgetStillWorks();

private:
    ChatSettings* record() const { return m_chat->settings(); }
    void freshChat() {
        // The old widget is destroyed first; assigning straight away would construct the new one
        // while the old one still exists. What is in the table at this moment is what the new
        // record starts from.
        m_chat.reset();
        m_chat = std::make_unique<ChatTabWidget>(nullptr, nullptr);
    }
    QString stored(const QString& key) const {
        // Reads the database file by its path instead of through SettingsDatabase, so a case sees
        // what really reached the file.
        RawDatabase raw(ConfigLocation::configPath() + QStringLiteral("settings.db"));
        return raw.text(kChat, key);
    }

    QTemporaryDir m_config;
    std::unique_ptr<ChatTabWidget> m_chat;
    std::unique_ptr<PageQuestions> m_questions;
};

void TstChatSetup::initTestCase() {
    QVERIFY(m_config.isValid());
    useConfigFolder(m_config.path());
    QVERIFY(SettingsDatabase::instance() != nullptr);
}

void TstChatSetup::init() {
    // The table is cleared before the widget is built, so that its record starts from the defaults
    // the cases expect.
    SettingsDatabase::instance()->remove(kChat, QString());
    m_questions = std::make_unique<PageQuestions>();
    freshChat();
}

// control, key, shown with nothing stored, edited value, stored form.
void TstChatSetup::roundTrip_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("byDefault");
    QTest::addColumn<QVariant>("edited");
    QTest::addColumn<QString>("storedForm");
    // 10 and 1000 are the two ends to which storedMaxLinesIsShownAsTheChatLimitedIt() sees stored
    // values limited, so this row and the next show that both borders are accepted as they are.
    QTest::newRow("max lines") << "maxLinesSpinBox" << "MaxLines" << QVariant(500) << QVariant(10) << "10";
    QTest::newRow("max lines top") << "maxLinesSpinBox" << "MaxLines" << QVariant(500) << QVariant(1000) << "1000";
    QTest::newRow("log channel") << "logChannelChatsCheckBox" << "LogChannelChats" << QVariant(true)
                                 << QVariant(false) << "false";
    QTest::newRow("log private") << "logClientChatsCheckBox" << "LogClientChats" << QVariant(false)
                                 << QVariant(true) << "true";
    QTest::newRow("log server") << "logServerChatsCheckBox" << "LogServerChats" << QVariant(true) << QVariant(false)
                                << "false";
    QTest::newRow("reload channel") << "reloadChannelChatsCheckBox" << "ReloadChannelChats" << QVariant(true)
                                    << QVariant(false) << "false";
    QTest::newRow("reload channel lines") << "reloadChannelChatsSpinBox" << "ReloadChannelChatsLines"
                                          << QVariant(100) << QVariant(1) << "1";
    QTest::newRow("reload private") << "reloadClientChatsCheckBox" << "ReloadClientChats" << QVariant(false)
                                    << QVariant(true) << "true";
    // The spin box is disabled here because reloading private chats is off by default; setting it
    // from code still works, and its value has to be kept all the same.
    QTest::newRow("reload private lines") << "reloadClientChatsSpinBox" << "ReloadClientChatsLines"
                                          << QVariant(100) << QVariant(1000) << "1000";
}

namespace {
// The variant holds an int or a bool to match the data columns. Another kind of control gives an
// invalid variant, which differs from the expected value and fails the comparison.
QVariant valueOf(QWidget* control) {
    if (auto* spin = qobject_cast<QSpinBox*>(control)) return spin->value();
    if (auto* box = qobject_cast<QCheckBox*>(control)) return box->isChecked();
    return {};
}
void setValueOf(QWidget* control, const QVariant& value) {
    if (auto* spin = qobject_cast<QSpinBox*>(control)) spin->setValue(value.toInt());
    if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(value.toBool());
}
}  // namespace

void TstChatSetup::roundTrip() {
    QFETCH(QString, control);
    QFETCH(QString, key);
    QFETCH(QVariant, byDefault);
    QFETCH(QVariant, edited);
    QFETCH(QString, storedForm);

    auto page = std::make_unique<ChatSetupDialog>(nullptr, m_chat.get());
    QWidget* widget = page->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QCOMPARE(valueOf(widget), byDefault);
    QVERIFY(!page->hasChanged());

    QSignalSpy changed(page.get(), &AbstractOptionsPage::changed);
    setValueOf(widget, edited);
    QVERIFY(page->hasChanged());
    // Going back to the old value has to clear the change again: the page compares its controls
    // with the values in effect and does not just remember that something was touched.
    setValueOf(widget, byDefault);
    QVERIFY(!page->hasChanged());
    setValueOf(widget, edited);
    QVERIFY(page->hasChanged());
    // At least one signal for each of the three edits; the spy was made after the page, so signals
    // during its construction are not in the count.
    QVERIFY(changed.count() >= 3);

    page->apply();
    QVERIFY(!page->hasChanged());
    QCOMPARE(stored(key), storedForm);
    // Every key is written on apply, not only the edited one.
    QCOMPARE(stored(QStringLiteral("MaxLines")).isEmpty(), false);
    QVERIFY(!stored(QStringLiteral("Font")).isEmpty());

    // Live: the running chat widget's record holds it, a new page shows it.
    auto again = std::make_unique<ChatSetupDialog>(nullptr, m_chat.get());
    QCOMPARE(valueOf(again->findChild<QWidget*>(control)), edited);
    QVERIFY(!again->hasChanged());
    // Stored: a chat widget built from the table shows it too.
    again.reset();
    // Both pages were built on the old widget, so they go before freshChat() destroys it.
    page.reset();
    freshChat();
    auto restored = std::make_unique<ChatSetupDialog>(nullptr, m_chat.get());
    QCOMPARE(valueOf(restored->findChild<QWidget*>(control)), edited);
    QVERIFY(!restored->hasChanged());
}

void TstChatSetup::storedMaxLinesIsShownAsTheChatLimitedIt_data() {
    QTest::addColumn<QString>("storedValue");
    QTest::addColumn<int>("shown");
    QTest::newRow("5 -> 10") << "5" << 10;
    QTest::newRow("5000 -> 1000") << "5000" << 1000;
    QTest::newRow("0 -> 10") << "0" << 10;
    // Plain digits are limited even beyond 32 bits, where a cut-off number could land inside the
    // range. Text that is not a plain number, a minus sign included, is not limited but replaced
    // by the default of 500, so -7 does not become 10.
    QTest::newRow("10^12 -> 1000") << "1000000000000" << 1000;
    QTest::newRow("1e12 is no number") << "1e12" << 500;
    QTest::newRow("negative") << "-7" << 500;
    QTest::newRow("text") << "abc" << 500;
}

void TstChatSetup::storedMaxLinesIsShownAsTheChatLimitedIt() {
    QFETCH(QString, storedValue);
    QFETCH(int, shown);
    SettingsDatabase::instance()->setValue(kChat, QStringLiteral("MaxLines"), storedValue);
    freshChat();
    ChatSetupDialog page(nullptr, m_chat.get());
    QCOMPARE(page.maxLinesSpinBox->value(), shown);
    // The page agrees with what the chat runs with: nothing to apply.
    QVERIFY(!page.hasChanged());
    // Applying an unchanged page still writes, so the stored text is put right: 5 becomes 10 and
    // abc becomes 500.
    page.apply();
    QCOMPARE(stored(QStringLiteral("MaxLines")), QString::number(shown));
}

void TstChatSetup::storedFontForms_data() {
    QTest::addColumn<QString>("storedValue");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<bool>("bold");
    // The ten fields the older toolkit wrote (weight 75 is its bold).
    QTest::newRow("qt4 form") << "Serif,13,-1,5,75,0,0,0,0,0" << "Serif" << 13 << true;
    QTest::newRow("qt6 form") << QFont(QStringLiteral("Monospace"), 9).toString() << "Monospace" << 9 << false;
    // A default-constructed QFont takes the application's font, so the expected fallback is read
    // at run time instead of being written out.
    const QFont byDefault;
    QTest::newRow("garbage") << "x,y,z" << byDefault.family() << byDefault.pointSize() << false;
    QTest::newRow("empty") << "" << byDefault.family() << byDefault.pointSize() << false;
    // Splits into 5001 empty fields, which must be turned down like other text that is no font.
    QTest::newRow("many commas") << QString(5000, QLatin1Char(',')) << byDefault.family() << byDefault.pointSize()
                                 << false;
    // Two fields name a family and a size; the label shows the family as text.
    QTest::newRow("markup") << "<b>x</b>,<img src=/dev/zero>" << "<b>x</b>" << byDefault.pointSize() << false;
}

void TstChatSetup::storedFontForms() {
    QFETCH(QString, storedValue);
    QFETCH(QString, family);
    QFETCH(int, pointSize);
    QFETCH(bool, bold);
    SettingsDatabase::instance()->setValue(kChat, QStringLiteral("Font"), storedValue);
    freshChat();
    ChatSetupDialog page(nullptr, m_chat.get());
    QCOMPARE(page.editedFont().family(), family);
    QCOMPARE(page.editedFont().pointSize(), pointSize);
    QCOMPARE(page.editedFont().bold(), bold);
    // Without plain text the label would guess the format and could render a family name that
    // looks like markup instead of showing it.
    QCOMPARE(page.chatFontLabel->textFormat(), Qt::PlainText);
    QCOMPARE(page.chatFontLabel->text(), family + QStringLiteral(", ") + QString::number(pointSize));
    QVERIFY(!page.hasChanged());
}

// Every weight, the style and the flags survive the ten-field text.
void TstChatSetup::fontTextReadsBack_data() {
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<QString>("fifth");  // the weight field written
    // Qt 6 weights run from 1 to 1000, the older scale from 0 to 99, so Bold is 700 in the font
    // and 75 in the text.
    QTest::newRow("bold") << int(QFont::Bold) << false << false << "75";
    QTest::newRow("light italic") << int(QFont::Light) << true << false << "25";
    QTest::newRow("black underlined") << int(QFont::Black) << false << true << "87";
    QTest::newRow("demibold") << int(QFont::DemiBold) << false << false << "63";
}

void TstChatSetup::fontTextReadsBack() {
    QFETCH(int, weight);
    QFETCH(bool, italic);
    QFETCH(bool, underline);
    QFETCH(QString, fifth);
    QFont font(QStringLiteral("Sans"), 11);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(italic);
    font.setUnderline(underline);
    const QString text = ChatSettings::fontText(font);
    QCOMPARE(text.split(QLatin1Char(',')).size(), 10);
    QCOMPARE(text.split(QLatin1Char(',')).at(4), fifth);
    QFont back;
    // fromString() has to recognise the ten-field form and turn the old weight back, 75 into 700;
    // taken as a new weight it would give a very thin font.
    QVERIFY(back.fromString(text));
    QCOMPARE(int(back.weight()), weight);
    QCOMPARE(back.italic(), italic);
    QCOMPARE(back.underline(), underline);
    QCOMPARE(back.pointSize(), 11);
}

void TstChatSetup::fontWrittenInTenFieldFormAndChangedOnce() {
    ChatSetupDialog page(nullptr, m_chat.get());
    QSignalSpy fontChanged(m_chat.get(), &ChatTabWidget::fontChanged);
    QFont chosen(QStringLiteral("Serif"), 17);
    chosen.setItalic(true);
    // Queued before the click, because the font question is answered from this list as soon as the
    // button asks it. The flag says whether the dialog was accepted.
    m_questions->fontAnswers << PageQuestions::FontAnswer{chosen, true};
    page.chatFontButton->click();
    QCOMPARE(m_questions->asked, QStringList{QStringLiteral("font")});
    // The dialog opens at the font being edited.
    QCOMPARE(m_questions->fontsOffered.value(0), QFont());
    QVERIFY(page.hasChanged());
    // Choosing a font changes the page alone; the chat is told when it is applied.
    QCOMPARE(fontChanged.count(), 0);

    page.apply();
    QCOMPARE(fontChanged.count(), 1);
    QVERIFY(record()->m_font == chosen);
    const QString written = stored(QStringLiteral("Font"));
    // The ten fields every copy of the program reads; 50 is the older
    // scale's normal weight, style 1 italic.
    QCOMPARE(written, QStringLiteral("Serif,17,-1,5,50,1,0,0,0,0"));
    // Nothing differs from the record any more, so a second apply() must not signal again.
    page.apply();
    QCOMPARE(fontChanged.count(), 1);

    // Read back as the chat widget reads it.
    freshChat();
    QVERIFY(record()->m_font == chosen);

    // The reset button brings the default font back.
    ChatSetupDialog second(nullptr, m_chat.get());
    // A new spy is needed because the first one watched the widget that freshChat() destroyed.
    QSignalSpy secondFontChanged(m_chat.get(), &ChatTabWidget::fontChanged);
    second.chatFontResetButton->click();
    QVERIFY(second.editedFont() == QFont());
    QVERIFY(second.hasChanged());
    second.apply();
    QCOMPARE(secondFontChanged.count(), 1);
    QVERIFY(record()->m_font == QFont());
}

void TstChatSetup::cancelledFontDialogKeepsEverything() {
    ChatSetupDialog page(nullptr, m_chat.get());
    // Unchanged, then cancelled: still unchanged.
    m_questions->fontAnswers << PageQuestions::FontAnswer{QFont(QStringLiteral("Serif"), 30), false};
    // A cancelled answer still carries a font, Serif at 30, which the page has to ignore.
    page.chatFontButton->click();
    QVERIFY(page.editedFont() == QFont());
    QVERIFY(!page.hasChanged());
    // Changed font, then cancelled: the changed font and state stay.
    const QFont chosen(QStringLiteral("Monospace"), 11);
    m_questions->fontAnswers << PageQuestions::FontAnswer{chosen, true}
                             << PageQuestions::FontAnswer{QFont(QStringLiteral("Serif"), 30), false};
    page.chatFontButton->click();
    page.chatFontButton->click();
    QVERIFY(page.editedFont() == chosen);
    QVERIFY(page.hasChanged());
    // Index 2 is the third opening: it starts from the font accepted in the second one, not from
    // the font in the record.
    QVERIFY(m_questions->fontsOffered.value(2) == chosen);
}

void TstChatSetup::bigFontLabelIsDrawnSmaller() {
    ChatSetupDialog page(nullptr, m_chat.get());
    const QFont big(QStringLiteral("Serif"), 48);
    // A condition of the case, not a result: the label is drawn smaller for a font that is too
    // tall in pixels, and that height depends on the fonts installed.
    QVERIFY(QFontMetrics(big).height() > 20);
    m_questions->fontAnswers << PageQuestions::FontAnswer{big, true};
    page.chatFontButton->click();
    // The text keeps the real size of 48 while the label itself is drawn at 20 points.
    QCOMPARE(page.chatFontLabel->text(), QStringLiteral("Serif, 48"));
    QCOMPARE(page.chatFontLabel->font().pointSize(), 20);
    // A small font is drawn as it is.
    const QFont small(QStringLiteral("Serif"), 7);
    QVERIFY(QFontMetrics(small).height() <= 20);
    m_questions->fontAnswers << PageQuestions::FontAnswer{small, true};
    page.chatFontButton->click();
    QCOMPARE(page.chatFontLabel->font().pointSize(), 7);
}

void TstChatSetup::reloadBoxesEnableTheirLineCounts() {
    ChatSetupDialog page(nullptr, m_chat.get());
    // Reload channel chats is on by default, private chats off.
    QVERIFY(page.reloadChannelChatsSpinBox->isEnabled());
    QVERIFY(!page.reloadClientChatsSpinBox->isEnabled());
    page.reloadChannelChatsCheckBox->setChecked(false);
    QVERIFY(!page.reloadChannelChatsSpinBox->isEnabled());
    page.reloadChannelChatsCheckBox->setChecked(true);
    QVERIFY(page.reloadChannelChatsSpinBox->isEnabled());
    // The count of an unchecked box is still written.
    page.reloadClientChatsSpinBox->setValue(42);
    page.apply();
    QCOMPARE(stored(QStringLiteral("ReloadClientChatsLines")), QStringLiteral("42"));
    QCOMPARE(stored(QStringLiteral("ReloadClientChats")), QStringLiteral("false"));
    // The disabled count reaches the running record as well as the table, ready for when the box
    // is checked.
    QCOMPARE(record()->m_reloadClientChatsLines, 42u);
}

void TstChatSetup::pageWithoutChatWidgetStillWorks() {
    // Without a widget there is no record to compare with, so the page has to show the defaults,
    // 500 lines here, and still write the table on apply(). The widget made by init() exists but
    // is not handed to it.
    ChatSetupDialog page(nullptr, nullptr);
    QCOMPARE(page.maxLinesSpinBox->value(), 500);
    page.maxLinesSpinBox->setValue(20);
    QVERIFY(page.hasChanged());
    page.apply();
    QVERIFY(!page.hasChanged());
    QCOMPARE(stored(QStringLiteral("MaxLines")), QStringLiteral("20"));
}

// Creates the QApplication that widgets and fonts need before the cases run. The include below it
// is required because a class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TstChatSetup)
#include "tst_chatsetup.moc"
