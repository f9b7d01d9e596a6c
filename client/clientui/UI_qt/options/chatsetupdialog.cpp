/*
 * Edits the chat settings: line limit, logging, reloading of old lines, and the font. The widgets
 * and m_font hold the pending choice, while record() gives the settings in use, which restore()
 * reads, onCheckChanges() compares with and apply() updates after writing the database. The page
 * also works without a chat tab widget, on a settings record of its own.
 */
#include "options/chatsetupdialog.h"

#include <QFontMetrics>

#include "chat/chattabwidget.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "widgets/dialogprompts.h"

namespace {
const QString kTable = QStringLiteral("Chat");
// The font label never grows the page beyond this line height.
constexpr int kMaxLabelLineHeight = 20;
constexpr int kLabelPointSize = 20;

// The settings hold unsigned 32-bit counts, but a spin box takes an int. Larger values are capped,
// so 4294967295 becomes 2147483647 instead of turning negative.
int spinValue(quint32 value) { return int(qMin(value, quint32(0x7FFFFFFF))); }
}  // namespace

ChatSetupDialog::ChatSetupDialog(QWidget* parent, ChatTabWidget* chatTabWidget)
    : AbstractOptionsPage(tr("Chat"), IconManager::getIcon(QStringLiteral("32x32_player_chat.png")), parent),
      m_chatTabWidget(chatTabWidget) {
    // Also connects the two font button slots by their names, so a button and its slot have to be
    // renamed together.
    setupUi(this);
    setDescription(tr("Configure the Chat Tabs"));
    chatFontResetButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_check_update.png")));
    for (QSpinBox* box : {maxLinesSpinBox, reloadChannelChatsSpinBox, reloadClientChatsSpinBox})
        connect(box, &QSpinBox::valueChanged, this, &ChatSetupDialog::onCheckChanges);
    for (QCheckBox* box : {logChannelChatsCheckBox, logClientChatsCheckBox, logServerChatsCheckBox,
                           reloadChannelChatsCheckBox, reloadClientChatsCheckBox})
        connect(box, &QCheckBox::stateChanged, this, &ChatSetupDialog::onCheckChanges);
    // The signals are already connected, so onCheckChanges() may run while the widgets are only
    // partly filled. The call at the end of restore() settles the final state.
    restore();
}

// Returns a reference, not a copy: what apply() writes through it changes the chat tab widget's
// own settings. Without that widget, or when it has no settings, the page's m_withoutChat takes
// their place, so callers need no null check.
ChatSettings& ChatSetupDialog::record() {
    ChatSettings* settings = m_chatTabWidget ? m_chatTabWidget->settings() : nullptr;
    return settings ? *settings : m_withoutChat;
}

void ChatSetupDialog::restore() {
    const ChatSettings& r = record();
    maxLinesSpinBox->setValue(spinValue(r.m_maxLines));
    logChannelChatsCheckBox->setChecked(r.m_logChannelChats);
    logClientChatsCheckBox->setChecked(r.m_logClientChats);
    logServerChatsCheckBox->setChecked(r.m_logServerChats);
    reloadChannelChatsCheckBox->setChecked(r.m_reloadChannelChats);
    reloadChannelChatsSpinBox->setValue(spinValue(r.m_reloadChannelChatsLines));
    reloadClientChatsCheckBox->setChecked(r.m_reloadClientChats);
    reloadClientChatsSpinBox->setValue(spinValue(r.m_reloadClientChatsLines));
    // A working copy: the font buttons change only m_font, and the settings in use keep their font
    // until apply().
    m_font = r.m_font;
    updateFontLabel();
    onCheckChanges();
}

void ChatSetupDialog::onCheckChanges() {
    const ChatSettings& r = record();
    // The record's counts go through spinValue() here just as in restore(). Compared raw, a count
    // above the int range would differ from its capped value in the box.
    const bool changed = maxLinesSpinBox->value() != spinValue(r.m_maxLines) ||
                         logChannelChatsCheckBox->isChecked() != r.m_logChannelChats ||
                         logClientChatsCheckBox->isChecked() != r.m_logClientChats ||
                         logServerChatsCheckBox->isChecked() != r.m_logServerChats ||
                         reloadChannelChatsCheckBox->isChecked() != r.m_reloadChannelChats ||
                         reloadChannelChatsSpinBox->value() != spinValue(r.m_reloadChannelChatsLines) ||
                         reloadClientChatsCheckBox->isChecked() != r.m_reloadClientChats ||
                         reloadClientChatsSpinBox->value() != spinValue(r.m_reloadClientChatsLines) ||
                         m_font != r.m_font;
    setChanged(changed);
}

