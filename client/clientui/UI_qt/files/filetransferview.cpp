/*
 * Ties the window's form to the transfer managers and keeps both sides in step. Changes to the
 * spin boxes and check boxes go straight to TransferThreadManager, whose change signals come back
 * through slots that set the same controls; the circle ends there, because a Qt control emits
 * nothing when set to the value it already has. In those signals direction 0 is upload and other
 * values are download. Apart from this, one slot answers the total speed signal by filling in the
 * signal's two strings, the speed line and the progress in the window title.
 */
#include "filetransferview.h"

#include <QHeaderView>

#include "filetransfertreeview.h"
#include "foundation/iconmanager.h"
#include "foundation/textformat.h"
#include "transferthread.h"
#include "transferthreadmanager.h"
#include "uifiletransfer.h"
#include "ui_filetransferview.h"
#include "widgets/windowcloseshortcut.h"

FileTransferView::FileTransferView(QWidget* parent) : ImprovedWidget(parent, kProgramWindowFlags) {
    setupUi(this);
    setObjectName(QStringLiteral("FileTransferView"));
    setWindowTitle(tr("File Transfers"));
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_filetransfer.png")));
    new WindowCloseShortcut(this);
    cleanupButton->setToolTip(tr("Remove all transfers which are not running"));

    connect(cleanupButton, &QPushButton::clicked, transferTreeView, &FileTransferTreeView::onCleanup);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    TransferThreadManager* manager = TransferThreadManager::instance();
    // Without this manager the window still works, but this connection, which feeds the speed line
    // and the title's progress, is not made.
    if (UIFileTransferManager* transfers = UIFileTransferManager::instance())
        connect(transfers, &UIFileTransferManager::displayTotalSpeed, this, &FileTransferView::onDisplayTotalSpeed);
    connect(manager, &TransferThreadManager::transferSlotsChanged, this, &FileTransferView::onTransferSlotsChanged);
    connect(manager, &TransferThreadManager::transferSpeedLimitChanged, this,
            &FileTransferView::onTransferSpeedLimitChanged);
    // The controls are connected before their values are loaded below. Loading a value that
    // differs from the one the form starts with therefore also runs the handler and writes the
    // value back to the manager.
    connect(uploadSlotsSpinBox, &QSpinBox::valueChanged, this, &FileTransferView::onUploadSlotChanged);
    connect(uploadSpeedSpinBox, &QSpinBox::valueChanged, this, &FileTransferView::onUploadSpeedChanged);
    connect(downloadSlotsSpinBox, &QSpinBox::valueChanged, this, &FileTransferView::onDownloadSlotChanged);
    connect(downloadSpeedSpinBox, &QSpinBox::valueChanged, this, &FileTransferView::onDowloadSpeedChanged);
    connect(uploadSpeedCheckBox, &QCheckBox::stateChanged, this, &FileTransferView::onUploadSpeedCheckBoxChanged);
    connect(downloadSpeedCheckBox, &QCheckBox::stateChanged, this,
            &FileTransferView::onDownloadSpeedCheckBoxChanged);
    // toggled fires on a change only. As long as a check box keeps the state the form gave it, its
    // spin box and label keep the form's enabled state too.
    connect(uploadSpeedCheckBox, &QCheckBox::toggled, uploadSpeedSpinBox, &QWidget::setEnabled);
    connect(uploadSpeedCheckBox, &QCheckBox::toggled, upSpeedLabel, &QWidget::setEnabled);
    connect(downloadSpeedCheckBox, &QCheckBox::toggled, downloadSpeedSpinBox, &QWidget::setEnabled);
    connect(downloadSpeedCheckBox, &QCheckBox::toggled, downSpeedLabel, &QWidget::setEnabled);

    // Resize modes are set by section index, so the tree view's model must already have columns 0
    // and 1 here.
    transferTreeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    transferTreeView->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    restoreGeometry();

    updateLimitToolTips();
    uploadSlotsSpinBox->setValue(manager->getSimultaneousUploads());
    updateLimitToolTips();
    downloadSlotsSpinBox->setValue(manager->getSimultaneousDownloads());
    updateLimitToolTips();
    const quint64 up = manager->getUploadSpeedLimit();
    // A limit of 0 means none and leaves the number alone. The cap keeps a 64-bit limit within the
    // spin box's int. The number goes in before the box is ticked, because ticking runs
    // onUploadSpeedCheckBoxChanged, which sends whatever the spin box then holds to the manager.
    if (up != 0) uploadSpeedSpinBox->setValue(static_cast<int>(qMin<quint64>(up, 999999999)));
    // Limits of 1 to 4 leave the box unticked: 4 gives off, 5 gives on. The signed cast makes
    // values from 2^63 up negative, so they leave it unticked as well.
    uploadSpeedCheckBox->setChecked(static_cast<qint64>(up) >= 5);
    updateLimitToolTips();
    const quint64 down = manager->getDownloadSpeedLimit();
    if (down != 0) downloadSpeedSpinBox->setValue(static_cast<int>(qMin<quint64>(down, 999999999)));
    downloadSpeedCheckBox->setChecked(static_cast<qint64>(down) >= 5);
    updateLimitToolTips();
}

