#include "customizetoolbar.h"

#include <QAction>
#include <QCoreApplication>
#include <QToolBar>
#include <QToolButton>

#include "shell/mainwindow.h"
#include "shell/seams/mainwindowseams.h"
#include "tools/settingsdatabase.h"
#include "foundation/uilog.h"

namespace {
const QString kGroup = QStringLiteral("CustomizedToolbar");
const QString kKey = QStringLiteral("Selected");
constexpr quint32 kKindSeparator = 0;
constexpr quint32 kKindToolButton = 1;
constexpr quint32 kKindAction = 3;

CustomizeToolbar::ServerViewTableSource& serverViewTableSource() {
    static CustomizeToolbar::ServerViewTableSource source;
    return source;
}
}  // namespace

QString CustomizeToolbar::categoryName(quint32 id) {
    static const char* const names[] = {
        QT_TRANSLATE_NOOP("CustomizeToolbar", "Separator"),   QT_TRANSLATE_NOOP("CustomizeToolbar", "Connection"),
        QT_TRANSLATE_NOOP("CustomizeToolbar", "Dialogs"),     QT_TRANSLATE_NOOP("CustomizeToolbar", "Permissions"),
        QT_TRANSLATE_NOOP("CustomizeToolbar", "Recording"),   QT_TRANSLATE_NOOP("CustomizeToolbar", "Status"),
        QT_TRANSLATE_NOOP("CustomizeToolbar", "Channel"),     QT_TRANSLATE_NOOP("CustomizeToolbar", "Client"),
        QT_TRANSLATE_NOOP("CustomizeToolbar", "Server"),      QT_TRANSLATE_NOOP("CustomizeToolbar", "Misc")};
    const quint32 category = categoryOf(id);
    if (category >= std::size(names)) return {};
    return QCoreApplication::translate("CustomizeToolbar", names[category]);
}

QStringList CustomizeToolbar::defaultSelection() {
    static const quint32 ids[] = {0x1050006, 0x3050009, 0x3050008, 0x105000a, 0, 0x3050004, 0, 0x3020007, 0x3090054};
    QStringList list;
    for (quint32 id : ids) list << QString::number(id);
    return list;
}

QStringList CustomizeToolbar::loadSelection() {
    const QString stored = SettingsDatabase::instance()->getValue(kGroup, kKey, QString()).toString();
    const QStringList list = stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return list.isEmpty() ? defaultSelection() : list;
}

CustomizeToolbar::ActionTable CustomizeToolbar::collectActions(const ActionTable& mainWindowTable,
                                                               const ActionTable& serverViewTable) {
    ActionTable table = mainWindowTable;
    for (auto it = serverViewTable.constBegin(); it != serverViewTable.constEnd(); ++it) {
        if (table.contains(it.key())) uilog::assertion(QStringLiteral("!actionList.contains(it.key())"));
        table.insert(it.key(), it.value());
    }
    // A separator needs no object of its own; the id stays usable even when
    // no registrar put one in.
    if (!table.contains(0)) table.insert(0, nullptr);
    return table;
}

bool CustomizeToolbar::populateToolbar(const ActionTable& table, QToolBar* toolBar) {
    const QStringList list = loadSelection();
    if (!list.isEmpty() && list.first() == QLatin1String("-1")) return true;
    for (const QString& entry : list) {
        bool ok = false;
        const quint32 id = entry.toUInt(&ok, 10);
        if (!ok) continue;
        const auto it = table.constFind(id);
        if (it == table.constEnd()) continue;
        switch (kindOf(id)) {
        case kKindSeparator:
            toolBar->addSeparator();
            break;
        case kKindToolButton:
            if (auto* button = qobject_cast<QToolButton*>(it.value())) toolBar->addWidget(button);
            break;
        case kKindAction:
            if (auto* action = qobject_cast<QAction*>(it.value())) toolBar->addAction(action);
            break;
        default:
            break;
        }
    }
    return !list.isEmpty();
}

void CustomizeToolbar::setServerViewTableSource(ServerViewTableSource source) {
    serverViewTableSource() = std::move(source);
}

void CustomizeToolbar::installInto(MainWindowSeams& seams) {
    seams.placeStoredToolBarLayout = [](QWidget* window, QWidget* toolBarWidget) {
        auto* mainWindow = qobject_cast<MainWindow*>(window);
        auto* toolBar = qobject_cast<QToolBar*>(toolBarWidget);
        if (mainWindow == nullptr || toolBar == nullptr) return false;
        const ActionTable tabTable = serverViewTableSource() ? serverViewTableSource()(window) : ActionTable();
        return populateToolbar(collectActions(mainWindow->toolbarItems(), tabTable), toolBar);
    };
}
