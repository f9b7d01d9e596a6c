/*
 * Fills the application options page from the settings database and from live state of the main
 * window and permission editor, tracks whether the widgets differ from it, and writes the choices
 * back on apply. The constructor builds the language list, lets restore() set the widgets, and
 * only then connects the change signals. onCheckChanges() works out the changed state afresh on
 * each call, so apply() and restore() call it once their values are in place. The main window
 * pointer may be null; the steps that need it are then skipped or use a default.
 */
#include "options/applicationsetup.h"
#include "options/subscriptionsdialog.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>

#include "foundation/configlocation.h"
#include "foundation/settings/settingsconverterhelper.h"
#include "foundation/settings/settingsdatabase.h"
#include "options/optionslinks.h"
#include "options/subscriptionsdialog.h"
#include "shell/linkopener.h"
#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "widgets/dialogprompts.h"

namespace {

const QString kApplication = QStringLiteral("Application");

// The fallback counts as the stored value while the key is absent. restore() and onCheckChanges()
// must pass the same fallback for a key, or a page opened on an empty database would at once
// report a change.
bool storedBool(const char* key, bool fallback) {
    return SettingsDatabase::instance()->getValue(kApplication, QLatin1String(key), fallback).toBool();
}

// An empty result stands for the system default, both when the key is absent and when apply()
// stored an empty code.
QString storedLanguage() {
    return SettingsDatabase::instance()->getValue(kApplication, QStringLiteral("Language"), QString()).toString();
}

}  // namespace

ApplicationSetup::ApplicationSetup(QWidget* parent, MainWindow* mainWindow)
    : AbstractOptionsPage(tr("Application"), QIcon(QStringLiteral(":/application/vmx-32x32-logo.png")), parent),
      m_mainWindow(mainWindow) {
    setObjectName(QStringLiteral("applicationSetup"));
    // setupUi() also connects slots by name, which is how on_resetAllConfirmationsButton_clicked()
    // gets its signal. Renaming the button or the slot breaks that link without a compile error.
    setupUi(this);
    setDescription(tr("General Application Options"));

    // The add-ons page opens through the link opener, which checks what it
    // opens.
    label->setOpenExternalLinks(false);
    label->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(QLatin1String(optionslinks::kAddonsPage),
                            QCoreApplication::translate("applicationSetup", "Get more translations").toHtmlEscaped()));
    connect(label, &QLabel::linkActivated, this, [](const QString& link) { LinkOpener::open(link); });
    // With external links off, the label emits linkActivated instead of handing the address to the
    // desktop, so the in-program "jumpTo:" link reaches the slot connected below.
    manageSubscriptionsLabel->setOpenExternalLinks(false);

    // Has to run before restore(), which looks up the stored code in m_languages and the matching
    // row in the combo box.
    fillLanguages();

    m_subscriptionGroup = new QButtonGroup(this);
    m_subscriptionGroup->addButton(subscribeAllRadioButton);
    m_subscriptionGroup->addButton(subscribeCurrentRadioButton);

    // Runs before the connections below, so setting the microphone box here does not push a value
    // into the main window.
    restore();

    connect(m_subscriptionGroup, &QButtonGroup::idClicked, this, &ApplicationSetup::onCheckChanges);
    // activated fires only for a choice by the user, not for setCurrentIndex(), so restore()
    // causes no extra check through the language box.
    connect(languageComboBox, &QComboBox::activated, this, &ApplicationSetup::onCheckChanges);
    for (QCheckBox* box : {talkWhileMutedCheckBox, useMiddleMouseCheckBox, resumeAfterStandbyCheckBox,
                           advancedPermissionsCheckBox, changeNickNameCheckBox, hideTaskbarIconCheckBox,
                           autostartCheckBox})
        connect(box, &QCheckBox::toggled, this, &ApplicationSetup::onCheckChanges);
    connect(checkBoxStayOnTop, &QCheckBox::stateChanged, this, &ApplicationSetup::onCheckChanges);
    // Kept out of the loop above because this switch also has to reach the main window at once;
    // its slot calls onCheckChanges() itself.
    connect(activateMicCheckBox, &QCheckBox::toggled, this, &ApplicationSetup::onActivateMicOnServerTabSwitch);
    connect(manageSubscriptionsLabel, &QLabel::linkActivated, this,
            &ApplicationSetup::onManageSubscriptionsLinkActivated);
}

ApplicationSetup::~ApplicationSetup() = default;

