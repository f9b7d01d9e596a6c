/*
 * Lets the user choose where a group is copied to and emits the choice as a result structure.
 * showDialog() creates or reuses a dialog, and the constructor fills the fields from its own copy
 * of the group map. Picking a target rewrites the name and type fields, and an existing group
 * locks both. On accept, onAccepted() builds the result from the target row, asks first if a
 * template or ServerQuery group would be overwritten, and emits it.
 */
#include "permgroupcopydialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

#include "permlog.h"
#include "foundation/bbcodetext.h"
#include "foundation/iconmanager.h"
#include "permissionsmanager.h"
#include "permseams.h"

namespace {

// Used both as the limit of the name field and by copyName(). If the field's limit were lower,
// setText() would cut the end of the suffix off.
constexpr int kMaxGroupName = 30;

// Takes the same room as a real icon, so the texts of rows with and without a picture line up.
QIcon transparentIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}

// Shortens the source and never the suffix, so the numbers that tell copies apart survive.
// "(Copy)" has 6 characters, which leaves 30 - 1 - 6 = 23 for the source; "(Copy 2)" has 8 and
// leaves 21.
QString copyName(const QString& source, const QString& suffix) {
    return source.left(kMaxGroupName - 1 - suffix.size()) + QLatin1Char(' ') + suffix;
}

}  // namespace

QHash<PermGroupCopyDialog::Key, PermGroupCopyDialog*>& PermGroupCopyDialog::registry() {
    static QHash<Key, PermGroupCopyDialog*> dialogs;
    return dialogs;
}

