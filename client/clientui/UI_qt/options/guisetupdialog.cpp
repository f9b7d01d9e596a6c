/*
 * Shows the look and tray choices, compares them with what is in force and, on apply, both stores
 * them in the "Application" table and carries them out in the running program. The lists are
 * filled once in the constructor, before restore looks up the stored entries in them. The tray
 * icon switches and hide-on-close are compared with the live objects, the other controls with the
 * table. apply deals with the style first, then the sheet, then a notice if a restart is needed,
 * and only then with the remaining settings.
 */
#include "options/guisetupdialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QShowEvent>
#include <QStyle>
#include <QStyleFactory>

#include "foundation/configlocation.h"
#include "foundation/filehelpers.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "foundation/uilog.h"
#include "options/optionslinks.h"
#include "shell/linkopener.h"
#include "shell/mainwindow.h"
#include "shell/seams/serverviewmanager.h"
#include "shell/trayicon.h"
#include "tree/treedelegate.h"
#include "widgets/dialogprompts.h"

namespace {

const QString kApplication = QStringLiteral("Application");
const QString kDefaultSheet = QStringLiteral("default");
const QString kDefaultPack = QStringLiteral("default");

SettingsDatabase* settings() { return SettingsDatabase::instance(); }

bool storedBool(const char* key, bool fallback) {
    return settings()->getValue(kApplication, QLatin1String(key), fallback).toBool();
}

QString storedText(const char* key, const QString& fallback) {
    return settings()->getValue(kApplication, QLatin1String(key), fallback).toString();
}

// Reads through text so that an entry that is no number yields the fallback rather than 0: with a
// fallback of 100, "abc" gives 100 and "80" gives 80.
int storedInt(const char* key, int fallback) {
    bool ok = false;
    const int value = settings()->getValue(kApplication, QLatin1String(key), fallback).toString().toInt(&ok);
    return ok ? value : fallback;
}

// Companion sheets the style sheet loader adds to a sheet by itself.
bool isCompanionSheet(const QString& base) {
    // The match is on the end of the name and minds case: "dark_chat" is left out while "dark" is
    // offered.
    for (const char* suffix : {"_chat", "_mac", "_linux", "_vista", "_win"})
        if (base.endsWith(QLatin1String(suffix))) return true;
    return false;
}

// Regular files only: a folder or a special file (a FIFO) named "x.qss"
// or "x.png" is neither offered nor ever opened.
QStringList regularFiles(const QString& folder, const QString& pattern, QDir::SortFlags sort) {
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::NoDotAndDotDot, sort);
}

}  // namespace

// The window, tray icon and view manager are held as guarded pointers and tested at each use, so
// the page works with any of them missing or destroyed.
GUISetupDialog::GUISetupDialog(QWidget* parent, ServerViewManager* serverViewManager, MainWindow* mainWindow,
                               TrayIcon* trayIcon)
    : AbstractOptionsPage(tr("Design"), IconManager::getIcon(QStringLiteral("32x32_guisetup.png")), parent),
      m_serverViewManager(serverViewManager),
      m_mainWindow(mainWindow),
      m_trayIcon(trayIcon) {
    setObjectName(QStringLiteral("guiSetupDialog"));
    setupUi(this);
    setDescription(tr("Configure the Design of Vocamesh"));

    // With this off the label emits linkActivated instead of opening the link, which lets
    // LinkOpener handle it. The translated text holds an ampersand and goes into markup, so it is
    // escaped.
    label_4->setOpenExternalLinks(false);
    label_4->setText(
        QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(QLatin1String(optionslinks::kAddonsPage),
                 QCoreApplication::translate("guiSetupDialog", "Get more stylesheets & icons").toHtmlEscaped()));
    connect(label_4, &QLabel::linkActivated, this, [](const QString& link) { LinkOpener::open(link); });

    m_styles = QStyleFactory::keys();
    // The form's own first row stays in front, so style i of m_styles sits at row i + 1;
    // storedStyleRow and apply both rely on this shift.
    styleComboBox->addItems(m_styles);
    fillStyleSheets();
    fillIconPacks();

    m_expandGroup = new QButtonGroup(this);
    m_expandGroup->addButton(expandLevelAllRadioButton);
    m_expandGroup->addButton(expandLevelOwnRadioButton);

    connect(opacitySlider, &QSlider::valueChanged, this, &GUISetupDialog::onCheckChanges);
    connect(m_expandGroup, &QButtonGroup::idClicked, this, &GUISetupDialog::onCheckChanges);
    // activated fires only when the user picks a row, so setting a row from code runs no
    // comparison; restore and showEvent call it themselves.
    for (QComboBox* box : {styleComboBox, styleSheetComboBox, iconPackComboBox})
        connect(box, &QComboBox::activated, this, &GUISetupDialog::onCheckChanges);
    connect(expandLevelSpinBox, &QSpinBox::valueChanged, this, &GUISetupDialog::onCheckChanges);
    for (QCheckBox* box : {sortClientsAfterChannelsCheckBox, enableCountryFlagCheckBox, enableOverwolfIconsCheckBox,
                           channelCommanderAsLampCheckBox, awayMessageBesideNickNameCheckBox, trayMinimizeCheckBox,
                           trayCloseCheckBox, trayDoubleClickCheckBox, animatedAvatarsCheckBox,
                           animatedImagesCheckBox})
        connect(box, &QCheckBox::toggled, this, &GUISetupDialog::onCheckChanges);
    restore();
}

