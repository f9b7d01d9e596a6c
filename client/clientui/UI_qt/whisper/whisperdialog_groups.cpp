// Page 1 of a list's details: the group whisper type, server, group and
// target mode, the record's group fields, and the description in words.
#include <QCoreApplication>

#include "foundation/bbcodetext.h"
#include "foundation/textformat.h"
#include "servertabs/serverviewmanager.h"
#include "serverview/seams/svpermissions.h"
#include "whisper/whisperdialog.h"

namespace {
// Both fields hold the source text: the tables are made at the program's
// start, before the translations are loaded, so a text translated here
// would stay untranslated for the whole run. It is translated where it is
// shown (translated() below), in the language loaded by then.
QPair<QString, QString> sourceText(const char* text) {
    return {QString::fromUtf8(text), QString::fromUtf8(text)};
}
}  // namespace

// The position is the stored groupType: 0 and 1 name a group on a server, 2 and 3 do not. The
// switch in onUpdatePredefines and the comparisons with 0 and 1 rely on this order, so entries
// must not be moved.
const WhisperDialog::TextTable WhisperDialog::s_groupWhisperTypes{
    sourceText(QT_TRANSLATE_NOOP("WhisperDialog", "Server Group")),
    sourceText(QT_TRANSLATE_NOOP("WhisperDialog", "Channel Group")),
    sourceText(QT_TRANSLATE_NOOP("WhisperDialog", "Channel Commander")),
    sourceText(QT_TRANSLATE_NOOP("WhisperDialog", "All Clients"))};

// Here the position is the stored groupTargetMode, so a new mode can only go at the end; inserting
// one earlier would change what existing lists whisper to.
const WhisperDialog::TextTable WhisperDialog::s_groupWhisperTargetModes{
    sourceText(QT_TRANSLATE_NOOP("WhisperDialog", "All Channels")),
    sourceText(QT_TRANSLATE_NOOP("WhisperDialog", "Current Channel")),
    sourceText(QT_TRANSLATE_NOOP("WhisperDialog", "Parent Channel")),
    sourceText(QT_TRANSLATE_NOOP("WhisperDialog", "All Parent Channels")),
    sourceText(QT_TRANSLATE_NOOP("WhisperDialog", "Channel Family")),
    sourceText(QT_TRANSLATE_NOOP("WhisperDialog", "Complete Channel Family")),
    sourceText(QT_TRANSLATE_NOOP("WhisperDialog", "Subchannels"))};

namespace {
// The context string has to equal the one in the QT_TRANSLATE_NOOP marks above, or the lookup
// finds nothing and returns the source text.
QString translated(const QString& source) {
    return QCoreApplication::translate("WhisperDialog", source.toUtf8().constData());
}
}  // namespace

void WhisperDialog::setUpGroupControls() {
    const TextTable& types = s_groupWhisperTypes;
    // "All Clients" is put first as the default, so position and value differ: positions 0, 1, 2,
    // 3 hold the values 3, 0, 1, 2. Other code therefore goes through findData() and
    // currentData(), not the index.
    comboBoxWhisperType->addItem(translated(types[3].second), 3);
    for (int value = 0; value < 3; ++value) comboBoxWhisperType->addItem(translated(types[value].second), value);
    comboBoxWhisperType->setCurrentIndex(0);
    const TextTable& modes = s_groupWhisperTargetModes;
    for (int value = 0; value < modes.size(); ++value)
        comboBoxWhisperTarget->addItem(translated(modes[value].second), value);
    // All connections come after the boxes are filled, so that the index changes caused by filling
    // do not run the handlers.
    connect(comboBoxServer, &QComboBox::currentIndexChanged, this, &WhisperDialog::onComboBoxServerChanged);
    connect(comboBoxChannelGroup, &QComboBox::currentIndexChanged, this, &WhisperDialog::onComboBoxGroupChanged);
    connect(comboBoxServerGroup, &QComboBox::currentIndexChanged, this, &WhisperDialog::onComboBoxGroupChanged);
    connect(comboBoxWhisperType, &QComboBox::currentIndexChanged, this, &WhisperDialog::onComboBoxWhisperTypeChange);
    connect(comboBoxWhisperTarget, &QComboBox::currentIndexChanged, this, [this](int) { onUpdatePredefines(); });
}

