#pragma once
// The "File Transfers" window: the transfer list, the slots and speed
// limits of both directions, the total speed and the overall progress in
// the title. Made once per process on first demand.

#include <memory>

#include "widgets/improvedwidget.h"

namespace Ui {
class FileTransferView;
}
class FileTransferTreeView;

class FileTransferView : public ImprovedWidget {
    Q_OBJECT

public:
    explicit FileTransferView(QWidget* parent = nullptr);
    ~FileTransferView() override;
    QSize sizeHint() const override { return {800, 400}; }

    FileTransferTreeView* treeView() const;
    Ui::FileTransferView* ui() const { return m_ui.get(); }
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

private:
    std::unique_ptr<Ui::FileTransferView> m_ui;
};
