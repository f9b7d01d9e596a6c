/*
 * Lists the host's plug-ins and the files that failed to load, and lets the user switch, reload
 * and configure them. fillPluginList() copies the plug-in data into item roles, which the slots
 * read for display, while pluginForItem() leads from a row back to the live plug-in by its index.
 * A check change runs through onItemChanged(), which switches the plug-in and stores the states;
 * changes made elsewhere arrive through notifyPluginStateChanged(). m_itemChangesBlocked keeps
 * these two paths from triggering each other. Plug-in code and message boxes can run event loops,
 * so the slots check afterwards whether the dialog still exists.
 */
#include "toolwindows/plugindialog.h"

#include "toolwindows/pluginconfigurethread.h"

#include <QAction>
#include <QListWidgetItem>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <vmxplugin/vmxplugin_definitions.h>

#include "foundation/iconmanager.h"
#include "foundation/inerttextdocument.h"
#include "foundation/seams.h"
#include "pluginsupport.h"
#include "pluginsupport_library.h"
#include "pluginsupport_plugininfo.h"

PluginDialog* PluginDialog::s_instance = nullptr;

const char* const PluginDialog::kAddonsUrl = "https://www.vocamesh.com/addons";

namespace {
// A plug-in's configure offers: on a thread of its own, on the UI thread.
constexpr int kConfigureOnThread = 1;
constexpr int kConfigureOnUiThread = 2;

bool isFailed(const QListWidgetItem* item) { return item->data(PluginDialog::FailedRole).toBool(); }
}  // namespace

// The parent counts only for the call that creates the dialog; later calls bring the existing one
// to the front.
PluginDialog* PluginDialog::showPluginDialog(QWidget* parent) {
    if (s_instance == nullptr) s_instance = new PluginDialog(parent);
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance;
}

PluginDialog* PluginDialog::instance() { return s_instance; }

PluginDialog::PluginDialog(QWidget* parent) : QDialog(parent, Qt::WindowSystemMenuHint) {
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(IconManager::getIcon(QStringLiteral("16x16_plugins.png")));
    // A plug-in's description is rich text from the file: a plain document
    // reads any local path an image in it names, and a FIFO there blocks
    // the program.
    pluginDescTextEdit->setDocument(new InertTextDocument(pluginDescTextEdit));
    label_8->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(QLatin1String(kAddonsUrl), tr("Get more plugins")));
    label_8->setOpenExternalLinks(true);
    connect(pluginConfigureButton, &QPushButton::clicked, this, qOverload<>(&PluginDialog::onContextSettings));
    requiredAPIVersionLineEdit->setText(QString::number(VMXPLUGIN_API_VERSION));
    // setupUi() has connected the slots named on_pluginsListWidget_... by now, so choosing the
    // first row while filling also fills the detail fields. The inert document must therefore
    // already be in place.
    if (g_pluginSupport != nullptr) fillPluginList();

    m_contextMenu = new QMenu(this);
    m_reloadAction = m_contextMenu->addAction(tr("Reload"), this, &PluginDialog::onContextReload);
    m_settingsAction = m_contextMenu->addAction(tr("Settings"), this, qOverload<>(&PluginDialog::onContextSettings));
    connect(pluginsListWidget, &QWidget::customContextMenuRequested, this, &PluginDialog::onListContextMenu);
    connect(pluginsListWidget, &QListWidget::itemChanged, this, &PluginDialog::onItemChanged);
    // Needed for an empty list, where no row change has set the button's state.
    updateConfigureButton(pluginsListWidget->currentItem());
}

PluginDialog::~PluginDialog() {
    delete m_contextMenu;
    m_contextMenu = nullptr;
    // Lets the next showPluginDialog() create a new dialog instead of using a deleted one.
    if (s_instance == this) s_instance = nullptr;
}

