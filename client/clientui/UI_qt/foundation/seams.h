#pragma once
// What the foundation helpers need of subsystems that are built later: the
// channel tree and its view, the chat's drag decoding, the contact list.
// Each service is a small interface whose default answers "absent"; the
// subsystem that builds the real thing installs its own implementation,
// tests install doubles.

#include <QList>
#include <QString>
#include <QtGlobal>

#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QStringList>

class QMimeData;
class QWidget;
class TreeItem;           // a node of the channel tree
class FriendFoeListItem;  // an entry of the contact list

// The channel tree: what its items are, and the channel path the current
// server view gives a channel.
class ChannelTreeSeam {
public:
    // Item types of the channel tree.
    enum ItemType { NoItem = 0, ChannelItem = 1 };

    virtual ~ChannelTreeSeam() = default;
    virtual int itemType(const TreeItem* /*item*/) const { return NoItem; }
    // The channel id for channels, the client id for clients.
    virtual quint64 itemId(const TreeItem* /*item*/) const { return 0; }
    virtual QString itemName(const TreeItem* /*item*/) const { return {}; }
    virtual QList<const TreeItem*> itemChildren(const TreeItem* /*item*/) const { return {}; }
    // The item a model index of the channel tree carries (its internal
    // pointer), null when the index is not one of the channel tree.
    virtual const TreeItem* itemFromIndexPointer(const void* /*internalPointer*/) const { return nullptr; }
    // The channel's path in the current server view ("a/b", "/" in a name
    // written "\/"); empty without a view or channel.
    virtual QString currentViewChannelPath(quint64 /*channelId*/) const { return {}; }
};

// Chat text for dragged server files.
class ChatMimeSeam {
public:
    virtual ~ChatMimeSeam() = default;
    // The file chat links the data carries, joined by blanks; empty if none.
    virtual QString chatTextFromMimeData(const QMimeData* /*data*/) const { return {}; }
};

// Contact list entries.
class ContactSeam {
public:
    // Entry property number of the volume modifier.
    static constexpr int kVolumeModifierProperty = 8;

    virtual ~ContactSeam() = default;
    virtual bool hasVolumeModifier(const FriendFoeListItem* /*entry*/) const { return false; }
    // dB
    virtual float volumeModifier(const FriendFoeListItem* /*entry*/) const { return 0.0f; }
    // Stores the modifier as entry property 8; the entry tells its listeners.
    virtual void setVolumeModifier(FriendFoeListItem* /*entry*/, float /*decibels*/) const {}
};

// Modal questions and notices. The default shows the real dialogs, on the
// heap: a parent deleted while one runs gives no answer (-1, NoButton, "",
// an invalid colour). Tests answer from a table.
class PromptSeam {
public:
    // The box's icon, with QMessageBox's values.
    enum Icon { NoIcon = 0, Information = 1, Warning = 2, Question = 4 };
    struct Message {
        Icon icon = Information;
        QString title;
        QString text;
        QString informativeText;
        QIcon windowIcon;
        // Buttons besides OK, in order.
        QStringList extraButtons;
    };

    virtual ~PromptSeam() = default;
    // A modal box; the index of the extra button pressed, or -1 for OK or a
    // closed box.
    virtual int showMessage(QWidget* parent, const Message& message) const;
    // A modal folder dialog (folders only, links not resolved); "" when the
    // user cancels.
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& startFolder) const;

    // Standard buttons of a question, with QMessageBox's values.
    enum Button {
        NoButton = 0x0,
        Ok = 0x400,
        Save = 0x800,
        Yes = 0x4000,
        No = 0x10000,
        Abort = 0x40000,
        Cancel = 0x400000,
        Discard = 0x800000,
        Apply = 0x2000000,
    };
    // A question box with standard buttons (a combination of Button); the
    // button pressed, NoButton when the box was closed. `windowModal` makes
    // it modal to the parent window only.
    virtual int askButtons(QWidget* parent, const Message& message, int buttons, int defaultButton,
                           bool windowModal) const;
    // File dialogs; "" when the user cancels.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& startFolder,
                                 const QString& filter) const;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& startFolder,
                                 const QString& filter) const;
    // A tool tip at a global position over `widget`; an empty text hides
    // the one showing.
    virtual void showToolTip(const QPoint& globalPos, const QString& text, QWidget* widget) const;
    // The standard colour dialog; an invalid colour when the user cancels.
    virtual QColor chooseColor(QWidget* parent, const QColor& initial, const QString& title) const;
};

// The installed services. Installing null puts the stand-in back; the
// caller keeps ownership of what it installs.
namespace foundationseams {
const ChannelTreeSeam& channelTree();
void setChannelTree(const ChannelTreeSeam* seam);
const ChatMimeSeam& chatMime();
void setChatMime(const ChatMimeSeam* seam);
const ContactSeam& contacts();
void setContacts(const ContactSeam* seam);
const PromptSeam& prompts();
void setPrompts(const PromptSeam* seam);
}  // namespace foundationseams

// Convenience over the chat seam.
QString chatTextFromMimeData(const QMimeData* data);