PermGroupCopyDialog::PermGroupCopyDialog(bool serverGroups, uint64 sourceGroupID, const GroupMap& groups,
                                         QWidget* parent)
    : QDialog(parent), m_serverGroups(serverGroups), m_sourceGroupID(sourceGroupID), m_groups(groups) {
    setObjectName(QStringLiteral("PermGroupCopyDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(serverGroups ? tr("Copy Server Group") : tr("Copy Channel Group"));

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    // Ties the dialog to its size hint, so it shrinks when the target rows are hidden and cannot
    // be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_copyFromLabel = new QLabel;
    m_copyFromLabel->setObjectName(QStringLiteral("copyFromLabel"));
    // The group's name is the server's text: escaped, so that markup in it
    // is shown as written and no image it names is read.
    m_copyFromLabel->setTextFormat(Qt::RichText);
    m_copyFromLabel->setText(
        tr("Copying group <span style=\"font-weight:bold;\">%1</span>").arg(escapeHtml(sourceGroupName(), false)));
    layout->addWidget(m_copyFromLabel);
    layout->addSpacing(12);

    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* nameLabel = new QLabel(tr("Target &Name:"));
    nameLabel->setObjectName(QStringLiteral("label"));
    m_groupNameLineEdit = new QLineEdit;
    m_groupNameLineEdit->setObjectName(QStringLiteral("groupNameLineEdit"));
    m_groupNameLineEdit->setMaxLength(kMaxGroupName);
    nameLabel->setBuddy(m_groupNameLineEdit);
    m_targetGroupLabel = new QLabel(tr("Target &group:"));
    m_targetGroupLabel->setObjectName(QStringLiteral("targetGroupLabel"));
    m_targetGroupComboBox = new QComboBox;
    m_targetGroupComboBox->setObjectName(QStringLiteral("targetGroupComboBox"));
    m_targetGroupLabel->setBuddy(m_targetGroupComboBox);
    m_targetTypeLabel = new QLabel(tr("Target &type:"));
    m_targetTypeLabel->setObjectName(QStringLiteral("targetTypeLabel"));
    m_targetTypeComboBox = new QComboBox;
    m_targetTypeComboBox->setObjectName(QStringLiteral("targetTypeComboBox"));
    m_targetTypeLabel->setBuddy(m_targetTypeComboBox);
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_groupNameLineEdit, 0, 1);
    grid->addWidget(m_targetGroupLabel, 1, 0);
    grid->addWidget(m_targetGroupComboBox, 1, 1);
    grid->addWidget(m_targetTypeLabel, 2, 0);
    grid->addWidget(m_targetTypeComboBox, 2, 1);
    layout->addLayout(grid);
    layout->addSpacing(12);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    row->addWidget(buttons);
    layout->addLayout(row);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_groupNameLineEdit->setText(defaultCopyName());
    // The new group must stay at row 0: the slot and onAccepted() both take an index above 0 to
    // mean an existing group. It carries no ID.
    m_targetGroupComboBox->addItem(transparentIcon(), tr("New group"));
    // QMap iterates in order of group ID. The source is skipped, so row numbers do not match map
    // positions, and the ID travels as item data.
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it) {
        if (it.key() == m_sourceGroupID) continue;
        QIcon icon;
        // The type numbers are those of the type box below: 0 template, 1 regular, 2 ServerQuery.
        // An unknown type gets an empty icon.
        switch (it.value().second) {
        case 0: icon = IconManager::getIcon(QStringLiteral("16x16_channel_expand_all.png")); break;
        case 1: icon = transparentIcon(); break;
        case 2: icon = IconManager::getIcon(QStringLiteral("16x16_server_query.png")); break;
        default: break;
        }
        m_targetGroupComboBox->addItem(icon, it.value().first, QVariant::fromValue<quint64>(it.key()));
    }
    // Row and type are not the same number: row 0 holds type 1 and row 1 holds type 0, so the type
    // must be read from the item data. Regular comes first because row 0 is the preset for a new
    // group.
    m_targetTypeComboBox->addItem(tr("Regular group"), 1);
    m_targetTypeComboBox->addItem(tr("Template group"), 0);
    if (m_serverGroups) m_targetTypeComboBox->addItem(tr("ServerQuery group"), 2);
    // Connected only after filling, since adding the first item already changes the current index
    // from -1 to 0 and would run the slot before the type box has its entries. The default name is
    // therefore set by hand above.
    connect(m_targetGroupComboBox, &QComboBox::currentIndexChanged, this,
            &PermGroupCopyDialog::on_targetGroupComboBox_currentIndexChanged);

    // The boxes still exist and stay at row 0, so onAccepted() can read them as usual and yields a
    // new regular group.
    if (!PermissionsManager::advancedPermissions()) {
        for (QWidget* w : {static_cast<QWidget*>(m_targetGroupComboBox), static_cast<QWidget*>(m_targetTypeComboBox),
                           static_cast<QWidget*>(m_targetGroupLabel), static_cast<QWidget*>(m_targetTypeLabel)}) {
            w->setEnabled(false);
            w->hide();
        }
    }
    connect(this, &QDialog::accepted, this, &PermGroupCopyDialog::onAccepted);
}

PermGroupCopyDialog::~PermGroupCopyDialog() {
    // Leaves the entry alone if another dialog is registered under this key.
    if (registry().value(m_key) == this) registry().remove(m_key);
}

