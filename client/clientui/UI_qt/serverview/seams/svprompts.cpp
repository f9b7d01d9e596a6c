#include "svprompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "foundation/iconmanager.h"

namespace {
QMessageBox* makeBox(QWidget* parent, const SvPromptRequest& request)
{
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(request.title);
    box->setText(request.text);
    switch (request.kind) {
    case SvPromptRequest::Warning: box->setIcon(QMessageBox::Warning); break;
    case SvPromptRequest::Question: box->setIcon(QMessageBox::Question); break;
    case SvPromptRequest::Error: box->setIcon(QMessageBox::Critical); break;
    default: box->setIcon(QMessageBox::Information); break;
    }
    if (request.kind == SvPromptRequest::Question) {
        const QStringList texts =
            request.buttons.isEmpty() ? QStringList{QMessageBox::tr("Yes"), QMessageBox::tr("No")} : request.buttons;
        for (int i = 0; i < texts.size(); ++i) {
            QPushButton* b = box->addButton(texts.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
            b->setProperty("svIndex", i);
            if (i == request.defaultButton) box->setDefaultButton(b);
        }
    } else {
        box->addButton(QMessageBox::Ok)->setProperty("svIndex", 0);
    }
    if (request.offerDoNotShowAgain) box->setCheckBox(new QCheckBox(QMessageBox::tr("Do not show again")));
    return box;
}
}  // namespace

SvPromptAnswer SvPrompts::ask(QWidget* parent, const SvPromptRequest& request)
{
    SvPromptAnswer answer;
    if (request.kind == SvPromptRequest::TextInput) {
        QInputDialog dialog(parent);
        dialog.setWindowTitle(request.title);
        dialog.setLabelText(request.text);
        dialog.setTextEchoMode(request.echoMode);
        dialog.setTextValue(request.initialText);
        if (!request.icon.isEmpty()) dialog.setWindowIcon(IconManager::getIcon(request.icon));
        if (auto* edit = dialog.findChild<QLineEdit*>(); edit != nullptr && request.maxLength > 0)
            edit->setMaxLength(request.maxLength);
        if (!request.allowEmpty) {
            auto updateOk = [&dialog](const QString& text) {
                if (auto* buttons = dialog.findChild<QDialogButtonBox*>())
                    if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok)) ok->setEnabled(!text.trimmed().isEmpty());
            };
            QObject::connect(&dialog, &QInputDialog::textValueChanged, &dialog, updateOk);
            dialog.show();
            updateOk(dialog.textValue());
        }
        const bool ok = dialog.exec() == QDialog::Accepted;
        answer.text = dialog.textValue();
        if (request.maxLength > 0) answer.text = answer.text.left(request.maxLength);
        answer.button = ok ? 0 : -1;
        return answer;
    }
    // The parent (a view whose connection went) may be deleted while the
    // box runs, taking the box along: then the question counts as closed.
    QPointer<QMessageBox> box = makeBox(parent, request);
    box->exec();
    if (box.isNull()) return answer;
    if (QAbstractButton* clicked = box->clickedButton()) answer.button = clicked->property("svIndex").toInt();
    answer.doNotShowAgain = box->checkBox() != nullptr && box->checkBox()->isChecked();
    delete box.data();
    return answer;
}

void SvPrompts::show(QWidget* parent, const SvPromptRequest& request)
{
    QMessageBox* box = makeBox(parent, request);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void SvPrompts::showQuestion(QWidget* parent, const SvPromptRequest& request, std::function<void(int)> answered)
{
    QMessageBox* box = makeBox(parent, request);
    if (request.windowFlags != Qt::WindowFlags()) box->setWindowFlags(request.windowFlags);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    if (request.shownBox != nullptr) *request.shownBox = box;
    QObject::connect(box, &QMessageBox::finished, box, [box, answered](int) {
        QAbstractButton* clicked = box->clickedButton();
        answered(clicked != nullptr ? clicked->property("svIndex").toInt() : -1);
    });
    box->show();
}
