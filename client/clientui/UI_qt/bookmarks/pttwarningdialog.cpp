#include "pttwarningdialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "foundation/settings/settingsdatabase.h"

namespace {
const QString kAskGroup = QStringLiteral("Ask");
const QString kKey = QStringLiteral("ForcePTT");
}  // namespace

QHash<quint64, PTTWarningDialog*>& PTTWarningDialog::registry() {
    static QHash<quint64, PTTWarningDialog*> dialogs;
    return dialogs;
}

PTTWarningDialog* PTTWarningDialog::openDialog(quint64 serverConnectionHandlerID) {
    return registry().value(serverConnectionHandlerID, nullptr);
}

void PTTWarningDialog::showWarning(quint64 serverConnectionHandlerID, const QString& text, QWidget* parent) {
    if (PTTWarningDialog* open = openDialog(serverConnectionHandlerID)) {
        open->m_label->setText(text);
        open->show();
        return;
    }
    if (!SettingsDatabase::instance()->getValue(kAskGroup, kKey, true).toBool()) return;
    auto* dialog = new PTTWarningDialog(serverConnectionHandlerID, text, parent);
    dialog->show();
}

PTTWarningDialog::PTTWarningDialog(quint64 serverConnectionHandlerID, const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_handlerId(serverConnectionHandlerID) {
    setWindowTitle(tr("Information"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto* iconLabel = new QLabel;
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    if (!icon.isNull()) iconLabel->setPixmap(icon.pixmap(size, size));
    m_label = new QLabel(text);
    m_label->setWordWrap(true);
    m_checkBox = new QCheckBox(tr("Do not show again"));
    auto* ok = new QPushButton(tr("OK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(iconLabel);
    top->addSpacing(8);
    top->addWidget(m_label);
    layout->addLayout(top);
    layout->addSpacing(8);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_checkBox);
    bottom->addStretch();
    bottom->addWidget(ok);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    registry().insert(m_handlerId, this);
}

PTTWarningDialog::~PTTWarningDialog() {
    if (m_checkBox->isChecked()) SettingsDatabase::instance()->setValue(kAskGroup, kKey, false);
    auto it = registry().find(m_handlerId);
    if (it != registry().end() && it.value() == this) registry().erase(it);
}

QString PTTWarningDialog::text() const {
    return m_label->text();
}
