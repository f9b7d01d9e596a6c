/*
 * Takes one line of text and hands it on unchanged through a signal; the same instance can be
 * shown again once reset() has emptied the field and given it the focus.
 */
#include "permaddclientdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PermAddClientDialog::PermAddClientDialog(QWidget* parent) : QDialog(parent, Qt::WindowSystemMenuHint) {
    setWindowTitle(tr("Add client"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(tr("Enter client unique ID or database ID:")));
    m_lineEdit = new QLineEdit;
    layout->addWidget(m_lineEdit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PermAddClientDialog::onAccepted);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
}

void PermAddClientDialog::reset() {
    m_lineEdit->clear();
    m_lineEdit->setFocus(Qt::OtherFocusReason);
}

void PermAddClientDialog::onAccepted() {
    const QString text = m_lineEdit->text();
    // An empty field sends nothing and closes the dialog just as Cancel does, so this path hands
    // receivers a non-empty text.
    if (!text.isEmpty()) emit clientEntered(text);
    close();
}
