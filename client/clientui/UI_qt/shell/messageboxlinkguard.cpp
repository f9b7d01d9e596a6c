#include "shell/messageboxlinkguard.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>

#include "shell/linkopener.h"

namespace {
// Marks a label whose links already go to the opener.
constexpr char kGuarded[] = "vmxLinksGuarded";
}  // namespace

namespace {
// Owned by the application object; cleared when it goes with it.
QPointer<MessageBoxLinkGuard> g_installed;
}  // namespace

void MessageBoxLinkGuard::install() {
    if (g_installed || qApp == nullptr) return;
    g_installed = new MessageBoxLinkGuard(qApp);
    qApp->installEventFilter(g_installed);
}

bool MessageBoxLinkGuard::isInstalled() { return !g_installed.isNull(); }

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
