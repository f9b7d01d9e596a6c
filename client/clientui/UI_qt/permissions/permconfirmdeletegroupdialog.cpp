/*
 * Asks whether a group shall be deleted and passes a yes on by a signal with the group's ID and
 * the force choice. showDialog() finds or creates the dialog in a registry keyed by parent and
 * group, and connects a new one to its parent. Accepting leads through onAccepted() to the signal;
 * closing deletes the dialog, and its destructor takes it out of the registry.
 */
#include "permconfirmdeletegroupdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/bbcodetext.h"

QHash<PermConfirmDeleteGroupDialog::Key, PermConfirmDeleteGroupDialog*>& PermConfirmDeleteGroupDialog::registry() {
    static QHash<Key, PermConfirmDeleteGroupDialog*> dialogs;
    return dialogs;
}

PermConfirmDeleteGroupDialog::PermConfirmDeleteGroupDialog(QWidget* parent, bool isTemplateGroup, uint64 groupID,
                                                           const QString& groupName)
    : QDialog(parent, Qt::WindowSystemMenuHint), m_groupID(groupID) {
    // The deletion goes through deleteLater(), so onAccepted() still finds the members alive, but
    // a pointer from showDialog() must not be kept past the closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Confirm Delete Group"));
    auto* deleteButton = new QPushButton(tr("Delete Group"));
    // Buttons in a dialog are auto-default, which makes the focused one the default. With that off
    // for both, Delete stays the default button wherever the focus is.
    deleteButton->setAutoDefault(false);
    deleteButton->setDefault(true);
    auto* abortButton = new QPushButton(tr("Abort"));
    abortButton->setAutoDefault(false);
    abortButton->setDefault(false);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(deleteButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(abortButton, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::accepted, this, &PermConfirmDeleteGroupDialog::onAccepted);

    auto* layout = new QVBoxLayout(this);
    // The name is the server's text: escaped, so markup in it reads as
    // written inside the sentence's own markup.
    const QString name = escapeHtml(groupName, false);
    m_label = new QLabel(isTemplateGroup
                             ? tr("<p style=\"color:red;\">You are about to delete the template group "
                                  "<strong>%1</strong>.<br>This can ruin your permissions setup.</p>")
                                   .arg(name)
                             : tr("<p>Please confirm deleting group <strong>%1</strong>.</p>").arg(name));
    m_label->setTextFormat(Qt::RichText);
    layout->addWidget(m_label);
    layout->addSpacing(10);
    // For a template group the pointer stays null, and onAccepted() then reports force as false.
    if (!isTemplateGroup) {
        m_forceCheckBox = new QCheckBox(tr("Delete even if there are clients in the group"), this);
        layout->addWidget(m_forceCheckBox);
        layout->addSpacing(10);
    }
    layout->addWidget(buttons);
    abortButton->setFocus();
}

PermConfirmDeleteGroupDialog::~PermConfirmDeleteGroupDialog() {
    // A dialog made by the constructor alone was never registered, so the entry is removed only if
    // it is this one.
    if (registry().value(m_key) == this) registry().remove(m_key);
}

PermConfirmDeleteGroupDialog* PermConfirmDeleteGroupDialog::showDialog(QWidget* parent, bool isTemplateGroup,
                                                                       uint64 groupID, const QString& groupName) {
    const Key key{parent, groupID};
    // An open dialog is reused as it stands, with the name and kind from the call that created it,
    // and is not connected a second time.
    PermConfirmDeleteGroupDialog* dialog = registry().value(key, nullptr);
    if (dialog == nullptr) {
        dialog = new PermConfirmDeleteGroupDialog(parent, isTemplateGroup, groupID, groupName);
        dialog->setWindowFlag(Qt::Window);
        // A parent without the slot gets no connection. indexOfSlot() wants the normalized
        // signature, without spaces, and the signal, the slot and these strings must keep the same
        // spelling.
        if (parent != nullptr &&
            parent->metaObject()->indexOfSlot("onPermConfirmDeleteGroupAccepeted(uint64,bool)") >= 0)
            connect(dialog, SIGNAL(permConfirmDeleteGroupAccepeted(uint64, bool)), parent,
                    SLOT(onPermConfirmDeleteGroupAccepeted(uint64, bool)));
        registry().insert(key, dialog);
        dialog->m_key = key;
    }
    dialog->show();
    // show() does nothing for a dialog that is already visible, so a reused one has to be brought
    // to the front.
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void PermConfirmDeleteGroupDialog::onAccepted() {
    emit permConfirmDeleteGroupAccepeted(m_groupID, m_forceCheckBox != nullptr && m_forceCheckBox->isChecked());
}
