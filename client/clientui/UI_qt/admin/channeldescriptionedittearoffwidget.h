#pragma once
// A larger window for a channel description being written in the channel
// dialog: the dialog lends it its editor, the window adds BBCode buttons for
// bold, italic, underline and colour and a preview of the channel's page in
// the tab's info frame. Closing the window gives the editor back. One window
// per connection and channel.

#include <QDialogButtonBox>
#include <QPointer>

#include <vmxclient/vmxclient_types.h>

#include "ui_channeldescriptionedittearoffwidget.h"
#include "widgets/improvedwidget.h"

class ChannelDescTextEdit;
class ServerView;
class SvInfoFrame;
class TreeItem;

class ChannelDescriptionEditTearOffWidget : public ImprovedWidget, private Ui::ChannelDescriptionEditTearOffWidget {
    Q_OBJECT

public:
    ChannelDescriptionEditTearOffWidget(ServerView* view, uint64 channelID, QWidget* parent);
    ~ChannelDescriptionEditTearOffWidget() override;

    // The window registered for the view's connection and the channel, or a
    // new one.
    static ChannelDescriptionEditTearOffWidget* getTearOffWidget(ServerView* view, uint64 channelID,
                                                                  QWidget* parent);
    static ChannelDescriptionEditTearOffWidget* findTearOffWidget(uint64 scHandlerID, uint64 channelID);

    // The dialog lends its editor with the text to restore on Cancel, then
    // moves it into the window; releaseEditor ends the loan.
    void lendEditor(ChannelDescTextEdit* edit, const QString& savedText);
    void takeEditor(ChannelDescTextEdit* edit);
    void releaseEditor() { m_textEdit = nullptr; }
    ChannelDescTextEdit* textEdit() const { return m_textEdit; }

    // Wraps the selection in [tag] or [tag=value] and [/tag]; the cursor
    // ends before the closing tag.
    void insertTag(const QString& tag, const QString& value);

signals:
    void putBack();

public slots:
    void onPreview();
    void onBack();
    void onClicked(QDialogButtonBox::ButtonRole role);
    void onClicked(QAbstractButton* button);
    void on_boldButton_clicked();
    void on_underlineButton_clicked();
    void on_italicButton_clicked();
    void on_colorButton_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void handleRole(QDialogButtonBox::ButtonRole role, bool fromView);
    void endPreview();
    void refreshInfoFrame();
    // The item the preview shows, found again by type and id: the server
    // may have removed it since the window was made.
    TreeItem* previewItem() const;

    QPointer<ServerView> m_serverView;
    uint64 m_scHandlerID = 0;
    uint64 m_channelID = 0;
    int m_previewItemType = -1;  // none
    uint64 m_previewItemID = 0;
    QPointer<SvInfoFrame> m_infoFrame;
    ChannelDescTextEdit* m_textEdit = nullptr;
    QString m_savedText;
};