// Row 0 stands for the default sheet, which is why default.qss is taken out of the found names.
// The two paths get "styles" appended without a slash, so they have to end in one.
void GUISetupDialog::fillStyleSheets() {
    styleSheetComboBox->addItem(tr("System default"), kDefaultSheet);
    const QString program = ConfigLocation::applicationPath() + QStringLiteral("styles");
    const QString config = ConfigLocation::configPath() + QStringLiteral("styles");
    QStringList names = regularFiles(program, QStringLiteral("*.qss"), QDir::Name);
    names += regularFiles(config, QStringLiteral("*.qss"), QDir::Name);
    names.removeAll(QStringLiteral("default.qss"));
    for (const QString& name : std::as_const(names)) {
        const QString base = name.left(name.size() - 4);
        if (isCompanionSheet(base)) continue;
        styleSheetComboBox->addItem(base, base);
    }
}

void GUISetupDialog::fillIconPacks() {
    const QString gfx = ConfigLocation::applicationPath() + QStringLiteral("gfx");
    QStringList folders = QDir(gfx).entryList(QDir::Dirs | QDir::AllDirs, QDir::Unsorted);
    for (const char* skipped : {".", "..", "countries", "customCountries"}) folders.removeAll(QLatin1String(skipped));
    for (const QString& name : std::as_const(folders)) {
        // A folder counts as a pack only with a PNG file directly inside it.
        if (regularFiles(gfx + QLatin1Char('/') + name, QStringLiteral("*.png"), QDir::Unsorted).isEmpty()) continue;
        // The label may be translated, but the folder name is the row's data, so the stored pack
        // does not depend on the language.
        iconPackComboBox->addItem(name == kDefaultPack ? tr("default") : name, name);
    }
    const int index = iconPackComboBox->findData(storedText("IconPack", kDefaultPack), Qt::UserRole,
                                                 Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) iconPackComboBox->setCurrentIndex(index);
}

// With a list of Windows and Fusion, "fusion" gives row 2, "1" also gives row 2, and "-1" or "7"
// gives 0. Numbers are tried first, so a name made of digits alone would be read as an index.
int GUISetupDialog::storedStyleRow() const {
    const QString stored = storedText("QtStyle", QStringLiteral("-1"));
    bool isNumber = false;
    const int index = stored.toInt(&isNumber);
    if (isNumber) return index >= 0 && index < m_styles.size() ? index + 1 : 0;
    for (int i = 0; i < m_styles.size(); ++i)
        if (m_styles.at(i).compare(stored, Qt::CaseInsensitive) == 0) return i + 1;
    return 0;
}

