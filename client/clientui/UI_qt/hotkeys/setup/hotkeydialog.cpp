#include "hotkeys/setup/hotkeydialog.h"

#include <QPointer>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStandardItemModel>

#include "foundation/filehelpers.h"
#include "foundation/uilog.h"
#include "hotkeys/event.h"
#include "hotkeys/hotkeycatalogue.h"
#include "hotkeys/hotkeyprofilenames.h"
#include "hotkeys/keybindingsmanager.h"
#include "hotkeys/setup/hotkeyenvironment.h"
#include "hotkeys/setup/hotkeyfeedback.h"
#include "hotkeys/setup/hotkeyssetup.h"
#include "hotkeys/setup/hotkeystreedelegate.h"
#include "hotkeys/setup/hotkeystreeproxymodel.h"
#include "hotkeys/setup/hotkeytreeroles.h"
#include "hotkeys/setup/recorderlabel.h"
#include "shell/action.h"

using namespace hotkeytree;

namespace {
const QString kSizeKey = QStringLiteral("HotkeyDialog");

void assertionFailed(const char* what, const std::source_location& where = std::source_location::current()) {
    uilog::assertion(QLatin1String(what), where);
}

int codeOf(const QModelIndex& index) {
    return index.isValid() ? index.data(ActionCodeRole).toInt() : 0;
}
}  // namespace

