#pragma once
// The device chooser of the capture and playback setup pages. When its
// current item stands for a stored device that is no longer present (the
// pages mark such an item with a struck-out font in Qt::FontRole and red in
// Qt::ForegroundRole), the closed box shows a warning icon, the name in red
// without the strike-out, and "(invalid)" at the right edge, so the missing
// device is readable and plainly flagged. The popup list is left as is.

#include <QComboBox>

class DeviceComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit DeviceComboBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
