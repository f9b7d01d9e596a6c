#include "changemasterpassworddialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "dialogprompts.h"
#include "foundation/filehelpers.h"

namespace {
// At least six characters (code points, not bytes or UTF-16 units).
constexpr qsizetype kMinimumLength = 6;

qsizetype codePoints(const QString& text) {
    return static_cast<qsizetype>(text.toUcs4().size());
}

QLineEdit* passwordField(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}
}  // namespace

ChangeMasterPasswordDialog::ChangeMasterPasswordDialog(const QString& currentPassword, QWidget* parent)
    : QDialog(parent), m_currentPassword(currentPassword) {
    setObjectName(QStringLiteral("ChangeMasterPasswordDialog"));
    setWindowTitle(tr("Change Master Password"));
    setWindowModality(Qt::WindowModal);
    resize(484, 257);

    auto* label4 = new QLabel(
        tr("A Master Password is used to protect sensitive information like your identities and passwords. If you "
           "create a Master Password you will be asked to enter it every time Vocamesh starts up."));
    label4->setObjectName(QStringLiteral("label_4"));
    label4->setWordWrap(true);
    auto* label5 = new QLabel(
        tr("If you forget your Master Password your sensitive information can never be retrieved. Please make sure "
           "to remember your Master Password carefully! Your password must be at least 6 characters long."));
    label5->setObjectName(QStringLiteral("label_5"));
    label5->setWordWrap(true);
    QFont bold = label5->font();
    bold.setBold(true);
    label5->setFont(bold);

    m_currentPasswordLineEdit = passwordField("currentPasswordLineEdit");
    m_newPasswordLineEdit = passwordField("newPasswordLineEdit");
    m_checkPasswordLineEdit = passwordField("checkPasswordLineEdit");
    const auto label = [](const QString& text, const char* name, QWidget* buddy) {
        auto* l = new QLabel(text);
        l->setObjectName(QLatin1String(name));
        l->setBuddy(buddy);
        return l;
    };
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));

    auto* grid = new QGridLayout(this);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->setSizeConstraint(QLayout::SetMinimumSize);
    texts->addWidget(label4);
    texts->addWidget(label5);
    texts->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addLayout(texts, 0, 0, 1, 2);
    grid->addWidget(label(tr("Current password:"), "label", m_currentPasswordLineEdit), 1, 0);
    grid->addWidget(m_currentPasswordLineEdit, 1, 1);
    grid->addWidget(label(tr("Enter new password:"), "label_2", m_newPasswordLineEdit), 2, 0);
    grid->addWidget(m_newPasswordLineEdit, 2, 1);
    grid->addWidget(label(tr("Re-enter password:"), "label_3", m_checkPasswordLineEdit), 3, 0);
    grid->addWidget(m_checkPasswordLineEdit, 3, 1);
    grid->addWidget(m_buttonBox, 4, 0, 1, 2);
    setTabOrder(m_currentPasswordLineEdit, m_newPasswordLineEdit);
    setTabOrder(m_newPasswordLineEdit, m_checkPasswordLineEdit);
    setTabOrder(m_checkPasswordLineEdit, m_buttonBox);

    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit* edit : {m_currentPasswordLineEdit, m_newPasswordLineEdit, m_checkPasswordLineEdit})
        connect(edit, &QLineEdit::textChanged, this, &ChangeMasterPasswordDialog::onPasswordChanged);

    if (m_currentPassword.isEmpty()) {
        m_currentPasswordLineEdit->hide();
        syncLabelBuddyVisibility(this);
    }
    onPasswordChanged();
}

void ChangeMasterPasswordDialog::onPasswordChanged() {
    const bool currentOk = m_currentPassword.isEmpty() || m_currentPasswordLineEdit->text() == m_currentPassword;
    const QString fresh = m_newPasswordLineEdit->text();
    const bool newOk = fresh == m_checkPasswordLineEdit->text() && codePoints(fresh) >= kMinimumLength;
    m_newPasswordLineEdit->setEnabled(currentOk);
    m_checkPasswordLineEdit->setEnabled(currentOk);
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(currentOk && newOk);
}

QString ChangeMasterPasswordDialog::newPassword() const {
    return m_newPasswordLineEdit->text();
}

bool ChangeMasterPasswordDialog::getNewPassword(const QString& currentPassword, QString& newPassword,
                                                QWidget* parent) {
    ChangeMasterPasswordDialog dialog(currentPassword, parent);
    if (DialogPrompts::current().exec(&dialog) != QDialog::Accepted) return false;
    newPassword = dialog.newPassword();
    return true;
}