HotkeyDialog::HotkeyDialog(QWidget* parent, Event* event, Action* action, bool editing)
    : QDialog(parent, Qt::WindowSystemMenuHint), m_event(event), m_action(action) {
    setupUi(this);
    m_editing = editing;

    hotkeyPushButton->setText(noHotkeyText());
    if (KeyBindingsManager::hotkeysDisabled()) hotkeyPushButton->setEnabled(false);

    m_model = new QStandardItemModel(this);
    m_proxy = new HotkeysTreeProxyModel(this);
    m_proxy->setSourceModel(m_model);
    actionTreeView->setModel(m_proxy);
    actionTreeView->setSortingEnabled(false);
    actionTreeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_delegate = new HotkeysTreeDelegate(this);
    actionTreeView->setItemDelegate(m_delegate);

    m_directionGroup = new QButtonGroup(this);
    m_directionGroup->addButton(keyDownRadioButton, 0);
    m_directionGroup->addButton(keyUpRadioButton, 1);

    m_okButton = new QPushButton(tr("&OK"));
    m_cancelButton = new QPushButton(tr("&Cancel"));
    buttonBox->addButton(m_okButton, QDialogButtonBox::AcceptRole);
    buttonBox->addButton(m_cancelButton, QDialogButtonBox::RejectRole);

    connect(advancedActionsButton, &QPushButton::clicked, this, &HotkeyDialog::onAdvancedActionsButtonClicked);
    connect(keyUpRadioButton, &QRadioButton::toggled, this, &HotkeyDialog::onKeyDownReleaseIndexChanged);
    connect(actionTreeView, &QTreeView::clicked, this, &HotkeyDialog::onClicked);
    connect(actionTreeView, &QTreeView::doubleClicked, this, &HotkeyDialog::onDoubleClicked);
    filterLineEdit->setType(EscLineEdit::SearchField);
    connect(filterLineEdit, &EscLineEdit::escapePressed, this, &HotkeyDialog::onClear);
    connect(filterLineEdit, &EscLineEdit::doSearch, this, &HotkeyDialog::onFiltering);
    connect(hotkeyPushButton, &QPushButton::clicked, this, &HotkeyDialog::onHotkeyPushButtonClicked);

    m_excludedEventIds.append(m_event ? m_event->getValue(QStringLiteral("EventIdentifier")).toString() : QString());

    m_expandAllAction = new QAction(tr("Expand All"), this);
    m_collapseAllAction = new QAction(tr("Collapse All"), this);
    m_expandDepth1Action = new QAction(tr("1"), this);
    m_expandDepth2Action = new QAction(tr("2"), this);
    m_expandDepth3Action = new QAction(tr("3"), this);
    m_expandGroupAction = new QAction(tr("Expand Group"), this);
    m_collapseGroupAction = new QAction(tr("Collapse Group"), this);
    connect(m_expandAllAction, &QAction::triggered, this, &HotkeyDialog::onExpandAll);
    connect(m_collapseAllAction, &QAction::triggered, this, &HotkeyDialog::onCollapseAll);
    connect(m_expandDepth1Action, &QAction::triggered, this, &HotkeyDialog::onExpandDepth1);
    connect(m_expandDepth2Action, &QAction::triggered, this, &HotkeyDialog::onExpandDepth2);
    connect(m_expandDepth3Action, &QAction::triggered, this, &HotkeyDialog::onExpandDepth3);
    connect(m_expandGroupAction, &QAction::triggered, this, &HotkeyDialog::onExpandGroup);
    connect(m_collapseGroupAction, &QAction::triggered, this, &HotkeyDialog::onCollapseGroup);
    m_findShortcut = new QShortcut(QKeySequence(tr("Ctrl+F")), filterLineEdit);
    m_findShortcut->setContext(Qt::WindowShortcut);
    connect(m_findShortcut, &QShortcut::activated, filterLineEdit, [this] { filterLineEdit->setFocus(); });

    if (!hotkeyenv::mainWindow()) assertionFailed("mainWindow");
    discardCheckBox->hide();
    if (hotkeyenv::keyBindingsManager() && !KeyBindingsManager::hotkeysDisabled()) {
        // The X11 backend reads raw events, which it cannot withhold from
        // other applications: there is no hook mode to offer "Discard" for.
        m_discardAvailable = false;
        if (m_discardAvailable) {
            discardCheckBox->show();
            discardCheckBox->setChecked(m_editing && m_action &&
                                        m_action->getValue(QStringLiteral("Discard")).toBool());
        }
        connect(discardCheckBox, &QCheckBox::stateChanged, this, &HotkeyDialog::onDiscardChanged);
    }

    m_eventCopy = new Event(0);
    m_actionCopy = new Action(0);
    if (m_editing && m_event && m_action) {
        *m_eventCopy = *m_event;
        *m_actionCopy = *m_action;
    }

    buildTree();
    hintLabel->hide();

    const bool advancedEdit = m_editing && m_action &&
                              isAdvancedAction(m_action->getType(), m_action->getValue(QStringLiteral("Mode")).toString());
    if (advancedEdit) {
        advancedActionsButton->hide();
        m_proxy->setShowAdvanced(true);
        advancedActionsButton->setText(tr("Hide Advanced Actions"));
    } else {
        advancedActionsButton->setText(tr("Show Advanced Actions"));
    }

    if (!m_editing) {
        m_okButton->setText(tr("&OK"));
        m_cancelButton->setText(tr("&Cancel"));
        keepOpenCheckBox->show();
        keepOpenCheckBox->setToolTip(tr("If you want to add more hotkeys, you might want this dialog to keep open."));
        connect(keepOpenCheckBox, &QCheckBox::stateChanged, this, &HotkeyDialog::onKeepOpenCheckBoxChanged);
        m_okButton->setEnabled(false);
    } else {
        HotkeysSetup* page = hotkeyenv::hotkeysSetup();
        if (!page) assertionFailed("hotkeySetup");
        if (page && m_event && m_action) m_partnerEventId = page->findAutoPartner(m_event, m_action);
        for (int n = 1; m_event; ++n) {
            const QVariant name = m_event->getValue(QStringLiteral("Key%1").arg(n));
            const QVariant id = m_event->getValue(QStringLiteral("KeyIdentifier%1").arg(n));
            if (!name.canConvert<QString>() || !id.canConvert<QString>()) break;
            m_keyIdentifiers.append(id.toString());
            m_keyNames.append(name.toString());
        }
        hotkeyPushButton->setText(m_keyNames.join(QStringLiteral(" + ")));
        if (m_event && m_event->getValue(QStringLiteral("Mode")).toString() == QLatin1String("Up"))
            keyUpRadioButton->setChecked(true);
        if (m_matchedItem) {
            const QModelIndex found = m_proxy->mapFromSource(m_matchedItem->index());
            actionTreeView->selectionModel()->setCurrentIndex(found, QItemSelectionModel::NoUpdate);
            onClicked(found);
        }
        m_okButton->setEnabled(false);
        keepOpenCheckBox->hide();
    }

    int w = 0;
    int h = 0;
    if (restoreGlobalSize(kSizeKey, w, h)) resize(w, h);
}

HotkeyDialog::~HotkeyDialog() {
    delete m_eventCopy;
    delete m_actionCopy;
    saveGlobalSize(kSizeKey, width(), height());
    delete m_findShortcut;
}

bool HotkeyDialog::isAdvancedAction(int group, const QString& mode) {
    return HotkeyCatalogue::isAdvancedAction(group, mode);
}

QString HotkeyDialog::groupDisplayName(int group, QString& translated) {
    return HotkeyCatalogue::groupDisplayName(group, translated);
}