// The host is used without a test, so callers check g_pluginSupport first. The list must be empty
// on entry, or the rows would no longer match the host's indexes.
void PluginDialog::fillPluginList() {
    PluginSupport* host = g_pluginSupport;
    for (PluginInfo* plugin : host->plugins()) {
        auto* item = new QListWidgetItem(plugin->m_name.isEmpty() ? tr("Invalid name") : plugin->m_name);
        item->setData(VersionRole, plugin->m_version);
        item->setData(AuthorRole, plugin->m_author);
        item->setData(DescriptionRole, plugin->m_description);
        item->setData(ApiVersionRole, QString::number(plugin->m_apiVersion));
        item->setData(PluginIDRole, plugin->pluginID());
        item->setData(KeywordRole, plugin->m_commandKeyword);
        item->setData(UsableRole, plugin->m_valid);
        item->setData(ConfigureOfferRole, plugin->m_offersConfigure);
        item->setData(FailedRole, false);
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(plugin->m_valid && plugin->m_activated ? Qt::Checked : Qt::Unchecked);
        // Red marks an unusable plug-in whose error has not been handled yet; a handled one keeps
        // the normal colour and is just unchecked.
        if (!plugin->m_valid && !plugin->m_initErrorHandled) item->setForeground(QBrush(Qt::red));
        pluginsListWidget->addItem(item);
    }
    // Failed files after the plug-ins, so that row i stays the host's plug-in i.
    const QHash<QString, PluginLoadError>& errors = host->loadErrors();
    QStringList files = errors.keys();
    // Hash keys come in no fixed order; sorting keeps the failed files in the same order each time
    // the list is filled.
    files.sort();
    for (const QString& file : files) {
        auto* item = new QListWidgetItem(file);
        item->setData(ApiVersionRole, QString::number(errors.value(file).apiVersion));
        item->setData(FailedRole, true);
        item->setData(FailureTextRole, errors.value(file).errorMessage);
        // These rows have no check box, and their check state reads as unchecked, which also keeps
        // the Settings button off for them.
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        item->setForeground(QBrush(Qt::red));
        pluginsListWidget->addItem(item);
    }
    if (pluginsListWidget->count() > 0) pluginsListWidget->setCurrentRow(0);
}

// Works by position alone: with 3 plug-ins and 2 failed files, rows 0 to 2 give a plug-in and rows
// 3 and 4 give null. Sorting or inserting rows in the widget would break this.
PluginInfo* PluginDialog::pluginForItem(QListWidgetItem* item) const {
    if (item == nullptr || g_pluginSupport == nullptr) return nullptr;
    const int row = pluginsListWidget->row(item);
    const QList<PluginInfo*>& plugins = g_pluginSupport->plugins();
    if (row < 0 || row >= plugins.size()) return nullptr;
    return plugins.at(row);
}

void PluginDialog::updateConfigureButton(QListWidgetItem* item) {
    pluginConfigureButton->setEnabled(item != nullptr && item->checkState() == Qt::Checked &&
                                      item->data(UsableRole).toBool() && item->data(ConfigureOfferRole).toInt() > 0);
}

// The menu is shared by the rows, so its two actions must be set for the row it is about to serve.
// Reload needs a checked, usable plug-in; Settings needs a configure offer as well.
void PluginDialog::updateContextActions(QListWidgetItem* item) {
    const bool on = item != nullptr && item->checkState() == Qt::Checked && item->data(UsableRole).toBool();
    m_reloadAction->setEnabled(on);
    m_settingsAction->setEnabled(on && item->data(ConfigureOfferRole).toInt() > 0);
}