// Bounding at the read gives restore and onCheckChanges the same number: a stored 5 counts as 20
// and a stored 250 as 100.
int GUISetupDialog::storedOpacity() {
    return qBound(kMinimumOpacity, storedInt("WindowOpacity", kMaximumOpacity), kMaximumOpacity);
}

// Nothing is remembered between calls: each run weighs the controls against the stored or live
// values, so undoing an edit by hand clears the mark again.
void GUISetupDialog::onCheckChanges() {
    bool changed = storedStyleRow() != styleComboBox->currentIndex();

    QString sheet = storedText("QtStyleSheet", kDefaultSheet);
    if (sheet.isEmpty()) sheet = kDefaultSheet;
    const int sheetIndex = styleSheetComboBox->currentIndex();
    changed = changed || (sheetIndex == 0 && sheet != kDefaultSheet) ||
              (sheetIndex > 0 && styleSheetComboBox->currentData().toString() != sheet);
    changed = changed || iconPackComboBox->currentData().toString() != storedText("IconPack", kDefaultPack);
    changed = changed || storedBool("TreeExpandAll", true) != expandLevelAllRadioButton->isChecked() ||
              storedInt("TreeExpandLevel", 0) != expandLevelSpinBox->value();
    changed = changed || sortClientsAfterChannelsCheckBox->isChecked() != storedBool("SortClientsAfterChannels", false) ||
              enableCountryFlagCheckBox->isChecked() != storedBool("EnableCountryFlags", false) ||
              enableOverwolfIconsCheckBox->isChecked() != storedBool("EnableOverwolfIcons", true) ||
              channelCommanderAsLampCheckBox->isChecked() != storedBool("CommanderIconAsLamp", true) ||
              animatedAvatarsCheckBox->isChecked() != storedBool("AnimateAvatars", true) ||
              animatedImagesCheckBox->isChecked() != storedBool("AnimateImages", true) ||
              awayMessageBesideNickNameCheckBox->isChecked() != storedBool("AwayMessageBesideNickName", true);
    changed = changed || storedOpacity() != opacitySlider->value();
    // The tray boxes follow the live flags.
    if (m_trayIcon) {
        changed = changed || trayDoubleClickCheckBox->isChecked() != m_trayIcon->useDoubleClick() ||
                  trayMinimizeCheckBox->isChecked() != m_trayIcon->minimizeToTraySetting();
    }
    if (m_mainWindow) changed = changed || trayCloseCheckBox->isChecked() != m_mainWindow->isHideOnClose();
    setChanged(changed);
}

// Connected through its name by setupUi, so renaming the slider or this slot ends the preview
// without a compile error. Dividing by 100.0 keeps the fraction: 65 becomes 0.65. Nothing is
// stored here.
void GUISetupDialog::on_opacitySlider_valueChanged(int value) {
    if (m_mainWindow) m_mainWindow->setWindowOpacity(value / 100.0);
}