void WhisperDialog::fillChannelGroups(const QString& serverUid) { fillGroups(serverUid, true); }

void WhisperDialog::fillServerGroups(const QString& serverUid) { fillGroups(serverUid, false); }

// Fills one group box for a server from a memory kept per server uid, which grows for as long as
// the dialog lives. Groups seen earlier thus stay selectable when the server's tab is gone.
// Without tabs or a uid the box keeps its contents.
void WhisperDialog::fillGroups(const QString& serverUid, bool channelGroups) {
    servertabs::ServerViewManager* tabs = serverTabs();
    if (!tabs || serverUid.isEmpty()) return;
    auto& remembered = (channelGroups ? m_channelGroups : m_serverGroups)[serverUid];
    auto remember = [&](const QString& name, quint64 id) {
        const QPair<QString, quint64> group(name, id);
        if (!remembered.contains(group)) remembered.append(group);
    };
    ServerView* view = tabs->getServerViewByUID(serverUid);
    if (!view) {
        // With no open view for the server, the only known groups are those that the lists in the
        // working copy already target on it.
        for (const WhisperList* list : std::as_const(m_whisperList))
            if (list->targetServerUid == serverUid && list->groupType == (channelGroups ? 1 : 0))
                remember(list->targetGroupName, list->targetGroupId);
    } else if (SvPermissionsManager* permissions = view->permissionsManager()) {
        QList<SvGroup> groups = channelGroups ? permissions->getChannelGroups() : permissions->getServerGroups();
        groups.erase(std::remove_if(groups.begin(), groups.end(), [](const SvGroup& g) { return g.type != 1; }),
                     groups.end());
        // Sorted before being remembered, since the box shows the order of remembering; a group
        // learned later is appended at the end.
        sortGroups(groups);
        for (const SvGroup& g : groups) remember(g.name, g.id);
    }
    QComboBox* box = channelGroups ? comboBoxChannelGroup : comboBoxServerGroup;
    // Clearing and refilling changes the current index and so emits signals; unless m_updating is
    // set, they reach onUpdatePredefines while the box is still being filled.
    box->clear();
    // The id is stored as quint64, the same type showListGroup() wraps for its findData() call.
    for (const auto& [name, id] : std::as_const(remembered)) box->addItem(name, QVariant::fromValue(id));
}

