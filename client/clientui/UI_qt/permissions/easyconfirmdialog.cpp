#include "easyconfirmdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "permissionsmanager.h"
#include "shell/morelessbutton.h"

EasyConfirmDialog::EasyConfirmDialog(PermissionsManager* permissionsManager, const QList<uint>* permissionIDs,
                                     QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("EasyConfirmDialog"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(tr("Apply permissions"));
    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* label = new QLabel(tr("<p>This group contains additional permissions which have not been set by this "
                                "dialog.</p><p>Do you want to keep or remove these permissions?</p>"),
                             this);
    label->setObjectName(QStringLiteral("label"));
    label->setMinimumWidth(280);
    label->setWordWrap(true);
    outer->addWidget(label);
    outer->addSpacerItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_moreWidget = new QWidget(this);
    m_moreWidget->setObjectName(QStringLiteral("moreWidget"));
    auto* moreLayout = new QVBoxLayout(m_moreWidget);
    moreLayout->setObjectName(QStringLiteral("verticalLayout"));
    moreLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new QTextEdit(m_moreWidget);
    m_list->setObjectName(QStringLiteral("permissionsListTextEdit"));
    m_list->setMinimumWidth(300);
    m_list->setLineWrapMode(QTextEdit::NoWrap);
    m_list->setReadOnly(true);
    m_list->setAcceptRichText(false);
    moreLayout->addWidget(m_list);
    outer->addWidget(m_moreWidget);
    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    m_moreButton = new MoreLessButton(this);
    m_moreButton->setObjectName(QStringLiteral("moreButton"));
    m_moreButton->setCheckable(true);
    m_moreButton->setAutoDefault(false);
    row->addWidget(m_moreButton);
    row->addStretch(1);
    auto* keep = new QPushButton(tr("Keep"), this);
    keep->setObjectName(QStringLiteral("keepButton"));
    keep->setAutoDefault(false);
    keep->setDefault(true);
    row->addWidget(keep);
    auto* remove = new QPushButton(tr("Remove"), this);
    remove->setObjectName(QStringLiteral("removeButton"));
    remove->setAutoDefault(false);
    row->addWidget(remove);
    outer->addLayout(row);

    connect(m_moreButton, &QPushButton::clicked, m_moreWidget, &QWidget::setVisible);
    connect(keep, &QPushButton::clicked, this, &QDialog::reject);
    connect(remove, &QPushButton::clicked, this, &QDialog::accept);
    setAttribute(Qt::WA_DeleteOnClose);
    m_moreButton->setTexts(tr("&More info"), tr("&Less info"));
    m_moreWidget->hide();
    if (!PermissionsManager::advancedPermissions()) {
        m_moreButton->hide();
        return;
    }
    QStringList names;
    for (uint id : *permissionIDs)
        names << (permissionsManager != nullptr ? permissionsManager->getPermissionName(id)
                                                : PermissionsManager::invalidPermissionName(id));
    // The names are the server's: as plain text, so markup in one can
    // neither format the list nor make it load a local file as an image.
    m_list->setPlainText(names.join(QLatin1Char('\n')));
}
