#include "shell/messageboxlinkguard.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>

#include "shell/linkopener.h"

namespace {
// Marks a label whose links already go to the opener.
constexpr char kGuarded[] = "vmxLinksGuarded";
}  // namespace

void MessageBoxLinkGuard::install() {
    static MessageBoxLinkGuard* installed = nullptr;
    if (installed != nullptr || qApp == nullptr) return;
    installed = new MessageBoxLinkGuard(qApp);
    qApp->installEventFilter(installed);
}

void MessageBoxLinkGuard::guard(QMessageBox* box) {
    // The text label and the informative one both render rich text.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        if (label->property(kGuarded).toBool()) continue;
        label->setProperty(kGuarded, true);
        label->setOpenExternalLinks(false);
        QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { LinkOpener::open(link); });
    }
}

bool MessageBoxLinkGuard::eventFilter(QObject* watched, QEvent* event) {
    // Show comes before the first click; a box shown again may have got new
    // labels (an informative text set later).
    if (event->type() == QEvent::Show && watched->isWidgetType())
        if (auto* box = qobject_cast<QMessageBox*>(watched)) guard(box);
    return QObject::eventFilter(watched, event);
}