PermGroupCopyDialog* PermGroupCopyDialog::showDialog(bool serverGroups, uint64 sourceGroupID, const GroupMap& groups,
                                                     QObject* owner) {
    // An owner that is not a widget gives null here: the dialog then has no parent, but the owner
    // is still connected.
    QWidget* ownerWidget = qobject_cast<QWidget*>(owner);
    const Key key{ownerWidget, sourceGroupID};
    // While a dialog is open, the groups passed in a further call are not used; it keeps the map
    // it was created with.
    PermGroupCopyDialog* dialog = registry().value(key, nullptr);
    if (dialog == nullptr) {
        dialog = new PermGroupCopyDialog(serverGroups, sourceGroupID, groups, ownerWidget);
        dialog->setWindowFlag(Qt::Window);
        // The result lives on the dialog's stack during the emission only.
        if (owner != nullptr)
            connect(dialog, SIGNAL(permGroupCopyDialogAccepted(PermGroupCopyDialogResult*)), owner,
                    SLOT(onPermGroupCopyDialogAccepted(PermGroupCopyDialogResult*)), Qt::DirectConnection);
        registry().insert(key, dialog);
        dialog->m_key = key;
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

// An ID that is not in the map gives an empty name, and the proposed copy is then just a space and
// the suffix.
QString PermGroupCopyDialog::sourceGroupName() const {
    return m_groups.value(m_sourceGroupID).first;
}

// Tries suffixes until no group has the name. With "Admin" and "Admin (Copy)" present, the first
// try is taken, counter becomes 2 and "Admin (Copy 2)" is returned. The loop ends because each
// number gives a new name and the map is finite. Names are compared exactly, with case.
QString PermGroupCopyDialog::defaultCopyName() const {
    const QString source = sourceGroupName();
    QString suffix = QStringLiteral("(Copy)");
    QString name = copyName(source, suffix);
    int counter = 1;
    auto taken = [this](const QString& candidate) {
        for (const auto& group : m_groups)
            if (group.first == candidate) return true;
        return false;
    };
    while (taken(name)) {
        ++counter;
        suffix = QStringLiteral("(Copy %1)").arg(counter);
        name = copyName(source, suffix);
    }
    return name;
}

void PermGroupCopyDialog::on_targetGroupComboBox_currentIndexChanged(int index) {
    // Also covers -1, no current row. Coming back to the new group replaces a name typed earlier
    // with the default one.
    if (index <= 0) {
        m_groupNameLineEdit->setText(defaultCopyName());
        m_groupNameLineEdit->setEnabled(true);
        m_targetTypeComboBox->setCurrentIndex(0);
        m_targetTypeComboBox->setEnabled(true);
        return;
    }
    const uint64 id = m_targetGroupComboBox->itemData(index).toULongLong();
    m_groupNameLineEdit->setText(m_groups.value(id).first);
    m_groupNameLineEdit->setEnabled(false);
    const int typeIndex = m_targetTypeComboBox->findData(m_groups.value(id).second);
    // A type the box does not offer, such as 2 for channel groups, leaves the shown type as it
    // was. The result is not affected, as onAccepted() takes the type of an existing group from
    // the map.
    if (typeIndex >= 0) m_targetTypeComboBox->setCurrentIndex(typeIndex);
    m_targetTypeComboBox->setEnabled(false);
}

void PermGroupCopyDialog::onAccepted() {
    PermGroupCopyDialogResult result;
    result.sourceGroupID = m_sourceGroupID;
    if (!PermissionsManager::advancedPermissions()) {
        // The switch may have gone off while a target was chosen; that is
        // the user's doing, not a broken program.
        if (m_targetGroupComboBox->currentIndex() != 0) permlog::assertion(QStringLiteral("!targetGroupComboBox->currentIndex()"));
        if (m_targetTypeComboBox->currentIndex() != 0) permlog::assertion(QStringLiteral("!targetTypeComboBox->currentIndex()"));
    }
    const int index = m_targetGroupComboBox->currentIndex();
    if (index > 0) {
        const uint64 id = m_targetGroupComboBox->itemData(index).toULongLong();
        // Taken from the row and not from the name field, which cuts text beyond 30 characters.
        result.name = m_targetGroupComboBox->itemText(index);
        result.targetGroupID = id;
        result.type = m_groups.value(id).second;
        // A regular group, type 1, is overwritten without this question.
        if (result.type == 0 || result.type == 2) {
            const QString kind = result.type == 0 ? QStringLiteral("template") : QStringLiteral("ServerQuery");
            if (!PermSeams::current().confirmOverwrite(
                    this, tr("You are about to overwrite a %1 group.\nDo you want to continue?").arg(kind))) {
                // A refusal does not stop the emission below: the dialog is already accepted, so
                // the receiver learns of it only by the empty name and must test for that. The
                // source ID stays set.
                result.name.clear();
                result.targetGroupID = 0;
                result.type = 0;
            }
        }
    } else {
        // The target ID keeps its 0 here. A name field left empty gives the same empty name as a
        // refused overwrite.
        result.name = m_groupNameLineEdit->text();
        result.type = m_targetTypeComboBox->currentData().toInt();
    }
    emit permGroupCopyDialogAccepted(&result);
}
