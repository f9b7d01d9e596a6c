#pragma once
// Paints the rows of a channel tree (text, status icon, the block of small
// status icons at the right edge, spacers), remembers where the clickable
// icons went and shows their tips; also the inline rename editor.

#include <QHash>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QFontMetrics>
#include <QStyledItemDelegate>

#include <vmxclient/vmxclient_types.h>

class ServerViewSeam;
class TreeItem;
struct TreeGroup;

struct TreeIconInfo {
    QString fileName;
    QString tip;
    bool operator==(const TreeIconInfo&) const = default;
};

class TreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TreeDelegate(ServerViewSeam* serverView, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QList<TreeIconInfo> getServerIcons(TreeItem* item) const;
    QList<TreeIconInfo> getChannelIcons(TreeItem* item) const;
    QList<TreeIconInfo> getClientIcons(TreeItem* item) const;
    int getChannelNeededTalkPower(uint64 channelId) const;
    void drawIcons(QPainter* painter, const QRect& rect, const QList<TreeIconInfo>& icons, TreeItem* item) const;

    // The tips of an item's last paint (test and tool-tip use).
    QList<QPair<QPoint, QString>> iconToolTips(TreeItem* item) const { return m_iconToolTips.value(item); }

    // The text of a repeat spacer: itself and as many more copies as fit
    // between left and right.
    static QString repeatedSpacerText(const QString& text, const QFontMetrics& metrics, int left, int right);

    static bool s_enableCountryFlags;
    static bool s_commanderIconAsLamp;
    static bool s_enableOverwolfIcons;
    // The design options set the three switches of every tree; rows read
    // them when they are painted next. The model's status icon reads the
    // commander switch too, so badge and icon always agree.
    static void setEnableCountryFlags(bool on) { s_enableCountryFlags = on; }
    static void setCommanderIconAsLamp(bool on) { s_commanderIconAsLamp = on; }
    static void setEnableOverwolfIcons(bool on) { s_enableOverwolfIcons = on; }

signals:
    void maxColumnWidth(int width) const;
    void editing(uint64 id) const;
    void editingEnd();

public slots:
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    void onTreeItemDeleted(TreeItem* item);
    void onServerViewDisconnected();
    void onCloseEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint);
    void onCloseEditor(QWidget* editor);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void drawSpacer(QPainter* painter, const QStyleOptionViewItem& option, TreeItem* item, const QRect& area) const;
    void addGroupIcon(anyID clientId, QList<TreeIconInfo>& list, const TreeGroup& group, uint64 groupId, int kind) const;
    QRect area(const QStyleOptionViewItem& option) const;

    ServerViewSeam* m_serverView;
    uint64 m_scHandlerID;
    mutable QHash<TreeItem*, QList<QPair<QPoint, QString>>> m_iconToolTips;
};