void PluginDialog::on_pluginsListWidget_currentItemChanged(QListWidgetItem* current, QListWidgetItem*) {
    if (current == nullptr) {
        // No row any more (Reload All of a folder left empty): the details
        // and the Settings button of the plug-in shown before would belong
        // to one that is gone.
        for (QLineEdit* field : {pluginNameLineEdit, pluginVersionLineEdit, pluginAuthorLineEdit,
                                 pluginKeywordLineEdit, pluginAPIVersionLineEdit}) {
            field->clear();
        }
        pluginDescTextEdit->clear();
        updateConfigureButton(nullptr);
        return;
    }
    pluginNameLineEdit->setText(current->text());
    pluginVersionLineEdit->setText(current->data(VersionRole).toString());
    pluginAuthorLineEdit->setText(current->data(AuthorRole).toString());
    pluginKeywordLineEdit->setText(current->data(KeywordRole).toString());
    pluginAPIVersionLineEdit->setText(current->data(ApiVersionRole).toString());
    // For a failed file the description field shows the load error, escaped so that markup
    // characters in it appear as text.
    if (isFailed(current)) {
        // The host's failure text is plain text inside the red paragraph.
        pluginDescTextEdit->setHtml(QStringLiteral("<p style=\"color:red;\">") + tr("Plugin failed to load:") +
                                    QStringLiteral("<br>") + current->data(FailureTextRole).toString().toHtmlEscaped() +
                                    QStringLiteral("</p>"));
    } else {
        pluginDescTextEdit->setText(current->data(DescriptionRole).toString());
    }
    updateConfigureButton(current);
}

void PluginDialog::on_pluginsListWidget_itemDoubleClicked(QListWidgetItem* item) {
    if (item == nullptr || isFailed(item)) return;
    if (item->checkState() == Qt::Checked) {
        // A double click can also toggle the row's check box. While this flag is set,
        // onItemChanged() undoes such a change instead of switching off the plug-in being
        // configured.
        m_blockAfterConfigure = true;
        // Settings on the UI thread may run a loop of their own, in which the
        // main window can close and take this dialog along.
        const QPointer<PluginDialog> self(this);
        onContextSettings(item);
        if (!self) return;
        // If no check change came, the flag would still be set and swallow the user's next real
        // one, so it expires by itself.
        QTimer::singleShot(kBlockAfterConfigureMs, this, &PluginDialog::onResetBlockAfterConfigure);
    } else {
        // The check change is enough: onItemChanged() activates the plug-in.
        item->setCheckState(Qt::Checked);
    }
}

void PluginDialog::onResetBlockAfterConfigure() { m_blockAfterConfigure = false; }

// Null asks about any plug-in, as reloading all of them needs; otherwise only threads of this
// plug-in's file count. Returns true when the caller must stop, after telling the user why.
bool PluginDialog::refuseWhileConfiguring(PluginInfo* plugin) {
    const bool running =
        plugin != nullptr ? PluginConfigureThread::isRunningFor(plugin->m_filePath) : PluginConfigureThread::anyRunning();
    if (running) warn(tr("The plugin's settings are still open. Close them first."));
    return running;
}

void PluginDialog::warn(const QString& text) {
    PromptSeam::Message message;
    message.icon = PromptSeam::Warning;
    message.title = tr("Warning");
    message.text = text;
    foundationseams::prompts().showMessage(this, message);
}

void PluginDialog::onItemChanged(QListWidgetItem* item) {
    // The list reports changes of colour and data roles as well as of the check box, so the writes
    // further down would re-enter this slot without the flag.
    if (m_itemChangesBlocked || item == nullptr || isFailed(item) || g_pluginSupport == nullptr) return;
    if (m_blockAfterConfigure) {
        m_itemChangesBlocked = true;
        // Restoring the check mark is itself an item change, hence the flag around it. One undone
        // change uses up the block.
        item->setCheckState(Qt::Checked);
        m_itemChangesBlocked = false;
        m_blockAfterConfigure = false;
        return;
    }
    PluginInfo* plugin = pluginForItem(item);
    if (plugin == nullptr) return;

    // Also silences notifyPluginStateChanged() while the plug-in is being switched. Each way out
    // of this slot has to clear the flag, except where the dialog itself is gone.
    m_itemChangesBlocked = true;
    const bool checked = item->checkState() == Qt::Checked;
    bool success = true;
    if (!checked && plugin->m_activated) {
        // Its configure thread runs inside the library a switch-off frees.
        if (refuseWhileConfiguring(plugin)) {
            item->setCheckState(Qt::Checked);
            m_itemChangesBlocked = false;
            return;
        }
        plugin->deactivate();
    } else if (checked && !plugin->m_activated) {
        success = plugin->activate();
    }
    // After a failed switch-on the row is checked but m_activated is false, so the check mark is
    // taken back. This comes before saving, so the failed plug-in is stored as off.
    if (plugin->m_activated != (item->checkState() == Qt::Checked)) item->setCheckState(Qt::Unchecked);
    // Saved ahead of the warning, since the dialog may not survive the box.
    savePluginStates();
    if (!success && !plugin->m_initErrorHandled) {
        // The box runs a loop of its own, in which the main window can close
        // (a quit by signal) and take this dialog and the row along.
        const QPointer<PluginDialog> self(this);
        warn(tr("Failed to initialize plugin."));
        // Neither the members nor the item may be touched from here on, as both went with the
        // dialog.
        if (!self) return;
    }
    item->setForeground(QBrush(success || plugin->m_initErrorHandled ? Qt::black : Qt::red));
    // A switch-off leaves success true, so the row stays usable and can be checked again; a failed
    // start makes it unusable until a later start works.
    item->setData(UsableRole, success);
    // The offer is read again because activate() has run since the row was filled.
    item->setData(ConfigureOfferRole, plugin->m_offersConfigure);
    if (item == pluginsListWidget->currentItem()) {
        pluginConfigureButton->setEnabled(item->checkState() == Qt::Checked && success &&
                                          plugin->m_offersConfigure > 0);
    }
    m_itemChangesBlocked = false;
    if (success) emit pluginChanged();
}