QString HotkeyDialog::actionDisplayName(int group, const QString& mode) {
    return HotkeyCatalogue::actionDisplayName(group, mode);
}

QString HotkeyDialog::currentHotkeyProfile() {
    QString profile;
    if (hotkeyenv::hotkeysPageProfile(&profile)) return profile;
    return HotkeyProfileNames::defaultProfile();
}

QString HotkeyDialog::noHotkeyText() const {
    return QCoreApplication::translate("HotkeyPushButton", "No Hotkey Assigned");
}

void HotkeyDialog::onKeepOpenCheckBoxChanged(int state) {
    if (state == Qt::Checked) {
        m_okButton->setText(tr("&Add"));
        m_cancelButton->setText(tr("&Close"));
    } else {
        m_okButton->setText(tr("&OK"));
        m_cancelButton->setText(tr("&Cancel"));
    }
}

void HotkeyDialog::onHotkeyPushButtonClicked() {
    m_keyIdentifiers.clear();
    m_keyNames.clear();
    RecorderLabel* recorder = RecorderLabel::showRecorder(this, m_excludedEventIds, keyDownRadioButton->isChecked());
    if (recorder) connect(recorder, &RecorderLabel::doneRecording, this, &HotkeyDialog::onDoneRecording);
}

void HotkeyDialog::onDoneRecording(const QStringList& keys, const QStringList& keyNames, const QString& text,
                                   const QString& devicePath) {
    if (keys.size() != keyNames.size()) assertionFailed("keys.size() == keyNames.size()");
    if (!keys.isEmpty() && keyNames != QStringList{QStringLiteral("ESC")}) {
        m_keyIdentifiers = keys;
        m_keyNames = keyNames;
        m_devicePath = devicePath;
        hotkeyPushButton->setText(text);
        updateOkButton();
    } else {
        hotkeyPushButton->setText(noHotkeyText());
        m_okButton->setEnabled(false);
    }
}

void HotkeyDialog::onClicked(const QModelIndex& index) {
    const int code = codeOf(index);
    const bool fixed = index.isValid() && index.data(FixedDirectionRole).toBool();
    if (fixed) {
        keyDownRadioButton->setChecked(true);
        keyDownRadioButton->setEnabled(false);
        keyUpRadioButton->setEnabled(false);
    } else {
        keyDownRadioButton->setEnabled(true);
        keyUpRadioButton->setEnabled(true);
    }
    if (code != 0) {
        highlightPath(index, true);
        if (code == 304 && index.data(ModeRole).toString() == QLatin1String("Deactivate")) {
            hintLabel->setText(
                tr("<strong>Hint:</strong> If you deactivate a Hotkey Profile, all hotkeys probably become unavailable!"));
            hintLabel->show();
        } else {
            hintLabel->hide();
        }
    } else {
        hintLabel->hide();
        highlightPath(index, false);
    }
    updateOkButton();
}

void HotkeyDialog::onDoubleClicked(const QModelIndex& index) {
    if (!index.isValid() || (index.flags() & Qt::ItemIsEditable) || codeOf(index) == 0) return;
    hotkeyPushButton->click();
}

void HotkeyDialog::onExpandAll() {
    actionTreeView->expandAll();
}

void HotkeyDialog::onCollapseAll() {
    actionTreeView->collapseAll();
}

void HotkeyDialog::onExpandGroup() {
    if (m_contextIndex.isValid()) actionTreeView->expand(m_contextIndex);
    m_contextIndex = QPersistentModelIndex();
}

void HotkeyDialog::onCollapseGroup() {
    if (m_contextIndex.isValid()) actionTreeView->collapse(m_contextIndex);
    m_contextIndex = QPersistentModelIndex();
}

void HotkeyDialog::onExpandDepth1() {
    actionTreeView->expandToDepth(0);
}

void HotkeyDialog::onExpandDepth2() {
    actionTreeView->expandToDepth(1);
}

void HotkeyDialog::onExpandDepth3() {
    actionTreeView->expandToDepth(2);
}

void HotkeyDialog::onFiltering(const QString& text) {
    if (text.size() >= kFilterMinLength) {
        m_proxy->setFilterFixedString(text);
        actionTreeView->expandAll();
    } else {
        m_proxy->setFilterFixedString(QString());
        actionTreeView->collapseAll();
    }
}

void HotkeyDialog::onFilterFixedString(const QString& text) {
    m_proxy->setFilterFixedString(text);
}

void HotkeyDialog::onClear() {
    // The field empties itself on Escape and reports the empty text.
}

void HotkeyDialog::onKeyDownReleaseIndexChanged(bool) {
    updateOkButton();
}

