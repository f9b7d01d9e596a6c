#pragma once
// The remembered channel subscribe mode of each server ("All" or
// "Current"), as the main window keeps it: listed, changed and removed
// here, each change carried at once to the open server views of that
// server. The main window writes the map to its file; this dialog only
// changes the map.

#include <QDialog>
#include <QHash>
#include <QPair>
#include <QPointer>
#include <QStyledItemDelegate>

#include <vmxclient/vmxclient_types.h>

#include "ui_subscriptionsdialog.h"

class MainWindow;
class QAction;
class QStandardItemModel;

class SubscriptionsItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

signals:
    void editFinished(int row);
};

class SubscriptionsDialog : public QDialog, public Ui::SubscriptionsDialog {
    Q_OBJECT

public:
    // The item data role of column 0 that carries the server's unique identifier.
    static constexpr int kUniqueIdentifierRole = Qt::UserRole + 1;

    static void showDialog(QWidget* parent, MainWindow* mainWindow);
    // The open dialog; null when none.
    static SubscriptionsDialog* instance();
    ~SubscriptionsDialog() override;

    QStandardItemModel* model() const { return m_model; }
    // What a tool tip shows for a server unique identifier: as text, never
    // as markup (a server chooses it).
    static QString uniqueIdentifierToolTip(const QString& uniqueIdentifier);
    // The server name as a row shows it.
    static QString shownName(const QString& name);
    // The rows of the remembered modes (unique identifier -> name, mode).
    static void fillModel(QStandardItemModel* model, const QHash<QString, QPair<QString, int>>& modes);

public slots:
    void onServerNameChanged(uint64 serverConnectionHandlerID, const QString& name);
    void on_reloadButton_clicked();
    void onEditFinished(int row);
    void onContextMenuRequested(const QPoint& pos);
    void onRemove();
    void onEdit();

private:
    SubscriptionsDialog(QWidget* parent, MainWindow* mainWindow);
    void removeSubscriptionFiles(const QString& uniqueIdentifier);

    QPointer<MainWindow> m_mainWindow;
    QStandardItemModel* m_model;
    SubscriptionsItemDelegate* m_delegate;
    QAction* m_removeAction;
};