void WhisperDialog::showListGroup(const WhisperList* list) {
    groupWidget->show();
    int server = comboBoxServer->findData(list->targetServerUid, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // The list's server may not be offered at present. An item made from the stored name and uid
    // keeps the list's target visible and stops the next update from storing another server.
    if (server < 0) {
        comboBoxServer->addItem(list->targetServerName, list->targetServerUid);
        server = comboBoxServer->count() - 1;
    }
    comboBoxServer->setCurrentIndex(server);
    const bool channel = list->groupType == 1;
    QComboBox* box = channel ? comboBoxChannelGroup : comboBoxServerGroup;
    const int group = box->findData(QVariant::fromValue(list->targetGroupId));
    if (group >= 0) {
        box->setCurrentIndex(group);
    } else if (list->targetGroupId != 0) {
        box->setCurrentIndex(box->count() - 1);
        auto& remembered = (channel ? m_channelGroups : m_serverGroups)[list->targetServerUid];
        const QPair<QString, quint64> pair(list->targetGroupName, list->targetGroupId);
        if (!remembered.contains(pair)) remembered.append(pair);
    }
    box->show();
    (channel ? comboBoxServerGroup : comboBoxChannelGroup)->hide();
}

void WhisperDialog::setGroupWhisperControls(const WhisperList* list) {
    // While this is set, onUpdatePredefines returns at once; the half-loaded controls would
    // otherwise be written back over the record being shown.
    m_updating = true;
    groupWidget->hide();
    const int type = comboBoxWhisperType->findData(list->groupType);
    // A value the box does not hold falls back to position 0, which is "All Clients".
    comboBoxWhisperType->setCurrentIndex(type >= 0 ? type : 0);
    if (list->groupType == 0 || list->groupType == 1) showListGroup(list);
    const int mode = comboBoxWhisperTarget->findData(list->groupTargetMode);
    comboBoxWhisperTarget->setCurrentIndex(mode >= 0 ? mode : 0);
    // Name and type are copied before the quick-access update, so the selection below works with
    // the values the list had on entry.
    const QString groupName = list->targetGroupName;
    const int groupType = list->groupType;
    updateQuickAccess();
    // The stored group is selected by its name still under the guard: the
    // list-type box shows the previous list's type until this list's is
    // selected after these controls, so an update run by this selection
    // stored a "Groups" list shown after a "Clients & Channels" one as the
    // latter, clearing its group fields, and enabled Apply for merely
    // showing it. The update that follows the selection of the list
    // stores the group from these controls.
    m_updating = true;
    if (groupType == 0 || groupType == 1) {
        QComboBox* box = groupType == 1 ? comboBoxChannelGroup : comboBoxServerGroup;
        const int i = box->findText(groupName, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i >= 0) box->setCurrentIndex(i);
    }
    m_updating = false;
}

// Refills both group boxes, whichever type was chosen; onUpdatePredefines then decides which one
// is shown. The filling also happens under m_updating, only the final update is skipped then.
void WhisperDialog::onComboBoxWhisperTypeChange(int) {
    if (!serverTabs()) return;
    const QString uid = comboBoxServer->currentData().toString();
    if (!uid.isEmpty()) {
        fillServerGroups(uid);
        fillChannelGroups(uid);
    }
    onUpdatePredefines();
}

void WhisperDialog::onComboBoxServerChanged(int index) {
    if (m_updating) return;
    const QString uid = comboBoxServer->itemData(index).toString();
    if (uid.isEmpty()) return;
    const int type = comboBoxWhisperType->currentData().toInt();
    if (type == 0 || type == 1) {
        QComboBox* box = type == 1 ? comboBoxChannelGroup : comboBoxServerGroup;
        // Read before the refill empties the box. If the new server has a group of the same name,
        // it is selected again, with that server's id: "Guest" stays "Guest" although the id
        // differs.
        const QString remembered = box->currentText();
        fillGroups(uid, type == 1);
        const int i = box->findText(remembered);
        if (i >= 0) box->setCurrentIndex(i);
        // Without a group there is nothing for a target mode to apply to.
        if (box->count() == 0) comboBoxWhisperTarget->setEnabled(false);
    } else {
        comboBoxWhisperTarget->setEnabled(true);
    }
}

void WhisperDialog::onComboBoxGroupChanged(int) {
    if (!m_updating) onUpdatePredefines();
}

// Compares the type and group fields, the ones onUpdatePredefines writes. Name, index and entries
// are left out, as their own handlers call setModified().
bool WhisperDialog::groupSettingsDiffer(const WhisperList& a, const WhisperList& b) {
    return a.type != b.type || a.groupType != b.groupType || a.groupTargetMode != b.groupTargetMode ||
           a.targetGroupId != b.targetGroupId || a.targetGroupName != b.targetGroupName ||
           a.targetServerUid != b.targetServerUid || a.targetServerName != b.targetServerName;
}

// Writes the controls into the current list's record and rebuilds the description from it. It also
// runs when a list is merely shown, so it compares the group fields before and after and reports a
// modification only if they differ.
void WhisperDialog::onUpdatePredefines() {
    if (m_updating) return;
    const QModelIndex current = whisperListView->currentIndex();
    if (!current.isValid()) return;
    // True as well when a selection change led here through onChangedWhisperList, so this alone
    // does not mean that the user edited something.
    const bool fromSignal = sender() != nullptr;
    m_updating = true;
    // Clears the flag on every way out, the early returns included; left set, it would block all
    // later updates.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_updating};
    const QUuid uuid(current.data(UuidRole).toString());
    const QString name = current.data(Qt::DisplayRole).toString();
    if (name.isEmpty()) return;
    WhisperList* record = m_whisperList.value(uuid);
    if (!record) {
        record = new WhisperList(name, WhisperList::Group, current.row());
        m_whisperList.insert(uuid, record);
    }
    // The group fields before this update, for the modified flag.
    WhisperList before(record->name, record->type, record->index);
    before.groupType = record->groupType;
    before.groupTargetMode = record->groupTargetMode;
    before.targetGroupId = record->targetGroupId;
    before.targetGroupName = record->targetGroupName;
    before.targetServerUid = record->targetServerUid;
    before.targetServerName = record->targetServerName;
    record->type = comboBoxListType->currentIndex() >= 1 ? WhisperList::Group : WhisperList::ClientsAndChannels;
    QString text = tr("Whisper to ") + QStringLiteral("<strong>");
    const int groupType = comboBoxWhisperType->currentData().toInt();
    bool modeApplies = true;
    switch (groupType) {
    case 0:
        text += tr("Server Group");
        comboBoxServerGroup->show();
        comboBoxChannelGroup->hide();
        // With no group to choose, the target mode is disabled below and the description ends in
        // dots instead of a mode.
        modeApplies = comboBoxServerGroup->count() > 0;
        break;
    case 1:
        text += tr("Channel Group");
        comboBoxChannelGroup->show();
        comboBoxServerGroup->hide();
        modeApplies = comboBoxChannelGroup->count() > 0;
        break;
    case 2:
        text += tr("Channel Commander");
        break;
    case 3:
        text += tr("All Clients");
        break;
    default:
        return;
    }
    text += QStringLiteral("</strong>");
    // A "Clients & Channels" list keeps its former group type, whatever the hidden box says.
    if (record->type == WhisperList::Group) record->groupType = groupType;
    comboBoxWhisperTarget->setEnabled(modeApplies);
    if ((groupType == 0 || groupType == 1) && record->type != WhisperList::ClientsAndChannels) {
        groupWidget->show();
        QComboBox* box = groupType == 1 ? comboBoxChannelGroup : comboBoxServerGroup;
        // An empty box has index -1 and gives id 0, the value showListGroup() takes as no group.
        record->targetGroupId = box->currentIndex() >= 0 ? box->currentData().toULongLong() : 0;
        record->targetGroupName = box->currentText();
        record->targetServerUid = comboBoxServer->currentData().toString();
        record->targetServerName = comboBoxServer->currentText();
        // The group's name is the server's: escaped, and its direction
        // overrides ended with it, so it can neither bring markup into the
        // description nor turn the words after it around.
        text += QStringLiteral("<strong>\"") + escapeHtml(closeDirectionOverrides(record->targetGroupName)) + QStringLiteral("\"</strong>");
    } else {
        groupWidget->hide();
        // Types 2 and 3, and lists of clients and channels, have no group target. Clearing the
        // four fields keeps an earlier choice from staying in the record.
        record->targetGroupId = 0;
        record->targetGroupName = QString();
        record->targetServerUid = QString();
        record->targetServerName = QString();
    }
    if (comboBoxWhisperTarget->isEnabled()) {
        text += tr(" in ") + QStringLiteral("<strong>");
        if (record->type != WhisperList::ClientsAndChannels)
            record->groupTargetMode = comboBoxWhisperTarget->currentData().toInt();
        // The mode of a "Clients & Channels" list is not rewritten above, so it is checked before
        // it indexes the table; valid values are 0 to 6. Otherwise the label keeps its previous
        // text.
        if (record->groupTargetMode < 0 || record->groupTargetMode >= s_groupWhisperTargetModes.size()) return;
        // For group type 1, group "Guest" and mode 1 the words read: Whisper to Channel Group
        // "Guest" in Current Channel.
        text += translated(s_groupWhisperTargetModes[record->groupTargetMode].second) + QStringLiteral("</strong>");
    } else {
        text += QStringLiteral(" ... ");
    }
    whisperLabel->setText(text);
    if (fromSignal && groupSettingsDiffer(before, *record)) setModified();
}
