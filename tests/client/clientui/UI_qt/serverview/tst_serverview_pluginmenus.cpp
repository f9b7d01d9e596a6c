// Plug-in sub-menus of the context menus: the plug-in host loads the two
// plug-ins of its "pair" case for real; one offers a client menu item.

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include "liveviewfixture.h"
#include "pluginsupport.h"
#include "pluginsupporttesting.h"

class TestServerViewPluginMenus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        pstest::useProgramFolder(QStringLiteral("pair"), m_config.path());
        liveview::Process::get();
        pstest::setPluginChoices({});
        setPluginUiServices(&m_services);
        PluginSupport::loadAllPlugins();
        QVERIFY(g_pluginSupport != nullptr);
        // As the program does once the plug-ins run.
        g_pluginSupport->rebuildPluginMenus();
    }

    void cleanupTestCase()
    {
        PluginSupport::unloadAllPlugins();
        setPluginUiServices(nullptr);
    }

    void clientItems()
    {
        RecordingSeams seams;
        ServerView view(nullptr, nullptr, ConnectInfo());
        QMenu menu;
        menu.addAction(QStringLiteral("before"));
        view.addPluginMenuItems(2, &menu, 42);
        const QList<QAction*> top = menu.actions();
        // One separator, then one sub-menu: only one plug-in has client items.
        QCOMPARE(top.size(), 3);
        QVERIFY(top.at(1)->isSeparator());
        QMenu* sub = top.at(2)->menu();
        QVERIFY(sub != nullptr);
        QCOMPARE(sub->title(), QStringLiteral("&Test plugin a"));
        QCOMPARE(sub->actions().size(), 1);
        QAction* item = sub->actions().at(0);
        QCOMPARE(item->text(), QStringLiteral("Client item"));
        QVERIFY(item->isEnabled());
        const QHash<QString, QVariant> data = item->data().toHash();
        QCOMPARE(data.value(QStringLiteral("id")).toInt(), 7);
        QCOMPARE(data.value(QStringLiteral("selectedID")).toULongLong(), 42u);
        // A disabled item stays in the menu, disabled.
        PluginInfo* plugin = nullptr;
        for (PluginInfo* p : g_pluginSupport->plugins())
            if (p->m_name == QStringLiteral("Test plugin a")) plugin = p;
        QVERIFY(plugin != nullptr);
        plugin->setMenuItemEnabled(7, false);
        QMenu again;
        view.addPluginMenuItems(2, &again, 5);
        QVERIFY(!again.actions().at(1)->menu()->actions().at(0)->isEnabled());
        plugin->setMenuItemEnabled(7, true);
    }

    void noItemsNoSubMenu()
    {
        RecordingSeams seams;
        ServerView view(nullptr, nullptr, ConnectInfo());
        QMenu menu;
        view.addPluginMenuItems(1, &menu, 3);
        QVERIFY(menu.actions().isEmpty());
        view.addPluginMenuItems(2, nullptr, 3);
    }

private:
    QTemporaryDir m_config;
    pstest::RecordingUiServices m_services;
};

QTEST_MAIN(TestServerViewPluginMenus)
#include "tst_serverview_pluginmenus.moc"
