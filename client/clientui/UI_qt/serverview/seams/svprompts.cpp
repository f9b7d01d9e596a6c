/*
 * Turns a prompt request into a Qt dialog and the user's reaction into a button number, where 0 is
 * the accepting choice and -1 means cancelled or closed. Text input runs in a QInputDialog; the
 * other kinds share one message box builder, which tags buttons with an "svIndex" property that
 * the callers read back. The blocking path runs a nested event loop, so it checks that its dialog
 * still exists before reading it. The non-blocking paths leave deletion to Qt when the box closes.
 */
#include "svprompts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "foundation/guardedmodal.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "shell/messageboxlinkguard.h"

namespace {

// An explicit boxIcon wins, then a plain dialog gets no icon, and only then does the kind decide.
// An Error with WarningIcon shows Warning; with KindIcon and the MessageBox look it shows
// Critical.
QMessageBox::Icon iconOf(const SvPromptRequest& request)
{
    switch (request.boxIcon) {
    case SvPromptRequest::NoIcon: return QMessageBox::NoIcon;
    case SvPromptRequest::QuestionIcon: return QMessageBox::Question;
    case SvPromptRequest::WarningIcon: return QMessageBox::Warning;
    case SvPromptRequest::CriticalIcon: return QMessageBox::Critical;
    case SvPromptRequest::InformationIcon: return QMessageBox::Information;
    case SvPromptRequest::KindIcon: break;
    }
    if (request.look == SvPromptRequest::PlainDialog) return QMessageBox::NoIcon;
    switch (request.kind) {
    case SvPromptRequest::Warning: return QMessageBox::Warning;
    case SvPromptRequest::Question: return QMessageBox::Question;
    case SvPromptRequest::Error: return QMessageBox::Critical;
    default: return QMessageBox::Information;
    }
}

// Builds the box without showing it. Modality and deletion are left to the caller, because ask()
// deletes the box by hand while the other paths use WA_DeleteOnClose.
QMessageBox* makeBox(QWidget* parent, const SvPromptRequest& request)
{
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(request.title);
    box->setText(request.text);
    box->setIcon(iconOf(request));
    // A message box opens the links of its text by itself; server texts
    // reach it here, so their links go through the link opener instead.
    MessageBoxLinkGuard::guard(box);
    if (request.kind == SvPromptRequest::Question) {
        const QStringList texts =
            request.buttons.isEmpty() ? QStringList{QMessageBox::tr("Yes"), QMessageBox::tr("No")} : request.buttons;
        for (int i = 0; i < texts.size(); ++i) {
            // Only the first text gets AcceptRole. With two texts the second is the sole
            // RejectRole button, which Qt then uses as the escape button, so the Escape key
            // answers 1.
            QPushButton* b = box->addButton(texts.at(i), i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
            // The list position is kept on the button because Qt may arrange buttons by role and
            // platform. The answer therefore follows the request's order, not the order on screen.
            b->setProperty("svIndex", i);
            if (i == request.defaultButton) box->setDefaultButton(b);
        }
    } else {
        // Index 0 makes accepted() true when the single Ok is clicked.
        box->addButton(QMessageBox::Ok)->setProperty("svIndex", 0);
    }
    if (request.offerDoNotShowAgain) box->setCheckBox(new QCheckBox(QMessageBox::tr("Do not show again")));
    return box;
}
}  // namespace

// The answer starts as button -1 with empty text, so each early return below reports a cancelled
// question.
SvPromptAnswer SvPrompts::ask(QWidget* parent, const SvPromptRequest& request)
{
    SvPromptAnswer answer;
    if (request.kind == SvPromptRequest::TextInput) {
        // On the heap, watched: the parent (a view whose connection went)
        // may be deleted while the dialog runs, taking it along; then the
        // input counts as cancelled.
        GuardedModal<QInputDialog> guarded(parent);
        QInputDialog& dialog = *guarded.get();
        dialog.setWindowTitle(request.title);
        dialog.setLabelText(request.text);
        dialog.setTextEchoMode(request.echoMode);
        dialog.setTextValue(request.initialText);
        dialog.setWindowModality(request.modality);
        if (!request.icon.isEmpty()) dialog.setWindowIcon(IconManager::getIcon(request.icon));
        if (auto* edit = dialog.findChild<QLineEdit*>(); edit != nullptr && request.maxLength > 0)
            edit->setMaxLength(request.maxLength);
        // Looks the button up at each call and gives null while the dialog has no button box, so
        // callers must test the result.
        auto okButton = [&dialog](QDialogButtonBox::StandardButton which) -> QPushButton* {
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            return buttons != nullptr ? buttons->button(which) : nullptr;
        };
        if (!request.allowEmpty || request.okOnly) {
            // Ok follows the trimmed text: "  " disables it, " a " enables it, and the spaces stay
            // in the answer. When only okOnly brought us here, this changes nothing. The request
            // is captured by reference, so the dialog must not outlive this call.
            auto updateOk = [okButton, &request](const QString& text) {
                if (QPushButton* ok = okButton(QDialogButtonBox::Ok); ok != nullptr && !request.allowEmpty)
                    ok->setEnabled(!text.trimmed().isEmpty());
            };
            QObject::connect(&dialog, &QInputDialog::textValueChanged, &dialog, updateOk);
            // QInputDialog creates its button box when it is laid out for showing. Before that,
            // the lookups below could find no Ok or Cancel and would have no effect.
            dialog.show();
            // The signal reports changes only, so the initial text needs this one direct call;
            // otherwise an empty start would leave Ok enabled.
            updateOk(dialog.textValue());
            if (QPushButton* cancel = okButton(QDialogButtonBox::Cancel); cancel != nullptr && request.okOnly)
                cancel->hide();
        }
        const std::optional<int> result = guarded.exec();
        // No result means the dialog went away with its parent, so nothing may be read from it
        // after this point.
        if (!result) return answer;
        const bool ok = *result == QDialog::Accepted;
        // The text is filled in after a cancel too; callers have to look at accepted() before
        // using it.
        answer.text = guarded->textValue();
        // Enforces the limit even if no line edit was found above to carry it: with maxLength 3,
        // "abcd" becomes "abc".
        if (request.maxLength > 0) answer.text = answer.text.left(request.maxLength);
        answer.button = ok ? 0 : -1;
        return answer;
    }
    // The parent (a view whose connection went) may be deleted while the
    // box runs, taking the box along: then the question counts as closed.
    QPointer<QMessageBox> box = makeBox(parent, request);
    box->setWindowModality(request.modality);
    box->exec();
    if (box.isNull()) return answer;
    // Without a clicked button the answer stays -1. For three texts, a click on the last one gives
    // 2.
    if (QAbstractButton* clicked = box->clickedButton()) answer.button = clicked->property("svIndex").toInt();
    // The check box belongs to the message box, so its state must be read before the delete below.
    // It is null when the request did not offer one.
    answer.doNotShowAgain = box->checkBox() != nullptr && box->checkBox()->isChecked();
    // The box has no WA_DeleteOnClose here, so it survives exec() for the reads above and has to
    // be freed explicitly.
    delete box.data();
    return answer;
}

void SvPrompts::show(QWidget* parent, const SvPromptRequest& request)
{
    QMessageBox* box = makeBox(parent, request);
    // Nobody keeps the pointer after this method returns, so closing the box is what frees it. The
    // request's modality is not used on this path.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// The callback is invoked without a check for emptiness, so it must hold a callable.
void SvPrompts::showQuestion(QWidget* parent, const SvPromptRequest& request, std::function<void(int)> answered)
{
    QMessageBox* box = request.makeBox ? request.makeBox(parent) : nullptr;
    if (box != nullptr) {
        // makeBox() guards the boxes it builds; one supplied by the request needs the same
        // treatment here, along with the index tags.
        MessageBoxLinkGuard::guard(box);
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->setProperty("svIndex", 0);
        if (QAbstractButton* no = box->button(QMessageBox::No)) no->setProperty("svIndex", 1);
    } else {
        box = makeBox(parent, request);
    }
    // Must come before show(), since changing window flags hides a widget that is already visible.
    if (request.windowFlags != Qt::WindowFlags()) box->setWindowFlags(request.windowFlags);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    // Being a QPointer, the caller's handle turns null by itself once the box is deleted.
    if (request.shownBox != nullptr) *request.shownBox = box;
    // The box is also the context object, so the connection ends with it. The clicked button can
    // still be read here because WA_DeleteOnClose deletes the box later, not during this signal.
    QObject::connect(box, &QMessageBox::finished, box, [box, answered](int) {
        QAbstractButton* clicked = box->clickedButton();
        answered(clicked != nullptr ? clicked->property("svIndex").toInt() : -1);
    });
    box->show();
}

QWidget* SvPrompts::askChannelPassword(QWidget* parent, const SvPromptRequest& request, quint64 channelID,
                                       const QString& /*channelName*/, const QVariant& data, PasswordEntered entered)
{
    // Without the password dialog the question is a plain modal text prompt.
    const SvPromptAnswer answer = ask(parent, request);
    // The callback runs before this method returns, and not at all after a cancel. The request
    // must be of kind TextInput, as other kinds leave the text empty.
    if (answer.accepted() && entered) entered(answer.text, channelID, data);
    return nullptr;
}

void SvPrompts::showPushToTalkWarning(QWidget* parent, quint64 /*scHandlerID*/, const QString& text)
{
    // A missing setting counts as true, so the notice appears until false is stored.
    if (!SettingsDatabase::instance()->getValue(QStringLiteral("Ask"), QStringLiteral("ForcePTT"), true).toBool())
        return;
    SvPromptRequest request;
    request.key = QStringLiteral("ForcePTT");
    request.kind = SvPromptRequest::Warning;
    request.text = text;
    show(parent, request);
}
