#pragma once
// The "File Transfers" window: the transfer list, the slots and speed
// limits of both directions, the total speed and the overall progress in
// the title. Made once per process on first demand.

#include "ui_filetransferview.h"
#include "widgets/improvedwidget.h"

class FileTransferTreeView;

class FileTransferView : public ImprovedWidget, private Ui::FileTransferView {
    Q_OBJECT

public:
    explicit FileTransferView(QWidget* parent = nullptr);
    ~FileTransferView() override;
    QSize sizeHint() const override { return {800, 400}; }

    FileTransferTreeView* treeView() const;
    // The form's widgets, for the tests.
    Ui::FileTransferView* ui() const { return const_cast<FileTransferView*>(this); }
    void updateLimitToolTips();

public slots:
    void onDisplayTotalSpeed(QString& down, QString& up);
    void onUploadSlotChanged(int value);
    void onUploadSpeedChanged(int value);
    void onDownloadSlotChanged(int value);
    void onDowloadSpeedChanged(int value);
    void onTransferSlotsChanged(int direction);
    void onTransferSpeedLimitChanged(int direction);
    void onUploadSpeedCheckBoxChanged(int state);
    void onDownloadSpeedCheckBoxChanged(int state);
};