void GUISetupDialog::apply() {
    const int styleRow = styleComboBox->currentIndex();
    bool styleSwitched = false;
    QString message;
    if (styleRow != storedStyleRow()) {
        if (styleRow > 0) {
            const QString name = styleRow - 1 < m_styles.size() ? m_styles.at(styleRow - 1) : QString();
            if (!name.isEmpty()) {
                uilog::write(LogLevel_INFO, QStringLiteral("Setting style to: ") + name, QString());
                // setStyle returns null for a style it cannot create; the palette is then left
                // alone and no sheet reload is forced.
                if (QStyle* style = QApplication::setStyle(name)) {
                    QApplication::setPalette(style->standardPalette());
                    styleSwitched = true;
                }
            }
        } else {
            message = tr("Vocamesh will reset to the default style on the next restart.");
        }
    }

    const int sheetIndex = styleSheetComboBox->currentIndex();
    const QString sheet = styleSheetComboBox->currentData().toString();
    const QString storedSheet = storedText("QtStyleSheet", kDefaultSheet);
    // A switched style forces the sheet to load again even when the chosen sheet is the stored
    // one.
    if (styleSwitched || (sheetIndex == 0 && !storedSheet.isEmpty()) || (sheetIndex > 0 && sheet != storedSheet)) {
        uilog::write(LogLevel_INFO, QStringLiteral("Loading stylesheet: ") + sheet, QString());
        loadStyleSheet(!sheet.isEmpty() && sheetIndex != 0 ? sheet : kDefaultSheet);
        if (m_mainWindow) m_mainWindow->reloadChatStyles(sheet.isEmpty() ? kDefaultSheet : sheet);
    }

    const QString pack = iconPackComboBox->currentData().toString();
    if (!pack.isEmpty() && pack != storedText("IconPack", kDefaultPack)) {
        if (!message.isEmpty()) message += QLatin1Char('\n');
        message += tr("Vocamesh will use the selected icon pack on the next restart.");
        // Stored before the notice, so the choice is kept even if the page does not survive it.
        settings()->setValue(kApplication, QStringLiteral("IconPack"), pack);
    }
    if (!message.isEmpty()) {
        // Once the page is gone its controls cannot be read, so the early return leaves the
        // settings below unwritten; a style or sheet already switched stays in force.
        QPointer<GUISetupDialog> self(this);
        DialogPrompts::current().information(this, tr("Information"), message);
        // The notice was modal: the options window may have gone with it.
        if (!self) return;
    }

    // The style by name: the toolkit's list differs between platforms and
    // versions, so a position would name another style elsewhere.
    settings()->setValue(kApplication, QStringLiteral("QtStyle"),
                         styleRow > 0 && styleRow - 1 < m_styles.size() ? QVariant(m_styles.at(styleRow - 1))
                                                                          : QVariant(-1));
    settings()->setValue(kApplication, QStringLiteral("QtStyleSheet"), sheet);
    settings()->setValue(kApplication, QStringLiteral("TreeExpandAll"), expandLevelAllRadioButton->isChecked());
    settings()->setValue(kApplication, QStringLiteral("TreeExpandLevel"), expandLevelSpinBox->value());
    settings()->setValue(kApplication, QStringLiteral("SortClientsAfterChannels"),
                         sortClientsAfterChannelsCheckBox->isChecked());
    settings()->setValue(kApplication, QStringLiteral("EnableCountryFlags"), enableCountryFlagCheckBox->isChecked());
    settings()->setValue(kApplication, QStringLiteral("EnableOverwolfIcons"), enableOverwolfIconsCheckBox->isChecked());
    settings()->setValue(kApplication, QStringLiteral("CommanderIconAsLamp"),
                         channelCommanderAsLampCheckBox->isChecked());
    settings()->setValue(kApplication, QStringLiteral("WindowOpacity"), opacitySlider->value());

    // Class-wide switches, set before the views are touched, so a tree redrawn from here on
    // already follows them.
    TreeDelegate::setEnableCountryFlags(enableCountryFlagCheckBox->isChecked());
    TreeDelegate::setEnableOverwolfIcons(enableOverwolfIconsCheckBox->isChecked());
    TreeDelegate::setCommanderIconAsLamp(channelCommanderAsLampCheckBox->isChecked());

    if (m_serverViewManager) {
        m_serverViewManager->setSortClientsAfterChannels(sortClientsAfterChannelsCheckBox->isChecked());
        if (m_mainWindow) {
            if (ServerViewBase* view = m_serverViewManager->getCurrentServerView())
                m_mainWindow->updateSelfActionIcons(view, -1, -1, -1, -1);
        }
    }

    // The live objects have to be told before onCheckChanges runs below, since it compares the
    // tray boxes with them and not with the table; told later, the page would still count as
    // changed.
    if (m_trayIcon) m_trayIcon->setUseDoubleClick(trayDoubleClickCheckBox->isChecked());
    if (m_mainWindow) m_mainWindow->setHideOnClose(trayCloseCheckBox->isChecked());
    if (m_trayIcon) m_trayIcon->setMinimizeToTray(trayMinimizeCheckBox->isChecked());

    settings()->setValue(kApplication, QStringLiteral("HideOnClose"), trayCloseCheckBox->isChecked());
    settings()->setValue(kApplication, QStringLiteral("MinimizeToTray"), trayMinimizeCheckBox->isChecked());
    settings()->setValue(kApplication, QStringLiteral("UseDoubleClick"), trayDoubleClickCheckBox->isChecked());
    settings()->setValue(kApplication, QStringLiteral("AnimateAvatars"), animatedAvatarsCheckBox->isChecked());
    settings()->setValue(kApplication, QStringLiteral("AnimateImages"), animatedImagesCheckBox->isChecked());
    settings()->setValue(kApplication, QStringLiteral("AwayMessageBesideNickName"),
                         awayMessageBesideNickNameCheckBox->isChecked());

    if (m_mainWindow) m_mainWindow->setWindowOpacity(opacitySlider->value() / 100.0);
    // Has to follow the last store and the live flags, or a value just applied would still look
    // different.
    onCheckChanges();

    if (m_mainWindow) {
        m_mainWindow->setAnimateAvatars(animatedAvatarsCheckBox->isChecked());
        m_mainWindow->setAnimateImages(animatedImagesCheckBox->isChecked());
        m_mainWindow->setAwayMessageBesideNickname(awayMessageBesideNickNameCheckBox->isChecked());
    }
}

