#pragma once
// The server view's questions, notices and password prompts in the
// program's own dialogs: the non-blocking message dialog for server texts
// and the sound-device notice, the confirmation the user may switch off,
// the improved text input, the push-to-talk warning and the channel
// password dialog. What these dialogs do not cover stays a message box.

#include "serverview/seams/svprompts.h"

class ServerViewPrompts : public SvPrompts {
public:
    SvPromptAnswer ask(QWidget* parent, const SvPromptRequest& request) override;
    void show(QWidget* parent, const SvPromptRequest& request) override;
    void showQuestion(QWidget* parent, const SvPromptRequest& request, std::function<void(int)> answered) override;
    QWidget* askChannelPassword(QWidget* parent, const SvPromptRequest& request, quint64 channelID,
                                const QString& channelName, const QVariant& data, PasswordEntered entered) override;
    void showPushToTalkWarning(QWidget* parent, quint64 scHandlerID, const QString& text) override;
};
