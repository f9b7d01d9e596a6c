// The plug-ins' global menu items in the "P&lugins" menu.

#include "mainwindow.h"

#include "pluginsupport.h"
#include "widgets/improvedmenubar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// Menu type of the items that belong in the main window's menu bar.
constexpr int kGlobalMenuType = 0;

}  // namespace

void MainWindow::onCreatePluginMenu() {
    m_pPluginsMenu->close();
    // clear() drops the entries but not the sub-menus behind them, which
    // the menu owns as children: each rebuild (every plug-in switched on or
    // off) would leave a full set of hidden sub-menus behind, still
    // connected. They go later: a plug-in's own menu item may be what
    // asked for this rebuild, from inside that sub-menu's signal.
    for (QAction* entry : m_pPluginsMenu->actions())
        if (QMenu* sub = entry->menu(); sub != nullptr && sub->parent() == m_pPluginsMenu) sub->deleteLater();
    m_pPluginsMenu->clear();
    if (!m_seams.plugins->hasHost()) return;

    bool added = false;
    const QHash<QString, PluginMenuSet> registry = m_seams.plugins->menuRegistry();
    for (auto it = registry.cbegin(); it != registry.cend(); ++it) {
        const QList<PluginMenuEntry*> entries = it.value().menus.value(kGlobalMenuType);
        if (entries.isEmpty()) continue;
        QString name;
        // The registry may still name a plug-in that is gone.
        if (!m_seams.plugins->findPlugin(it.key(), &name)) continue;

        QMenu* sub = m_pPluginsMenu->addMenu(QIcon(it.value().icon), QStringLiteral("&") + name);
        sub->menuAction()->setData(it.key());
        QObject::connect(sub, &QMenu::triggered, this, &MainWindow::onPluginMenuItemTriggered);
        for (const PluginMenuEntry* entry : entries) {
            QAction* action = sub->addAction(QIcon(entry->icon), entry->text);
            QHash<QString, QVariant> data = entry->data;
            data.insert(QStringLiteral("selectedID"), QVariant::fromValue<quint64>(0));
            action->setData(data);
            action->setEnabled(
                m_seams.plugins->isMenuItemEnabled(it.key(), entry->data.value(QStringLiteral("id")).toInt()));
        }
        added = true;
    }

    if (added)
        m_pMenuBar->insertMenu(m_pHelpMenu->menuAction(), m_pPluginsMenu);
    else
        m_pMenuBar->removeAction(m_pPluginsMenu->menuAction());
}

void MainWindow::onUpdatePluginsMenu() {
    for (QAction* entry : m_pPluginsMenu->actions()) {
        QMenu* sub = entry->menu();
        if (sub == nullptr) continue;
        const QString registeredID = entry->data().toString();
        if (!m_seams.plugins->findPlugin(registeredID, nullptr)) continue;
        for (QAction* action : sub->actions()) {
            const int id = action->data().toHash().value(QStringLiteral("id")).toInt();
            action->setEnabled(m_seams.plugins->isMenuItemEnabled(registeredID, id));
        }
    }
}