FileTransferView::~FileTransferView() = default;

FileTransferTreeView* FileTransferView::treeView() const { return transferTreeView; }

void FileTransferView::updateLimitToolTips() {
    TransferThreadManager* manager = TransferThreadManager::instance();
    const QString cell = QStringLiteral("<td valign='middle' style='white-space:nowrap'>");
    // One row of three cells: title, slots, speed. The cells do not wrap, which keeps the tip on
    // one line.
    auto tip = [&](const QString& title, int slotCount, quint64 limit, bool checked) {
        QString text = QStringLiteral("<table><tr>");
        text += cell + title + QStringLiteral("</td>");
        text += cell + tr("<strong>%n</strong> slot(s)", nullptr, slotCount) + QStringLiteral("</td>");
        // A speed is named only if a limit is set and its box is ticked. With 2 slots and 500
        // ticked the row ends in "2 slot(s) and max speed of 500 KiB/s."; with 0 or no tick it
        // ends in "unlimited speed."
        text += cell +
                (limit != 0 && checked ? tr(" and max speed of <strong>%1</strong> KiB/s.").arg(limit)
                                       : tr(" and <strong>unlimited</strong> speed.")) +
                QStringLiteral("</td>");
        return text + QStringLiteral("</tr></table>");
    };
    uploadLimitFrame->setToolTip(tip(tr("Upload limited to"), manager->getSimultaneousUploads(),
                                           manager->getUploadSpeedLimit(), uploadSpeedCheckBox->isChecked()));
    downloadLimitFrame->setToolTip(tip(tr("Download limited to"), manager->getSimultaneousDownloads(),
                                             manager->getDownloadSpeedLimit(),
                                             downloadSpeedCheckBox->isChecked()));
}

namespace {
// Some batch still running (not halted, not done).
bool anyMoving(TransferThreadManager* manager) {
    for (TransferThread* batch : manager->getTransferThreads())
        if (!batch->isHalted() && !batch->isReadyToRemove()) return true;
    // An empty batch list ends here too: no batches, nothing moving.
    return false;
}
}  // namespace