void ChatSetupDialog::updateFontLabel() {
    QFont shown = m_font;
    if (QFontMetrics(shown).height() > kMaxLabelLineHeight) shown.setPointSize(kLabelPointSize);
    chatFontLabel->setFont(shown);
    // The text describes m_font, not the font the label is drawn in, so it names the chosen size
    // even where the label uses another one.
    const QString family = m_font.family().isEmpty() ? m_font.defaultFamily() : m_font.family();
    chatFontLabel->setText(family + QStringLiteral(", ") + QString::number(m_font.pointSize()));
}

void ChatSetupDialog::on_chatFontButton_clicked() {
    // The page may be destroyed while the font dialog is open, so self is tested before any member
    // is touched. A cancelled dialog leaves ok false and the font as it was.
    QPointer<ChatSetupDialog> self(this);
    bool ok = false;
    const QFont chosen = DialogPrompts::current().getFont(&ok, m_font, this, QString());
    if (!self || !ok) return;
    m_font = chosen;
    updateFontLabel();
    onCheckChanges();
}

void ChatSetupDialog::on_chatFontResetButton_clicked() {
    // A default-constructed QFont is the application's default font. Like a chosen font, it takes
    // effect only with apply().
    m_font = QFont();
    updateFontLabel();
    onCheckChanges();
}

// Works in two steps: the database first, for later runs, then the settings in use, so that the
// open chats follow without a restart.
void ChatSetupDialog::apply() {
    SettingsDatabase* db = SettingsDatabase::instance();
    db->setValue(kTable, QStringLiteral("MaxLines"), maxLinesSpinBox->value());
    db->setValue(kTable, QStringLiteral("LogChannelChats"), logChannelChatsCheckBox->isChecked());
    db->setValue(kTable, QStringLiteral("LogClientChats"), logClientChatsCheckBox->isChecked());
    db->setValue(kTable, QStringLiteral("LogServerChats"), logServerChatsCheckBox->isChecked());
    db->setValue(kTable, QStringLiteral("ReloadChannelChats"), reloadChannelChatsCheckBox->isChecked());
    db->setValue(kTable, QStringLiteral("ReloadChannelChatsLines"), reloadChannelChatsSpinBox->value());
    db->setValue(kTable, QStringLiteral("ReloadClientChats"), reloadClientChatsCheckBox->isChecked());
    db->setValue(kTable, QStringLiteral("ReloadClientChatsLines"), reloadClientChatsSpinBox->value());
    // The font is stored as text made by ChatSettings::fontText(), so whatever reads this key has
    // to understand that form.
    db->setValue(kTable, QStringLiteral("Font"), ChatSettings::fontText(m_font));

    ChatSettings& r = record();
    // With a tab widget the limit goes through its setter rather than straight into the record;
    // the record is written directly only when there is no widget to tell.
    if (m_chatTabWidget) m_chatTabWidget->setMaxLines(unsigned(maxLinesSpinBox->value()));
    else r.m_maxLines = quint32(maxLinesSpinBox->value());
    r.m_logChannelChats = logChannelChatsCheckBox->isChecked();
    r.m_logClientChats = logClientChatsCheckBox->isChecked();
    r.m_logServerChats = logServerChatsCheckBox->isChecked();
    r.m_reloadChannelChats = reloadChannelChatsCheckBox->isChecked();
    r.m_reloadChannelChatsLines = quint32(reloadChannelChatsSpinBox->value());
    r.m_reloadClientChats = reloadClientChatsCheckBox->isChecked();
    r.m_reloadClientChatsLines = quint32(reloadClientChatsSpinBox->value());
    // The tab widget tells its tabs only when the font really changed.
    if (m_chatTabWidget) m_chatTabWidget->setChatFont(m_font);
    else r.m_font = m_font;
    // Compares with the record updated above, not with the database, so the changed state clears
    // once the record holds the widgets' values.
    onCheckChanges();
}