// Row changes made here do not run the comparison, while the slider, the spin box and the check
// boxes do and run it on half-filled controls; the call at the end gives the valid result.
void GUISetupDialog::restore() {
    styleComboBox->setCurrentIndex(storedStyleRow());

    const QString sheet = storedText("QtStyleSheet", kDefaultSheet);
    if (!sheet.isEmpty()) {
        const int index = styleSheetComboBox->findData(sheet, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) {
            styleSheetComboBox->setCurrentIndex(index);
        } else {
            // A sheet that is not offered any more is forgotten.
            styleSheetComboBox->setCurrentIndex(0);
            // With the key gone storedText answers "default" again, which agrees with row 0, so
            // the page does not open as changed over a sheet that vanished.
            settings()->remove(kApplication, QStringLiteral("QtStyleSheet"));
        }
    }

    const QString pack = storedText("IconPack", kDefaultPack);
    if (!pack.isEmpty()) {
        const int index = iconPackComboBox->findData(pack, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // Unlike the sheet, a pack no longer offered keeps its entry. Row 0 is shown, the
        // comparison finds a difference, and apply would store the shown pack.
        iconPackComboBox->setCurrentIndex(index >= 0 ? index : 0);
    }

    (storedBool("TreeExpandAll", true) ? expandLevelAllRadioButton : expandLevelOwnRadioButton)->setChecked(true);
    expandLevelSpinBox->setValue(storedInt("TreeExpandLevel", 0));

    sortClientsAfterChannelsCheckBox->setChecked(storedBool("SortClientsAfterChannels", false));
    enableCountryFlagCheckBox->setChecked(storedBool("EnableCountryFlags", false));
    enableOverwolfIconsCheckBox->setChecked(storedBool("EnableOverwolfIcons", true));
    channelCommanderAsLampCheckBox->setChecked(storedBool("CommanderIconAsLamp", true));
    awayMessageBesideNickNameCheckBox->setChecked(storedBool("AwayMessageBesideNickName", true));
    animatedAvatarsCheckBox->setChecked(storedBool("AnimateAvatars", true));
    animatedImagesCheckBox->setChecked(storedBool("AnimateImages", true));
    // A changed slider value also reaches the main window through on_opacitySlider_valueChanged,
    // so restoring takes back a preview.
    opacitySlider->setValue(storedOpacity());

    if (m_trayIcon) {
        trayDoubleClickCheckBox->setChecked(m_trayIcon->useDoubleClick());
        trayMinimizeCheckBox->setChecked(m_trayIcon->minimizeToTraySetting());
    }
    if (m_mainWindow) trayCloseCheckBox->setChecked(m_mainWindow->isHideOnClose());
    onCheckChanges();
}

// The live flags and the table can change while the page is hidden, so the mark is worked out
// again on showing. The controls are not reloaded, and unapplied edits stay.
void GUISetupDialog::showEvent(QShowEvent* event) {
    AbstractOptionsPage::showEvent(event);
    onCheckChanges();
}
