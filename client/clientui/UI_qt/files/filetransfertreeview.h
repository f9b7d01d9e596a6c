#pragma once
// The list of transfer batches in the File Transfers window: one row per
// batch with a progress bar that carries its state and a description line
// of its progress, speed, time left or outcome. Rows follow the batch
// manager's signals and stay until the user removes them.

#include <QPersistentModelIndex>
#include <QTreeView>

#include <functional>

class QAction;
class QStandardItem;
class QStandardItemModel;
class FiletransferProxyModel;
class TransferThread;
class UIFileTransfer;

class FileTransferTreeView : public QTreeView {
    Q_OBJECT

public:
    enum Roles {
        BatchUuidRole = Qt::UserRole + 18,
        BatchPathRole = Qt::UserRole + 19,
        ProgressRole = Qt::UserRole + 20,
        StatusTextRole = Qt::UserRole + 21,
        UpdateCounterRole = Qt::UserRole + 22,
    };

    explicit FileTransferTreeView(QWidget* parent = nullptr);
    ~FileTransferTreeView() override;

    QStandardItemModel* itemModel() const { return m_model; }
    FiletransferProxyModel* proxy() const { return m_proxy; }
    TransferThread* findTransferThread(const QString& uuid) const;

    // Seams: the question before an active batch is removed (true: go on)
    // and the desktop's opening of files and folders.
    using AskRemove = std::function<bool(QWidget* parent, const QString& title, const QString& text)>;
    using OpenUrl = std::function<bool(const QUrl& url)>;
    static void setAskRemove(AskRemove ask);
    static void setOpenUrl(OpenUrl open);

    // The menu the context menu would show for the current selection
    // (actions in order, separators as null).
    QList<QAction*> contextActions();

    void setStateText(const QString& text, const QModelIndex& index);
    void setProgress(int progress, const QModelIndex& index);
    QString getFilePath(int row) const;
    void openFile(int row);
    void removeTransferRow(int row);
    void stopTransferRow(int row, bool cancel);
    void retryTransferRow(int row, bool resume);

public slots:
    void onTransferThreadCreated(TransferThread* batch);
    void onTransferThreadReleased(TransferThread* batch);
    void onTransferThreadUpdated(TransferThread* batch, UIFileTransfer* transfer);
    void onContextOpenFile();
    void onContextOpenFolder();
    void onContextRemove();
    void onContextCancel();
    void onContextPause();
    void onContextRetry();
    void onContextResume();
    void onCleanup();

protected:
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    QList<QPersistentModelIndex> selectedRows() const;
    QStandardItem* progressItem(int row) const;
    void setDescription(const QModelIndex& descriptionIndex, TransferThread* batch, const QString& name,
                        const QString& suffix);

    QStandardItemModel* m_model = nullptr;
    FiletransferProxyModel* m_proxy = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_openFolderAction = nullptr;
    QAction* m_removeAction = nullptr;
    QAction* m_cancelAction = nullptr;
    QAction* m_haltAction = nullptr;
    QAction* m_retryAction = nullptr;
    QAction* m_resumeAction = nullptr;
    bool m_firstShow = true;
};