// Fills the combo box and m_languages side by side: the box shows the names, the hash turns a name
// into the code to store. "System Default" must stay at row 0, since onCheckChanges() and apply()
// treat index 0 as "no language stored".
void ApplicationSetup::fillLanguages() {
    const QString systemDefault = tr("System Default");
    const QString english = tr("English");
    m_languages.insert(systemDefault, QString());
    m_languages.insert(english, QStringLiteral("en_US"));
    languageComboBox->addItem(systemDefault);
    languageComboBox->addItem(english);

    // Regular files only: folders and special files (a FIFO) named like a
    // translation are not offered, and nothing is opened here.
    const QDir folder(ConfigLocation::applicationPath() + QLatin1String(kTranslationsFolder));
    const QStringList files =
        folder.entryList({QStringLiteral("*.qm")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    static const QRegularExpression pattern(QStringLiteral("tiral_([a-z]{2})\\.qm"));
    for (const QString& file : files) {
        const QRegularExpressionMatch match = pattern.match(file);
        if (!match.hasMatch()) continue;
        // The two letters become a full locale: "tiral_de.qm" gives "de", shown as "German" and
        // stored as "de_DE". The name comes from Qt in English, whatever the interface language.
        const QLocale locale(match.captured(1));
        const QString name = QLocale::languageToString(locale.language());
        languageComboBox->addItem(name);
        m_languages.insert(name, locale.name());
    }

    // A stored code that no entry offers, for example after its translation file was removed, is
    // dropped, so the setting falls back to the system default. An empty code passes, as the
    // "System Default" entry holds one.
    const QString stored = storedLanguage();
    if (!m_languages.values().contains(stored))
        SettingsDatabase::instance()->remove(kApplication, QStringLiteral("Language"));
}

// Reads the live state of the permission editor, and gives false when there is no main window or
// no permission seam.
bool ApplicationSetup::advancedPermissions() const {
    return m_mainWindow && m_mainWindow->seams().permissions && m_mainWindow->seams().permissions->advancedPermissions();
}

void ApplicationSetup::onCheckChanges() {
    const QString language = storedLanguage();
    const int index = languageComboBox->currentIndex();
    // Row 0 differs when a code is stored; other rows differ when their code is not the stored
    // one. With "de_DE" stored, "System Default" and "English" count as changes, while "German"
    // does not.
    bool changed = (index == 0 && !language.isEmpty()) ||
                   (index > 0 && m_languages.value(languageComboBox->currentText()) != language);
    changed = changed || talkWhileMutedCheckBox->isChecked() != storedBool("WarnTalkMuted", true) ||
              activateMicCheckBox->isChecked() != storedBool("ActivateMicCheckBox", false) ||
              useMiddleMouseCheckBox->isChecked() != storedBool("UseMiddleMouseShortcuts", true) ||
              changeNickNameCheckBox->isChecked() != storedBool("UpdateNickInBookmark", false) ||
              hideTaskbarIconCheckBox->isChecked() != storedBool("NoTaskbarIcon", false) ||
              checkBoxStayOnTop->isChecked() != storedBool("AlwaysStayOnTop", false) ||
              resumeAfterStandbyCheckBox->isChecked() != storedBool("ReconnectAfterStandby", true) ||
              autostartCheckBox->isChecked() != storedBool("Autostart", false);
    // These two follow the live state, not the stored one.
    const int mode = m_mainWindow ? m_mainWindow->defaultSubscribeMode() : 0;
    // Checking one radio button is enough, because the group is exclusive. Mode 0 belongs to
    // "subscribe all"; other modes show as the second button.
    changed = changed || subscribeAllRadioButton->isChecked() != (mode == 0) ||
              advancedPermissionsCheckBox->isChecked() != advancedPermissions();
    setChanged(changed);
}

// The main window gets the new value right away, but the database only in apply(). A later
// restore() that flips the box back comes through here too, and so returns the main window to the
// stored value.
void ApplicationSetup::onActivateMicOnServerTabSwitch(bool on) {
    if (m_mainWindow) m_mainWindow->setActivateMicCheckBox(on);
    onCheckChanges();
}

void ApplicationSetup::apply() {
    SettingsDatabase* settings = SettingsDatabase::instance();
    const QString code =
        languageComboBox->currentIndex() > 0 ? m_languages.value(languageComboBox->currentText()) : QString();
    // The restart notes compare the widgets with the stored values, so they must be put together
    // before the writes below; afterwards the two would be equal and no note would appear.
    QString message;
    if (code != storedLanguage()) message += tr("<p>The language will change after restarting Vocamesh.</p>");
    if (hideTaskbarIconCheckBox->isChecked() != storedBool("NoTaskbarIcon", false))
        message += tr("<p>The <strong>Hide Vocamesh in taskbar</strong> option will take effect after restarting "
                      "Vocamesh.</p>");

    settings->setValue(kApplication, QStringLiteral("Language"), code);
    settings->setValue(kApplication, QStringLiteral("WarnTalkMuted"), talkWhileMutedCheckBox->isChecked());
    if (m_mainWindow) m_mainWindow->setWarnWhenMuted(talkWhileMutedCheckBox->isChecked());
    settings->setValue(kApplication, QStringLiteral("ActivateMicCheckBox"), activateMicCheckBox->isChecked());
    settings->setValue(kApplication, QStringLiteral("UseMiddleMouseShortcuts"), useMiddleMouseCheckBox->isChecked());
    settings->setValue(kApplication, QStringLiteral("ReconnectAfterStandby"), resumeAfterStandbyCheckBox->isChecked());
    settings->setValue(kApplication, QStringLiteral("AdvancedPermissions"), advancedPermissionsCheckBox->isChecked());
    // The stored value alone would not do: onCheckChanges() and restore() read this option from
    // the permission editor, so the editor has to be told as well.
    if (m_mainWindow && m_mainWindow->seams().permissions)
        m_mainWindow->seams().permissions->setAdvancedPermissions(advancedPermissionsCheckBox->isChecked());
    settings->setValue(kApplication, QStringLiteral("AutosubscribeAll"), subscribeAllRadioButton->isChecked());
    if (m_mainWindow) m_mainWindow->setDefaultSubscribeMode(subscribeAllRadioButton->isChecked() ? 0 : 1);
    settings->setValue(kApplication, QStringLiteral("UpdateNickInBookmark"), changeNickNameCheckBox->isChecked());
    settings->setValue(kApplication, QStringLiteral("NoTaskbarIcon"), hideTaskbarIconCheckBox->isChecked());
    settings->setValue(kApplication, QStringLiteral("AlwaysStayOnTop"), checkBoxStayOnTop->isChecked());
    if (m_mainWindow) m_mainWindow->setWindowAlwaysOnTop(checkBoxStayOnTop->isChecked());
    setAutostart(autostartCheckBox->isChecked());

    // The stored values now match the widgets, so this clears the changed state. It runs before
    // the message box, which comes last so that the settings are already written while the box is
    // up.
    onCheckChanges();
    if (!message.isEmpty()) DialogPrompts::current().information(this, tr("Information"), message);
}

// Puts the widgets back to the stored and live values, dropping edits that were not applied.
void ApplicationSetup::restore() {
    const QString language = storedLanguage();
    int index = 0;
    for (auto it = m_languages.cbegin(); it != m_languages.cend(); ++it) {
        // m_languages is a hash with no fixed order, so the entry is found by its code and its row
        // then looked up by name. If nothing matches, index stays 0, the system default.
        if (it.value() != language) continue;
        const int found = languageComboBox->findText(it.key(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0) index = found;
        break;
    }
    languageComboBox->setCurrentIndex(index);

    talkWhileMutedCheckBox->setChecked(storedBool("WarnTalkMuted", true));
    activateMicCheckBox->setChecked(storedBool("ActivateMicCheckBox", false));
    useMiddleMouseCheckBox->setChecked(storedBool("UseMiddleMouseShortcuts", true));
    resumeAfterStandbyCheckBox->setChecked(storedBool("ReconnectAfterStandby", true));
    changeNickNameCheckBox->setChecked(storedBool("UpdateNickInBookmark", false));
    hideTaskbarIconCheckBox->setChecked(storedBool("NoTaskbarIcon", false));
    checkBoxStayOnTop->setChecked(storedBool("AlwaysStayOnTop", false));
    autostartCheckBox->setChecked(storedBool("Autostart", false));
    advancedPermissionsCheckBox->setChecked(advancedPermissions());

    // Without a main window the mode counts as 0, as in onCheckChanges(), so both agree and the
    // page does not open as changed.
    const int mode = m_mainWindow ? m_mainWindow->defaultSubscribeMode() : 0;
    (mode == 0 ? subscribeAllRadioButton : subscribeCurrentRadioButton)->setChecked(true);
    onCheckChanges();
}

void ApplicationSetup::on_resetAllConfirmationsButton_clicked() {
    SettingsDatabase::instance()->remove(QStringLiteral("Ask"), QString());
    // The talking-while-muted hint may show again.
    SettingsDatabase::instance()->remove(QStringLiteral("Misc"), QStringLiteral("WarnWhenMutedInfoShown"));
    // The notifications seam is reset along with the stored flag, so the hint is not left to the
    // database value alone.
    if (m_mainWindow && m_mainWindow->seams().notifications)
        m_mainWindow->seams().notifications->resetWarnWhenMutedShown();
    DialogPrompts::current().information(this, tr("Information"), tr("All confirmations were reset."));
}

void ApplicationSetup::onManageSubscriptionsLinkActivated(const QString& link) {
    // Links other than this one are ignored; the text must match the link in the label of the form
    // exactly.
    if (link != QLatin1String("jumpTo:Subscriptions")) return;
    SubscriptionsDialog::showDialog(this, m_mainWindow);
}