void PluginDialog::onListContextMenu(const QPoint& point) {
    QListWidgetItem* item = pluginsListWidget->itemAt(point);
    if (item == nullptr || isFailed(item)) return;
    // Both actions work on the current row, so their state is refreshed when that is the row under
    // the pointer.
    if (item == pluginsListWidget->currentItem()) updateContextActions(item);
    m_contextMenu->popup(pluginsListWidget->viewport()->mapToGlobal(point));
}

void PluginDialog::onContextReload() {
    QListWidgetItem* item = pluginsListWidget->currentItem();
    if (item == nullptr || item->checkState() != Qt::Checked || !item->data(UsableRole).toBool()) return;
    PluginInfo* plugin = pluginForItem(item);
    if (plugin == nullptr || !plugin->m_activated) return;
    // Asked before anything is switched off, because deactivating would pull the plug-in away from
    // its open settings.
    if (refuseWhileConfiguring(plugin)) return;
    // The host's notices of this switch-off and -on are the dialog's own:
    // let through, they would uncheck and recheck the row, and a failed start
    // would be tried a second time by the check change.
    m_itemChangesBlocked = true;
    plugin->deactivate();
    const bool started = plugin->activate();
    if (!started) {
        item->setCheckState(Qt::Unchecked);
        item->setForeground(QBrush(plugin->m_initErrorHandled ? Qt::black : Qt::red));
        item->setData(UsableRole, false);
        if (item == pluginsListWidget->currentItem()) updateConfigureButton(item);
    }
    // Cleared before the warning below, so the row reacts normally again while the box is open.
    m_itemChangesBlocked = false;
    if (!started && !plugin->m_initErrorHandled) {
        // As after a failed switch-on: the dialog may be gone with the box.
        const QPointer<PluginDialog> self(this);
        warn(tr("Failed to reload plugin."));
        if (!self) return;
    }
    // Sent after a failed reload too, because the plug-in was switched off by then.
    emit pluginChanged();
}

