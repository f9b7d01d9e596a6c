/*
 * Asks for a group name and one entry of a combo box and sends both in a single signal. A static
 * table keyed by the parent widget makes a second request raise the open dialog instead of
 * building another. The dialog deletes itself when closed, and its destructor clears its table
 * entry. QDialog defers that deletion, so onAccepted() can still read the input fields.
 */
#include "groupadddialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "permchunks.h"
#include "permissionsmanager.h"

namespace {
constexpr int kMaxGroupName = 30;
}

QHash<QWidget*, GroupAddDialog*>& GroupAddDialog::registry() {
    static QHash<QWidget*, GroupAddDialog*> dialogs;
    return dialogs;
}

GroupAddDialog::GroupAddDialog(bool serverGroups, QWidget* parent)
    : QDialog(parent), m_advanced(PermissionsManager::advancedPermissions()), m_registeredParent(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    registry().insert(parent, this);
    setWindowTitle(serverGroups ? tr("Add Server Group") : tr("Add Channel Group"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(serverGroups ? tr("Enter Server Group name") : tr("Enter Channel Group name")));
    m_nameLineEdit = new QLineEdit;
    m_nameLineEdit->setMaxLength(kMaxGroupName);
    layout->addWidget(m_nameLineEdit);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(m_advanced ? tr("Create group using this type:")
                                            : tr("Create group using this template:")));
    m_comboBox = new QComboBox;
    if (m_advanced) {
        // The item data, not the row or the label, is what onAccepted() reads, so entries can be
        // moved or translated without changing the answer.
        m_comboBox->addItem(QIcon(), tr("Regular group"), 1);
        m_comboBox->addItem(QIcon(), tr("Template group"), 0);
        if (serverGroups) m_comboBox->addItem(QIcon(), tr("ServerQuery group"), 2);
    } else if (serverGroups) {
        // Template names are shown as the templates call themselves.
        m_comboBox->addItem(QIcon(), QStringLiteral("Server Admin"), 0);
        m_comboBox->addItem(QIcon(), QStringLiteral("Normal"), 1);
        m_comboBox->addItem(QIcon(), QStringLiteral("Guest"), 2);
    } else {
        m_comboBox->addItem(QIcon(), QStringLiteral("Channel Admin"), 0);
        m_comboBox->addItem(QIcon(), QStringLiteral("Operator"), 1);
        m_comboBox->addItem(QIcon(), QStringLiteral("Voice"), 2);
        m_comboBox->addItem(QIcon(), QStringLiteral("Channel Guest"), 3);
    }
    layout->addWidget(m_comboBox);
    layout->addSpacing(8);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(this, &QDialog::accepted, this, &GroupAddDialog::onAccepted);
}

GroupAddDialog::~GroupAddDialog() {
    // Inserting a second dialog for the same parent replaces the first one's entry; without the
    // comparison the older dialog would remove the newer one's.
    if (registry().value(m_registeredParent) == this) registry().remove(m_registeredParent);
}

void GroupAddDialog::showGroupAddDialog(bool serverGroups, PermChunkGroups* parent) {
    // An open dialog keeps the kind it was built with; serverGroups takes effect when a new one is
    // made.
    GroupAddDialog* dialog = registry().value(parent, nullptr);
    if (dialog == nullptr) {
        dialog = new GroupAddDialog(serverGroups, parent);
        dialog->setWindowFlag(Qt::Window);
        connect(dialog, &GroupAddDialog::groupAddDialogAccepted, parent, &PermChunkGroups::onGroupAddDialogAccepted);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void GroupAddDialog::onAccepted() {
    QString name = m_nameLineEdit->text();
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    name = name.left(kMaxGroupName);
    const int code = m_comboBox->currentData().toInt();
    // The advanced mode sends the chosen type with template -1. Otherwise the type is fixed at 1
    // and the choice is the template, so "Guest" for server groups sends type 1 and template 2.
    if (m_advanced)
        emit groupAddDialogAccepted(name, code, -1);
    else
        emit groupAddDialogAccepted(name, 1, code);
}
