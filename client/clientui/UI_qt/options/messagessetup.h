#pragma once
// The Messages page: the message sent to the server on disconnecting, and
// the away and ban presets in a sortable table. Nothing is stored until the
// page is applied.

#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include "ui_messagessetup.h"
#include "widgets/abstractoptionspage.h"

class StatusModel;

class MessageTableProxyModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        return QSortFilterProxyModel::lessThan(left, right);
    }
};

class MessageTableItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

class MessagesSetup : public AbstractOptionsPage, public Ui::MessagesSetup {
    Q_OBJECT

public:
    explicit MessagesSetup(QWidget* parent = nullptr);
    ~MessagesSetup() override;

    // Longest texts the page takes.
    static constexpr int kMaxDisconnectMessage = 80;
    static constexpr int kMaxPresetName = 30;
    static constexpr int kMaxPresetMessage = 80;
    // Delay before the duplicate-name hint, so it shows after the editor closed.
    static constexpr int kInvalidNameTooltipDelayMs = 100;

    StatusModel* presetsModel() const { return m_model; }
    MessageTableProxyModel* proxyModel() const { return m_proxy; }
    int pendingTooltipRow() const { return m_pendingTooltipRow; }

public slots:
    void apply() override;
    void restore() override;
    void on_addButton_clicked();
    void on_deleteButton_clicked();
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsRemoved(const QModelIndex& parent, int first, int last);
    void on_disconnectMsgLineEdit_textEdited(const QString& text);
    void onInvalidNameEntered(const QModelIndex& index);
    void onShowInvalidNameTooltip();

signals:
private:
    void updateDeleteButton();

    StatusModel* m_model;
    MessageTableProxyModel* m_proxy;
    int m_pendingTooltipRow = -1;
};