void PluginDialog::onContextSettings(QListWidgetItem* item) {
    PluginInfo* plugin = pluginForItem(item);
    // The live plug-in is asked here, not the item roles, since a double click comes this way
    // without passing the enabled state of the button or menu.
    if (plugin == nullptr || !plugin->m_valid || plugin->m_offersConfigure == 0 ||
        !plugin->hasExport(PluginExport_configure)) {
        return;
    }
    void* handle = reinterpret_cast<void*>(winId());
    // The thread object deletes itself when done, so no pointer is kept. It is counted from its
    // construction, so refuseWhileConfiguring() sees it at once.
    if (plugin->m_offersConfigure == kConfigureOnThread) {
        (new PluginConfigureThread(plugin, handle))->start(QThread::InheritPriority);
    } else if (plugin->m_offersConfigure == kConfigureOnUiThread) {
        // Settings that show a dialog of their own run an event loop inside
        // the plug-in, in which it can be switched off (a hotkey) and its
        // library freed: a reference of its own keeps the code there until
        // the entry returns.
        QString error;
        void* reference = pluginlibrary::open(plugin->m_filePath, &error);
        // Without a reference of its own the entry is not called at all.
        if (reference == nullptr) return;
        const auto configure = plugin->exportAt<PluginExport_configure>();
        configure(handle, static_cast<QWidget*>(this));
        // Uses just the local reference: the plug-in and this dialog may both be gone once the
        // entry has returned.
        pluginlibrary::close(reference);
    }
}

void PluginDialog::onContextSettings() { onContextSettings(pluginsListWidget->currentItem()); }

void PluginDialog::on_pluginsReloadAllButton_clicked() {
    // Keeps a second click from starting over in the middle of a reload, should loading process
    // events.
    if (m_reloadAllRunning) return;
    if (refuseWhileConfiguring(nullptr)) return;
    m_reloadAllRunning = true;
    // The flag holds off notifyPluginStateChanged() while plug-ins go and come; the disconnect
    // below does the same for the list's own signal.
    m_itemChangesBlocked = true;
    disconnect(pluginsListWidget, &QListWidget::itemChanged, this, &PluginDialog::onItemChanged);
    // The rows go before the plug-ins they stand for, so no row can be matched with a plug-in of
    // the new set. Clearing also empties the detail fields through the current-item slot.
    pluginsListWidget->clear();
    PluginSupport::unloadAllPlugins();
    PluginSupport::loadAllPlugins();
    // Tested again after the reload; without a host the list stays empty.
    if (g_pluginSupport != nullptr) {
        fillPluginList();
        g_pluginSupport->rebuildPluginMenus();
    }
    emit pluginChanged();
    // Undoes the disconnect above; without it the check boxes would no longer switch anything.
    connect(pluginsListWidget, &QListWidget::itemChanged, this, &PluginDialog::onItemChanged);
    m_itemChangesBlocked = false;
    m_reloadAllRunning = false;
}

// Called when a plug-in's state changes, with or without a dialog open. The row is found by
// plug-in ID, and failed files are passed over.
void PluginDialog::notifyPluginStateChanged(PluginInfo* plugin, bool activated) {
    PluginDialog* dialog = s_instance;
    if (dialog == nullptr || dialog->m_itemChangesBlocked || plugin == nullptr) return;
    const QString id = plugin->pluginID();
    const Qt::CheckState wanted = activated ? Qt::Checked : Qt::Unchecked;
    for (int row = 0; row < dialog->pluginsListWidget->count(); ++row) {
        QListWidgetItem* item = dialog->pluginsListWidget->item(row);
        // A row already in the wanted state does not end the search, so with a repeated ID the
        // first row that differs is the one changed.
        if (isFailed(item) || item->data(PluginIDRole).toString() != id || item->checkState() == wanted) continue;
        // This runs onItemChanged(). If m_activated already has the new value, nothing is switched
        // there; the states are saved and the row is refreshed.
        item->setCheckState(wanted);
        dialog->updateContextActions(item);
        return;
    }
}

// Writes the check marks of the whole list, not just the changed row. The map is keyed by plug-in
// ID, so if two rows share one, the later row's state is stored. Failed files have no ID role and
// are left out.
void PluginDialog::savePluginStates() {
    QMap<QString, bool> states;
    for (int row = 0; row < pluginsListWidget->count(); ++row) {
        QListWidgetItem* item = pluginsListWidget->item(row);
        if (isFailed(item) || !item->data(FailureTextRole).toString().isEmpty()) continue;
        states.insert(item->data(PluginIDRole).toString(), item->checkState() == Qt::Checked);
    }
    PluginSupport::writePluginStates(states);
}

QMap<QString, bool> PluginDialog::readPluginStates() { return PluginSupport::readPluginStates(); }
