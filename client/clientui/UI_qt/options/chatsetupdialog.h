#pragma once
// The Chat page of the options window: how many lines a chat keeps, the
// chat font, which chats are logged and how much of an old log a new tab
// shows. The chat tab widget read the stored values once into its settings
// record, which the running tabs consult, so the page shows and changes
// that record and writes the table beside it.

#include <QFont>
#include <QPointer>

#include "chat/chatsettings.h"
#include "ui_chatsetupdialog.h"
#include "widgets/abstractoptionspage.h"

class ChatTabWidget;

class ChatSetupDialog : public AbstractOptionsPage, public Ui::chatSetupDialog {
    Q_OBJECT

public:
    ChatSetupDialog(QWidget* parent, ChatTabWidget* chatTabWidget);

    // The font being edited (the record's until the user picks another).
    QFont editedFont() const { return m_font; }

public slots:
    void apply() override;
    void restore() override;

    void on_chatFontButton_clicked();
    void on_chatFontResetButton_clicked();
    void onCheckChanges();

private:
    void updateFontLabel();
    // The chat tab widget's record; a record of defaults once it is gone.
    ChatSettings& record();

    QPointer<ChatTabWidget> m_chatTabWidget;
    ChatSettings m_withoutChat;
    QFont m_font;
};
