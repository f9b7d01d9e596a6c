#include "passworddialog.h"
#include "ui_passworddialog.h"

#include <QLabel>
#include <QLineEdit>

#include "foundation/bbcodetext.h"
#include "widgets/initialgeometry.h"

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
      m_data(data),
      m_ui(std::make_unique<Ui::PasswordDialog>()) {
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->channelLabel->setText(QStringLiteral("<b>") + escapeHtml(channelName, false) + QStringLiteral("</b>"));
    registry().insert(m_key, this);
    // The form's size where the style's texts fit into it.
    initialgeometry::apply(this, QSize(266, 91));
}

PasswordDialog::~PasswordDialog() {
    auto it = registry().find(m_key);
    if (it != registry().end() && it.value() == this) registry().erase(it);
}

void PasswordDialog::accept() {
    emit passwordDataEntered(m_ui->passwordlineEdit->text(), m_channelId, m_data);
    QDialog::accept();
}
