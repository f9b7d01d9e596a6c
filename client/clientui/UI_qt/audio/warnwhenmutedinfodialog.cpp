/*
 * Shows a one-time explanation of the beep for talking while muted, and lets the user turn that
 * beep off. Constructing the dialog records it as shown, in the settings and in two file-wide
 * flags, so later queries answer from memory. A reset drops the stored mark and makes the next
 * query read the settings again.
 */
#include "audio/warnwhenmutedinfodialog.h"

#include <QStyle>

#include "foundation/settings/settingsdatabase.h"

namespace {
bool g_shown = false;
bool g_loaded = false;
const QString kMisc = QStringLiteral("Misc");
const QString kShownKey = QStringLiteral("WarnWhenMutedInfoShown");
}  // namespace

WarnWhenMutedInfoDialog::WarnWhenMutedInfoDialog(QWidget* owner) : QDialog(owner), m_owner(owner) {
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    iconLabel->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(size, size));
    infoLabel->setText(
        tr("<p>You are talking while your microphone is muted.</p><p>Occasionally one might forget that the "
           "microphone has been muted and continue talking, but nothing will be heard by others.</p><p>Vocamesh can "
           "warn you with a \"Beep\" sound when this happens. This can be useful when running a fullscreen "
           "application and the Vocamesh client is not visible.</p><p>Do you want to disable this feature or keep it "
           "enabled? This can be changed anytime in the Applications page in the options.</p>"));
    // Set on construction rather than on closing, so a query made while the dialog is still open
    // already gets true.
    g_shown = true;
    g_loaded = true;
    SettingsDatabase::instance()->setValue(kMisc, kShownKey, true);
    // Accepting means disabling here; rejecting or closing the dialog leaves the warning setting
    // as it was.
    connect(this, &QDialog::accepted, this, &WarnWhenMutedInfoDialog::onDisableWarn);
}

WarnWhenMutedInfoDialog::~WarnWhenMutedInfoDialog() = default;

bool WarnWhenMutedInfoDialog::showIfNeeded() {
    if (!g_loaded) {
        g_shown = SettingsDatabase::instance()->getValue(kMisc, kShownKey, false).toBool();
        g_loaded = true;
    }
    return g_shown;
}

void WarnWhenMutedInfoDialog::resetShown() {
    SettingsDatabase::instance()->remove(kMisc, kShownKey);
    // g_shown may stay true until the next showIfNeeded(), which finds no entry and falls back to
    // false.
    g_loaded = false;
}

void WarnWhenMutedInfoDialog::onDisableWarn() {
    SettingsDatabase::instance()->setValue(QStringLiteral("Application"), QStringLiteral("WarnTalkMuted"), false);
    emit warningDisabled();
}
