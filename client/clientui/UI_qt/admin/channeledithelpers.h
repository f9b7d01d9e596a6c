#pragma once
// The channel dialog's own input widgets: the one-line topic that holds at
// most what the server stores (255 bytes of UTF-8), the description editor
// that turns dropped server files and clients into links, and the list of
// sibling channels the channel is sorted after.

#include <QComboBox>
#include <QLineEdit>

#include <functional>

#include <vmxclient/vmxclient_types.h>

#include "widgets/improvedtextedit.h"

class TreeItem;

class ChannelTopicTextEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ChannelTopicTextEdit(QWidget* parent = nullptr);

    static constexpr int kMaxTopicUtf8Length = 255;

    bool isAtLimit() const { return m_atLimit; }

public slots:
    void onTextChanged(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_maxUtf8Length = kMaxTopicUtf8Length;
    bool m_atLimit = false;
};

class ChannelDescTextEdit : public ImprovedTextEdit {
    Q_OBJECT
public:
    explicit ChannelDescTextEdit(QWidget* parent = nullptr);

    // What the server stores of a description.
    static constexpr int kMaxDescriptionLength = 8192;

    void setServerConnectionHandlerID(uint64 scHandlerID) { m_scHandlerID = scHandlerID; }
    uint64 serverConnectionHandlerID() const { return m_scHandlerID; }

    // The open tab of a link's server: by unique identifier, else by host
    // and port; 0 when none. The program asks the main window's server tabs;
    // tests put their own answer here (an empty function restores that).
    using ServerLookup = std::function<uint64(const QString& uid, const QString& host, int port)>;
    static void setServerLookup(ServerLookup lookup);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void insertFileLinks(const QMimeData* source);

    uint64 m_scHandlerID = 0;
};

class ChannelOrderComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Entries are elided to this width in the box's font.
    static constexpr int kEntryWidthPixels = 150;

    // The parent's name first, then its sub-channels in tree order without
    // the channel itself. A new channel (channelID 0 or the parent's id)
    // goes below the last sibling; an existing one shows the sibling it is
    // sorted after.
    void setChannelItems(uint64 scHandlerID, uint64 channelID, TreeItem* parentItem);
    uint64 getSelectedChannelID() const;
    bool isLastSelected() const;
};
