/*
 * Builds a message-box-like confirmation by hand and runs it from ask(), which first looks in the
 * settings for a reason not to ask at all. Only when none is found does it create the dialog, run
 * it through DialogPrompts and turn the result into 1 or 0. A ticked check box is written back
 * under the caller's key, where the next ask() finds it. Each dialog also enters itself in a
 * shared set for as long as it exists.
 */
#include "areyousuredialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "widgets/dialogprompts.h"
#include "shell/linkopener.h"
#include "foundation/settings/settingsdatabase.h"

namespace {
const QString kAskGroup = QStringLiteral("Ask");

QSet<AreYouSureDialog*>& dialogs() {
    static QSet<AreYouSureDialog*> set;
    return set;
}
}  // namespace

// This is the live set, not a snapshot: deleting a dialog removes its entry, so a loop that closes
// dialogs should walk a copy.
const QSet<AreYouSureDialog*>& AreYouSureDialog::openDialogs() {
    return dialogs();
}

AreYouSureDialog::AreYouSureDialog(const QString& title, const QString& text, bool showCheckBox, QWidget* parent,
                                   bool okOnly, Qt::TextFormat format)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    dialogs().insert(this);
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setModal(true);

    auto* label = new QLabel;
    label->setTextFormat(format);
    label->setText(text);
    label->setObjectName(QStringLiteral("qt_msgbox_label"));
    label->setTextInteractionFlags(
        Qt::TextInteractionFlags(style()->styleHint(QStyle::SH_MessageBox_TextInteractionFlags, nullptr, this)));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Callers put server text here: links go through the program's opener,
    // which opens web and server links and asks about anything else.
    label->setOpenExternalLinks(false);
    connect(label, &QLabel::linkActivated, this, &AreYouSureDialog::onLinkActivated);
    label->setContentsMargins(2, 0, 0, 0);
    label->setIndent(9);

    auto* iconLabel = new QLabel;
    iconLabel->setObjectName(QStringLiteral("qt_msgboxex_icon_label"));
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this);
    if (!icon.isNull()) {
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        iconLabel->setPixmap(icon.pixmap(size, size));
    }

    m_checkBox = new QCheckBox(tr("Do not show again"));
    m_checkBox->setVisible(showCheckBox);

    auto* buttonBox = new QDialogButtonBox;
    buttonBox->setObjectName(QStringLiteral("qt_msgbox_buttonbox"));
    buttonBox->setCenterButtons(style()->styleHint(QStyle::SH_MessageBox_CenterButtons, nullptr, this));
    if (okOnly) {
        QPushButton* ok = buttonBox->addButton(QDialogButtonBox::Ok);
        ok->setAutoDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    } else {
        QPushButton* yes = buttonBox->addButton(QDialogButtonBox::Yes);
        QPushButton* no = buttonBox->addButton(QDialogButtonBox::No);
        yes->setAutoDefault(true);
        connect(yes, &QPushButton::clicked, this, &QDialog::accept);
        connect(no, &QPushButton::clicked, this, &QDialog::reject);
    }

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(iconLabel);
    top->addWidget(label);
    layout->addLayout(top);
    layout->addSpacing(12);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_checkBox);
    bottom->addWidget(buttonBox);
    layout->addLayout(bottom);
    // Ties the dialog to its size hint: it grows with the text and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

AreYouSureDialog::~AreYouSureDialog() {
    dialogs().remove(this);
}

bool AreYouSureDialog::doNotShowAgain() const {
    return m_checkBox->isChecked();
}

void AreYouSureDialog::onLinkActivated(const QString& link) {
    LinkOpener::open(link);
}

// The stored bool has two meanings. With rememberAnswer it is the answer itself: No with the box
// ticked stores false, and later calls return 0. Without it, the value says whether to keep
// asking: a ticked box stores false whichever button was pressed, and later calls return 1. A key
// must therefore be used with the same mode everywhere. An empty key reads and writes nothing and
// hides the check box.
int AreYouSureDialog::ask(const QString& title, const QString& text, const QString& key, QWidget* parent,
                          bool rememberAnswer, bool okOnly, Qt::TextFormat format) {
    SettingsDatabase* db = SettingsDatabase::instance();
    if (rememberAnswer) {
        // exists() separates "never answered" from a stored No; the value alone could not, as a
        // missing entry reads as the default true.
        if (!key.isEmpty() && db->exists(kAskGroup, key)) return db->getValue(kAskGroup, key, true).toBool() ? 1 : 0;
    } else if (!key.isEmpty() && !db->getValue(kAskGroup, key, true).toBool()) {
        return 1;
    }

    QPointer<AreYouSureDialog> dialog = new AreYouSureDialog(title, text, !key.isEmpty(), parent, okOnly, format);
    const int result = DialogPrompts::current().exec(dialog);
    // The parent may have gone while the dialog ran, taking it along.
    if (dialog.isNull()) return 0;
    const bool accepted = result == QDialog::Accepted;
    // The check box belongs to the dialog, so it has to be read before the delete below.
    if (!key.isEmpty() && dialog->doNotShowAgain()) db->setValue(kAskGroup, key, rememberAnswer ? accepted : false);
    delete dialog.data();
    return accepted ? 1 : 0;
}
