#include "passworddialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "foundation/bbcodetext.h"

QHash<PasswordDialog::Key, PasswordDialog*>& PasswordDialog::registry() {
    static QHash<Key, PasswordDialog*> dialogs;
    return dialogs;
}

PasswordDialog* PasswordDialog::openDialog(QWidget* parent, quint64 channelId) {
    return registry().value(Key(parent, channelId), nullptr);
}

PasswordDialog* PasswordDialog::showDialog(QWidget* parent, quint64 channelId, const QString& channelName,
                                           const QVariant& data) {
    // Channel ids are only unique within one server, so the dialog belongs
    // to the asking view as well: another server's request for the same id
    // gets its own dialog.
    if (PasswordDialog* open = openDialog(parent, channelId)) {
        open->show();
        open->raise();
        open->activateWindow();
        return nullptr;
    }
    auto* dialog = new PasswordDialog(parent, channelId, channelName, data);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

PasswordDialog::PasswordDialog(QWidget* parent, quint64 channelId, const QString& channelName, const QVariant& data)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_key(parent, channelId),
      m_channelId(channelId),
      m_data(data) {
    setObjectName(QStringLiteral("passwordDialog"));
    setWindowTitle(tr("Channel Password"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(266, 91);

    auto* label = new QLabel(tr("Enter Password for Channel:"));
    label->setObjectName(QStringLiteral("label"));
    auto* channelLabel = new QLabel(QStringLiteral("<b>") + escapeHtml(channelName, false) + QStringLiteral("</b>"));
    channelLabel->setObjectName(QStringLiteral("channelLabel"));
    channelLabel->setTextFormat(Qt::RichText);
    m_passwordLineEdit = new QLineEdit;
    m_passwordLineEdit->setObjectName(QStringLiteral("passwordlineEdit"));
    m_passwordLineEdit->setEchoMode(QLineEdit::Password);
    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(channelLabel, 0, 1);
    layout->addWidget(m_passwordLineEdit, 1, 0, 1, 2);
    layout->addWidget(buttonBox, 2, 0, 1, 2);

    registry().insert(m_key, this);
}

PasswordDialog::~PasswordDialog() {
    auto it = registry().find(m_key);
    if (it != registry().end() && it.value() == this) registry().erase(it);
}

void PasswordDialog::accept() {
    emit passwordDataEntered(m_passwordLineEdit->text(), m_channelId, m_data);
    QDialog::accept();
}
