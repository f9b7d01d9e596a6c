#include "serverviewprompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "areyousuredialog.h"
#include "foundation/iconmanager.h"
#include "foundation/settings/settingsdatabase.h"
#include "passworddialog.h"
#include "pttwarningdialog.h"
#include "shell/linkopener.h"
#include "shell/messagedialog.h"
#include "widgets/improvedinputdialog.h"

namespace {

// ImprovedInputDialog takes the line edit's own limit for "no limit".
constexpr int kNoLengthLimit = 32767;

int messageKindOf(SvPromptRequest::Kind kind)
{
    switch (kind) {
    case SvPromptRequest::Warning: return MsgDialog::Warning;
    case SvPromptRequest::Error: return MsgDialog::Error;
    default: return MsgDialog::Info;
    }
}

bool messageDialogOpen()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<MsgDialog*>(window) != nullptr) return true;
    return false;
}

// A plain dialog: the text, 12 pixels, the buttons; Yes/OK accepts. Links
// in the text go through the link opener.
QDialog* makePlainDialog(QWidget* parent, const SvPromptRequest& request)
{
    auto* dialog = new QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                           Qt::WindowCloseButtonHint);
    dialog->setWindowTitle(request.title);
    auto* layout = new QVBoxLayout(dialog);
    auto* label = new QLabel(request.text, dialog);
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, dialog, [](const QString& link) { LinkOpener::open(link); });
    layout->addWidget(label);
    layout->addSpacing(12);
    auto* buttons = new QDialogButtonBox(Qt::Horizontal, dialog);
    if (request.kind == SvPromptRequest::Question) {
        buttons->addButton(QDialogButtonBox::Yes);
        buttons->addButton(QDialogButtonBox::No);
    } else {
        buttons->addButton(QDialogButtonBox::Ok);
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

}  // namespace

SvPromptAnswer ServerViewPrompts::ask(QWidget* parent, const SvPromptRequest& request)
{
    // A question or notice the user may switch off: the caller keeps its
    // answer under "Ask" and its key; the confirmation dialog stores false
    // there when "Do not show again" is ticked.
    if (request.offerDoNotShowAgain && !request.key.isEmpty() &&
        (request.kind == SvPromptRequest::Question || request.kind == SvPromptRequest::Information)) {
        SettingsDatabase* settings = SettingsDatabase::instance();
        const QString group = QStringLiteral("Ask");
        const bool keptBefore = settings->exists(group, request.key);
        const bool okOnly = request.kind != SvPromptRequest::Question;
        const int result = AreYouSureDialog::ask(request.title, request.text, request.key, parent,
                                                 request.rememberAnswer, okOnly);
        SvPromptAnswer answer;
        answer.button = result == 1 ? 0 : 1;
        answer.doNotShowAgain = request.rememberAnswer ? !keptBefore && settings->exists(group, request.key)
                                                       : !settings->getValue(group, request.key, true).toBool();
        return answer;
    }
    // Text prompts other than passwords: the improved input dialog, which
    // gives the text trimmed.
    if (request.kind == SvPromptRequest::TextInput && request.echoMode == QLineEdit::Normal) {
        bool ok = false;
        const QIcon icon = request.icon.isEmpty() ? QIcon() : IconManager::getIcon(request.icon);
        const QString text = ImprovedInputDialog::getText(
            parent, request.title, request.text, request.maxLength > 0 ? request.maxLength : kNoLengthLimit,
            request.initialText, &ok, icon, request.allowEmpty, request.okOnly);
        SvPromptAnswer answer;
        answer.button = ok ? 0 : -1;
        answer.text = text;
        return answer;
    }
    return SvPrompts::ask(parent, request);
}

void ServerViewPrompts::show(QWidget* parent, const SvPromptRequest& request)
{
    if (request.look != SvPromptRequest::MessageDialog) {
        SvPrompts::show(parent, request);
        return;
    }
    if (request.onlyWhenNoMessageOpen && messageDialogOpen()) return;
    auto* dialog = new MsgDialog(parent, request.text, messageKindOf(request.kind), request.withSoundSetup,
                                 request.playbackProfile, request.captureProfile);
    if (!request.title.isEmpty()) dialog->setTitle(request.title);
    if (request.openExternalLinks) dialog->setOpenExternalLinks(true);
    if (!request.accessibleText.isEmpty()) dialog->setAccessibleText(request.accessibleText);
    dialog->show();
}

void ServerViewPrompts::showQuestion(QWidget* parent, const SvPromptRequest& request,
                                     std::function<void(int)> answered)
{
    if (request.look != SvPromptRequest::PlainDialog) {
        SvPrompts::showQuestion(parent, request, std::move(answered));
        return;
    }
    QDialog* dialog = makePlainDialog(parent, request);
    if (request.windowFlags != Qt::WindowFlags()) dialog->setWindowFlags(request.windowFlags);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (request.shownBox != nullptr) *request.shownBox = dialog;
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [answered](int result) { answered(result == QDialog::Accepted ? 0 : 1); });
    dialog->show();
}

QWidget* ServerViewPrompts::askChannelPassword(QWidget* parent, const SvPromptRequest& /*request*/,
                                               quint64 channelID, const QString& channelName, const QVariant& data,
                                               PasswordEntered entered)
{
    PasswordDialog* dialog = PasswordDialog::showDialog(parent, channelID, channelName, data);
    if (dialog == nullptr) return nullptr;
    QObject::connect(dialog, &PasswordDialog::passwordDataEntered, dialog,
                     [entered](const QString& password, quint64 channel, const QVariant& passed) {
                         if (entered) entered(password, channel, passed);
                     });
    return dialog;
}

void ServerViewPrompts::showPushToTalkWarning(QWidget* parent, quint64 scHandlerID, const QString& text)
{
    PTTWarningDialog::showWarning(scHandlerID, text, parent);
}