void HotkeyDialog::onAdvancedActionsButtonClicked() {
    const bool current = m_proxy->m_showAdvanced;
    const bool keep = m_editing && m_action &&
                      isAdvancedAction(m_action->getType(), m_action->getValue(QStringLiteral("Mode")).toString());
    const bool show = !current || keep;
    if (keep) advancedActionsButton->hide();
    m_proxy->setShowAdvanced(show);
    advancedActionsButton->setText(show ? tr("Hide Advanced Actions") : tr("Show Advanced Actions"));
}

void HotkeyDialog::onDiscardChanged(int) {
    updateOkButton();
}

QMenu* HotkeyDialog::makeContextMenu() {
    m_contextIndex = actionTreeView->currentIndex();
    auto* menu = new QMenu(this);
    menu->addAction(m_expandAllAction);
    menu->addAction(m_collapseAllAction);
    QMenu* depth = menu->addMenu(tr("Expand to depth"));
    depth->addAction(m_expandDepth1Action);
    depth->addAction(m_expandDepth2Action);
    depth->addAction(m_expandDepth3Action);
    if (m_contextIndex.isValid()) {
        menu->addSeparator();
        menu->addAction(m_expandGroupAction);
        menu->addAction(m_collapseGroupAction);
    }
    return menu;
}

void HotkeyDialog::contextMenuEvent(QContextMenuEvent* event) {
    // The menu is the dialog's child: a dialog deleted while the menu runs
    // (the program quitting) takes the menu along.
    QPointer<QMenu> menu = makeContextMenu();
    menu->exec(event->globalPos());
    delete menu.data();
}

void HotkeyDialog::highlightPath(const QModelIndex& index, bool bold) {
    auto writeWeight = [this](const QModelIndex& row, QFont::Weight weight) {
        QFont font = qvariant_cast<QFont>(row.data(Qt::FontRole));
        font.setWeight(weight);
        m_proxy->setData(row, font, Qt::FontRole);
    };
    if (!bold) {
        for (QModelIndex row = m_proxy->mapFromSource(m_boldLeaf); row.isValid(); row = row.parent())
            writeWeight(row, QFont::Normal);
    }
    m_boldLeaf = QPersistentModelIndex();
    for (QModelIndex row = index; row.isValid(); row = row.parent()) {
        if (!m_proxy->hasChildren(row) && m_model->rowCount(m_proxy->mapToSource(row)) == 0)
            m_boldLeaf = m_proxy->mapToSource(row);
        writeWeight(row, bold ? QFont::Bold : QFont::Normal);
    }
    m_actionRowChosen = codeOf(index) != 0;
}

void HotkeyDialog::updateOkButton() {
    const QModelIndex index = actionTreeView->currentIndex();
    const int code = codeOf(index);
    if (hotkeyPushButton->text() == noHotkeyText() || code == 0) {
        m_okButton->setEnabled(false);
        return;
    }
    bool enabled = m_actionRowChosen;
    if (m_editing && !enabled) {
        if (discardCheckBox->isChecked() != m_actionCopy->getValue(QStringLiteral("Discard")).toBool()) {
            enabled = true;
        } else if (Event::getKeys(*m_eventCopy).join(QStringLiteral(" + ")) != m_keyNames.join(QStringLiteral(" + "))) {
            enabled = true;
        } else if (keyDownRadioButton->isEnabled() && keyUpRadioButton->isEnabled()) {
            const QString shown = keyUpRadioButton->isChecked() ? QStringLiteral("Up") : QStringLiteral("Down");
            enabled = m_eventCopy->getValue(QStringLiteral("Mode")).toString() != shown;
        }
    }
    m_okButton->setEnabled(enabled);
    showDiscardWarning();
}

void HotkeyDialog::showDiscardWarning() {
    if (!isVisible() || !m_discardAvailable || !discardCheckBox->isChecked() || !keyUpRadioButton->isChecked())
        return;
    const QString text = tr("<p style='white-space:nowrap'><font color='red'>Warning: Discarding \"On key release\" "
                            "can lead to unpredicted system behaviour!</font></p>");
    HotkeyFeedback::current().beep();
    const QFontMetrics metrics(font());
    const int w = metrics.horizontalAdvance(QString(text).remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
    const int h = metrics.height();
    const QRect box = hotkeyGroupBox->geometry();
    const QPoint at((box.left() + box.right()) / 2 - w / 2, static_cast<int>(box.top() - 1.5 * h));
    HotkeyFeedback::current().showToolTip(mapToGlobal(at), text, this);
}
