#include "shell/statustransferdisplay.h"

#include <QMouseEvent>

StatusTransferDisplay::StatusTransferDisplay(QWidget* parent, Tray tray) : QLabel(parent), m_tray(std::move(tray)) {}

namespace {

bool isPercent(int value) { return static_cast<unsigned int>(value) <= 100u; }

// One direction: the label part and the tray line.
void describe(ushort count, int percent, const QString& speed, QString& lastSpeed, const QString& plural,
              const QString& trayLine, QString& label, QString& tray) {
    if (count == 0) return;
    if (isPercent(percent)) label = StatusTransferDisplay::tr("%1% of ").arg(percent);
    label += plural + QLatin1Char(' ');
    QString shown = speed;
    if (!speed.isEmpty()) lastSpeed = speed;
    else shown = lastSpeed;
    if (!shown.isEmpty()) {
        label += QStringLiteral(" (") + shown + QLatin1Char(')');
        tray = trayLine.arg(count).arg(shown);
        if (isPercent(percent)) tray += QStringLiteral(" (%3%)").arg(percent);
    }
}

}  // namespace

void StatusTransferDisplay::onUpdateTransferCount(ushort downloads, ushort uploads, ushort queued,
                                                  const QString& downloadSpeed, const QString& uploadSpeed,
                                                  int downloadPercent, int uploadPercent) {
    QString d, u, dt, ut, qt;
    describe(downloads, downloadPercent, downloadSpeed, m_lastDownloadSpeed, tr("%n download(s)", nullptr, downloads),
             tr("%1 down - %2"), d, dt);
    describe(uploads, uploadPercent, uploadSpeed, m_lastUploadSpeed, tr("%n upload(s)", nullptr, uploads),
             tr("%1 up - %2"), u, ut);
    QString text = d;
    if (!u.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + u;
    if (queued != 0) {
        qt = tr("%n queued", nullptr, queued);
        text += (text.isEmpty() ? QString() : QStringLiteral(", ")) + qt;
    }
    setText(text);
    setVisible(downloads != 0 || uploads != 0 || queued != 0);

    QString toolTip = m_tray.title ? m_tray.title() : QString();
    for (const QString& line : {dt, ut, qt})
        if (!line.isEmpty()) toolTip += QLatin1Char('\n') + line;
    if (m_tray.setToolTip) m_tray.setToolTip(toolTip);
}

void StatusTransferDisplay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    emit showFileTransferView();
    event->accept();
}