// Both parameters are outputs: the formatted speeds are written into the strings the signal passed
// by reference. That needs a direct call, so emitter and window have to share a thread.
void FileTransferView::onDisplayTotalSpeed(QString& down, QString& up) {
    TransferThreadManager* manager = TransferThreadManager::instance();
    const quint64 downSpeed = manager->getTotalSpeed(UIFileTransfer::DOWNLOAD);
    const quint64 upSpeed = manager->getTotalSpeed(UIFileTransfer::UPLOAD);
    const int unfinished = manager->getActiveTransferCount(UIFileTransfer::BOTH);
    // A speed of zero becomes an empty string, and that emptiness decides below whether the
    // direction appears in the speed line and in the title.
    down = downSpeed != 0 ? formatByteSize(downSpeed, true) + tr("/s") : QString();
    up = upSpeed != 0 ? formatByteSize(upSpeed, true) + tr("/s") : QString();
    QString speed;
    if (!down.isEmpty()) speed = tr("Down: %1").arg(down);
    if (!up.isEmpty()) {
        if (!speed.isEmpty()) speed += QLatin1Char(' ');
        speed += tr("Up: %1").arg(up);
    }
    QString progress;
    if (!down.isEmpty()) {
        const int p = manager->updateTaskbarProgress(UIFileTransfer::DOWNLOAD);
        // The unsigned cast tests both ends at once: -1 turns into 4294967295 and fails just as
        // 101 does, so only 0 to 100 reaches the title.
        if (static_cast<unsigned int>(p) <= 100) progress = tr("%1% download").arg(p);
    }
    if (!up.isEmpty()) {
        if (!progress.isEmpty()) progress += QStringLiteral(", ");
        const int p = manager->updateTaskbarProgress(UIFileTransfer::UPLOAD);
        if (static_cast<unsigned int>(p) <= 100) progress += tr("%1% upload").arg(p);
    }
    // The title is rebuilt from the bare name on each call, so old progress disappears once
    // nothing moves. An upload alone at 42 gives "File Transfers [42% upload]".
    QString title = tr("File Transfers");
    if (!progress.isEmpty()) title += QStringLiteral(" [") + progress + QLatin1Char(']');
    setWindowTitle(title);
    if (!speed.isEmpty()) {
        speedLabel->setText(speed);
        speedLabel->show();
    } else if (speedLabel->isVisible() && (unfinished == 0 || !anyMoving(manager))) {
        // Halted transfers are unfinished but move nothing: kept while only
        // they remain, the line went on showing the last speed, as if the
        // halted transfers still ran.
        speedLabel->hide();
        // repaint() draws at once, where update() would wait for the event loop.
        repaint();
    }
}

void FileTransferView::onUploadSlotChanged(int value) { TransferThreadManager::instance()->setSimultaneousUploads(value); }
void FileTransferView::onUploadSpeedChanged(int value) {
    TransferThreadManager::instance()->setUploadSpeedLimit(static_cast<quint64>(value));
}
void FileTransferView::onDownloadSlotChanged(int value) {
    TransferThreadManager::instance()->setSimultaneousDownloads(value);
}
void FileTransferView::onDowloadSpeedChanged(int value) {
    TransferThreadManager::instance()->setDownloadSpeedLimit(static_cast<quint64>(value));
}

// Also runs for changes made outside this window. If the change came from the spin box here,
// setValue gets the number it already shows and does nothing.
void FileTransferView::onTransferSlotsChanged(int direction) {
    updateLimitToolTips();
    TransferThreadManager* manager = TransferThreadManager::instance();
    if (direction == 0)
        uploadSlotsSpinBox->setValue(manager->getSimultaneousUploads());
    else
        downloadSlotsSpinBox->setValue(manager->getSimultaneousDownloads());
}

void FileTransferView::onTransferSpeedLimitChanged(int direction) {
    updateLimitToolTips();
    TransferThreadManager* manager = TransferThreadManager::instance();
    // Read once, before the controls are touched: setting the spin box can run its handler and
    // write to the manager again, while the tick below must follow the limit that was announced.
    const quint64 limit = direction == 0 ? manager->getUploadSpeedLimit() : manager->getDownloadSpeedLimit();
    QSpinBox* box = direction == 0 ? uploadSpeedSpinBox : downloadSpeedSpinBox;
    QCheckBox* check = direction == 0 ? uploadSpeedCheckBox : downloadSpeedCheckBox;
    // With no limit the spin box keeps its last number, ready for the next tick. The constructor
    // loads the limits by the same rule.
    if (limit != 0) box->setValue(static_cast<int>(qMin<quint64>(limit, 999999999)));
    check->setChecked(static_cast<qint64>(limit) >= 5);
}

// The manager takes 0 as no limit. With 300 in the spin box, unticking sends 0 and ticking again
// sends 300; the spin box itself is not changed.
void FileTransferView::onUploadSpeedCheckBoxChanged(int state) {
    updateLimitToolTips();
    TransferThreadManager::instance()->setUploadSpeedLimit(state != 0 ? static_cast<quint64>(uploadSpeedSpinBox->value()) : 0);
}

void FileTransferView::onDownloadSpeedCheckBoxChanged(int state) {
    updateLimitToolTips();
    TransferThreadManager::instance()->setDownloadSpeedLimit(
        state != 0 ? static_cast<quint64>(downloadSpeedSpinBox->value()) : 0);
}
