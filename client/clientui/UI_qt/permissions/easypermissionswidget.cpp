/*
 * Shows a permission group as a template plus sections of check boxes and combo boxes, and turns
 * these controls back into permissions. The group's list arrives entry by entry in
 * m_groupPermissions; when it ends, updateFromGroupPermissions detects the template and sets the
 * controls. Applying runs the other way: collectPermDefsToApply fills m_permDefsToApply,
 * applyPermissions emits the deletions, and addPermissionsStep emits what is still to be set.
 * Between these steps m_state tells which answer is awaited, and onPermEditDone goes on from
 * there. setup has to run first, as it supplies the manager, the view, the group ID and the
 * templates.
 */
#include "easypermissionswidget.h"

#include <QPointer>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <QToolButton>
#include <QVariantMap>

#include <algorithm>
#include <memory>

#include <vmxclient/vmxclient.h>
#include <vmxclient/vmxclient_properties.h>

#include "easypermissionsprompts.h"
#include "foundation/iconmanager.h"
#include "permlog.h"
#include "serverview/seams/serverviewseams.h"
#include "serverview/serverview.h"

namespace {

const QString kAutoUpdateType = QStringLiteral("i_group_auto_update_type");
const QString kAutoUpdateMax = QStringLiteral("i_group_auto_update_max_value");
const QString kIconID = QStringLiteral("i_icon_id");
const QString kShowNameInTree = QStringLiteral("i_group_show_name_in_tree");
const QString kPermanent = QStringLiteral("b_group_is_permanent");
// Key in a template's combo box table for the definitions that go with whichever option is chosen,
// next to the lists kept per option text.
const QString kStar = QStringLiteral("*");
const QString kGrantPrefix = QStringLiteral("i_needed_modify_power_");
const QString kGray = QStringLiteral("color:gray;");
const char* const kBlue = "blue";
const char* const kRed = "red";

// The value kinds of a definition. Told apart by the stored type, since
// an int converts to bool and a bool to int.
bool isBool(const QVariant& v) { return v.typeId() == QMetaType::Bool; }
bool isInt(const QVariant& v) { return v.typeId() == QMetaType::Int; }
bool isMap(const QVariant& v) { return v.typeId() == QMetaType::QVariantMap; }
// Brings a definition to the int that a PermissionValue holds: true gives 1, false 0, an int
// itself. A map has to be resolved to one option first, as toInt() on it gives 0.
int intOf(const QVariant& v) { return isBool(v) ? (v.toBool() ? 1 : 0) : v.toInt(); }

// Falls back to a default SvFileTransfer, so callers need no null test. The installed one is
// looked up at each call, so one installed later is picked up.
SvFileTransfer& icons() {
    static SvFileTransfer absent;
    SvFileTransfer* installed = ServerViewSeams::current().fileTransfer.get();
    return installed != nullptr ? *installed : absent;
}

QIcon emptyIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    return QIcon(pixmap);
}

// A folded section (a checkable group box left unchecked) hides its
// controls, so its frame would stand empty under the title. Styles that
// honour the flat flag draw no frame anyway; others (Fusion) draw it, and
// this leaves it out for folded sections only.
class FoldedSectionStyle : public QProxyStyle {
public:
    explicit FoldedSectionStyle(QStyle* base) : QProxyStyle(base) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        // The cast gives null for options of another kind. The check box subcontrol tells a
        // checkable section from a plain group box, which keeps its frame.
        if (control == CC_GroupBox && box != nullptr && (box->subControls & SC_GroupBoxCheckBox) &&
            (box->state & State_Off)) {
            QStyleOptionGroupBox folded(*box);
            folded.subControls &= ~SC_GroupBoxFrame;
            QProxyStyle::drawComplexControl(control, &folded, painter, widget);
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

// Gives the sections a FoldedSectionStyle over the application's style,
// made again when the application's style changes (the options dialog can
// change it while the page is open). A child of the page made after the
// form, so it goes after the sections when the page is destroyed.
class SectionStyleKeeper : public QObject {
public:
    SectionStyleKeeper(QWidget* page, const QList<QGroupBox*>& sections) : QObject(page), m_sections(sections) {
        apply();
        page->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::StyleChange) apply();
        // The event is just watched; false lets the page handle it as well.
        return false;
    }

private:
    void apply() {
        // QProxyStyle takes ownership of its base, so it gets an instance of its own; wrapping
        // QApplication::style() would delete the application's style along with the proxy.
        QStyle* base = QStyleFactory::create(QApplication::style()->name());
        // An application style no factory knows: the sections keep it.
        std::unique_ptr<QStyle> next(base != nullptr ? new FoldedSectionStyle(base) : nullptr);
        // setStyle() does not take ownership, so the sections move to the new style before the
        // assignment below destroys the old one; the other way round they would point at a deleted
        // style. A null style puts them back on the application's.
        for (QGroupBox* section : std::as_const(m_sections)) section->setStyle(next.get());
        m_style = std::move(next);
    }

    QList<QGroupBox*> m_sections;
    std::unique_ptr<QStyle> m_style;
};

// 0 stands for no connection: a null view gives it, and so does an object that is not a
// ServerView. ownClientIsMember tests for it.
uint64 handlerOf(QObject* view) {
    auto* serverView = qobject_cast<ServerView*>(view);
    return serverView != nullptr ? serverView->getServerConnectionHandlerID() : 0;
}

}  // namespace

EasyPermissionsWidget::EasyPermissionsWidget(QWidget* parent) : PermTemplatePage(parent) {
    // The form folds each section's controls with its check and connects
    // Apply, Discard and the template box by their names.
    setupUi(this);
    drawFoldedSectionsWithoutFrame();
    switchToAdvancedButton->setIcon(IconManager::getIcon(QStringLiteral("16x16_setup_wizard.png")));
    connect(switchToAdvancedButton, &QToolButton::clicked, this, &PermTemplatePage::switchToAdvancedPermissions);
    // Has to agree with the two widgets below, since setCanViewPermissions returns early when the
    // value does not change.
    m_canView = true;
    topWidget->show();
    noPermissionsLabel->hide();

    // A click first clears the box's undetermined state, then the buttons
    // are worked out.
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        connect(box, &QCheckBox::clicked, this, &EasyPermissionsWidget::onCheckBoxStateChanged);
        connect(box, &QCheckBox::clicked, this, &EasyPermissionsWidget::onModified);
    }
    for (QGroupBox* box : findChildren<QGroupBox*>())
        if (box->isCheckable()) connect(box, &QGroupBox::clicked, this, &EasyPermissionsWidget::onModified);
    // Like clicked above, activated comes from the user and not from setCurrentIndex(), so filling
    // the controls from a list does not run onModified for each of them.
    for (QComboBox* box : findChildren<QComboBox*>()) {
        connect(box, &QComboBox::activated, this, &EasyPermissionsWidget::onComboBoxStateChanged);
        connect(box, &QComboBox::activated, this, &EasyPermissionsWidget::onModified);
    }

    auto* menu = new QMenu(toolButtonIcon);
    menu->addAction(tr("Edit Icon"), this, &EasyPermissionsWidget::onIconEdit);
    menu->addAction(tr("Remove Icon"), this, &EasyPermissionsWidget::onIconRemove);
    toolButtonIcon->setMenu(menu);
    toolButtonIcon->setIcon(emptyIcon());
    connect(toolButtonIcon, &QToolButton::clicked, this, &EasyPermissionsWidget::onIconEdit);
    // An icon cached by an earlier run is judged before it is handed out:
    // the first look-up answers nothing, and the file is announced later.
    // Unheard, the group's icon stayed blank until the page was filled anew.
    QPointer<EasyPermissionsWidget> self(this);
    icons().onIconAvailable(this, [self](const QString& serverUID, quint32 iconID, uint64, int, const QString&) {
        if (self) self->onIconAvailable(serverUID, iconID);
    });
}

void EasyPermissionsWidget::onIconAvailable(const QString& serverUID, quint32 iconID) {
    // Icon 0 means that the group has none. Another server can use the same icon ID, so the server
    // is compared too before the button is redrawn.
    if (m_iconID == 0 || iconID != m_iconID) return;
    if (m_permissionsManager != nullptr && serverUID != m_permissionsManager->m_serverUID) return;
    showIcon();
}

void EasyPermissionsWidget::drawFoldedSectionsWithoutFrame() {
    QList<QGroupBox*> sections;
    for (QGroupBox* box : scrollAreaWidgetContents->findChildren<QGroupBox*>())
        if (box->isCheckable()) sections.append(box);
    new SectionStyleKeeper(this, sections);
}

// Both containers hold plain pointers that the page owns; no Qt parent would delete them.
EasyPermissionsWidget::~EasyPermissionsWidget() {
    qDeleteAll(m_templates);
    qDeleteAll(m_groupPermissions);
}

// ---------------------------------------------------------------- set-up

void EasyPermissionsWidget::setup(bool isServerGroup, PermissionsManager* permissionsManager, QObject* serverView,
                                  uint64* currentID) {
    m_isServerGroup = isServerGroup;
    m_permissionsManager = permissionsManager;
    m_serverView = serverView;
    // The address is stored, not the ID, so the caller's variable has to outlive the page's use of
    // it.
    m_currentID = currentID;
    if (m_permissionsManager == nullptr) permlog::assertion(QStringLiteral("m_permissionsManager"));
    if (m_serverView == nullptr) permlog::assertion(QStringLiteral("m_serverView"));
    // Adding the first item makes it current and runs on_templateComboBox_currentIndexChanged
    // while m_templates is still empty. The flag makes that slot return; showTemplate is called
    // once at the end instead.
    m_settingUp = true;
    // The items that depend on the group kind.
    canAddUserToGroupComboBox->addItems({QStringLiteral("None"), QStringLiteral("Voice"), QStringLiteral("Operator"),
                                         QStringLiteral("Channel Admin")});
    if (isServerGroup) {
        templateComboBox->addItems({QStringLiteral("Server Admin"), QStringLiteral("Normal"), QStringLiteral("Guest")});
        canAddUserToGroupComboBox->addItems({QStringLiteral("Normal"), QStringLiteral("Server Admin")});
        auto* guest = new TemplateGuest;
        auto* normal = new TemplateNormal;
        auto* admin = new TemplateServerAdmin;
        // Same order as the items added above, because a combo box index is used directly as an
        // index into this list: item 1, Normal, has to be m_templates.at(1). The tables in
        // templateByAutoUpdateType follow this order too.
        m_templates = {admin, normal, guest};
    } else {
        templateComboBox->addItems({QStringLiteral("Channel Admin"), QStringLiteral("Operator"),
                                    QStringLiteral("Voice"), QStringLiteral("Channel Guest")});
        auto* guest = new TemplateChannelGuest;
        auto* voice = new TemplateVoice;
        auto* op = new TemplateOperator;
        auto* admin = new TemplateChannelAdmin;
        m_templates = {admin, op, voice, guest};
        for (QGroupBox* box : {adminServerGroupBox, manageGroupsGroupBox}) {
            box->setEnabled(false);
            box->hide();
        }
    }
    // Without an icon picker there is no way to choose an icon: the button
    // and its menu are left out; detection still keeps the group's icon.
    toolButtonIcon->setVisible(icons().hasIconPicker());
    label_10->setVisible(icons().hasIconPicker());
    onSwitchBasicAdvanced(0);
    m_settingUp = false;
    showTemplate(currentTemplate());
}

// Null while the page shows Unknown: that item sits behind the templates, so for a server group
// its index 3 is not below the size 3. The index -1 of an empty box gives null as well.
Template* EasyPermissionsWidget::currentTemplate() const {
    const int index = templateComboBox->currentIndex();
    return index >= 0 && index < m_templates.size() ? m_templates.at(index) : nullptr;
}

void EasyPermissionsWidget::setNewGroupTemplate(int templateIndex) {
    // Puts the apply off until the group's list has ended: onReceiveGroupPermListFinished then
    // applies this template instead of filling the controls from the list.
    m_applyOnNextList = true;
    clearWidgets();
    if (templateIndex >= 0 && templateIndex < m_templates.size() && m_templates.at(templateIndex) != nullptr)
        m_iconID = static_cast<quint32>(m_templates.at(templateIndex)->m_iconId);
    templateComboBox->setCurrentIndex(templateIndex);
    // setCurrentIndex() emits nothing when the index is already current, so the slot is also
    // called directly. A second run does no harm, as showTemplate starts from cleared controls.
    on_templateComboBox_currentIndexChanged(templateIndex);
}

void EasyPermissionsWidget::setCanViewPermissions(bool canView) {
    if (canView == m_canView) return;
    m_canView = canView;
    topWidget->setVisible(canView);
    noPermissionsLabel->setVisible(!canView);
}

void EasyPermissionsWidget::onSwitchBasicAdvanced(int) {
    switchToAdvancedButton->setVisible(PermissionsManager::advancedPermissions());
}

// Expects the control in a container widget that is itself a child of the group box, so it looks
// two levels up. Other nestings give null, which callers test before they open the section.
QGroupBox* EasyPermissionsWidget::enclosingGroupBox(QWidget* control) {
    QWidget* container = control != nullptr ? control->parentWidget() : nullptr;
    return container != nullptr ? qobject_cast<QGroupBox*>(container->parentWidget()) : nullptr;
}

uint EasyPermissionsWidget::permissionID(const QString& name) const {
    if (m_permissionsManager == nullptr) return 0;
    const uint id = m_permissionsManager->getPermissionIDByName(name);
    if (id != 0 || !name.startsWith(kGrantPrefix)) return id;
    // The server's list names no grant permissions: a grant is its
    // permission's ID with the grant flag.
    const QString rest = name.mid(kGrantPrefix.size());
    // A grant's name has lost the type prefix of its permission, so both are tried. For
    // i_needed_modify_power_icon_id the rest is icon_id and i_icon_id is found; were its ID 0x0112
    // and the flag 0xFF00, the result would be 0xFF12.
    for (const char* prefix : {"i_", "b_"}) {
        const uint base = m_permissionsManager->getPermissionIDByName(QLatin1String(prefix) + rest);
        if (base != 0) return base | grantFlag();
    }
    return 0;
}

// Old servers number their grants with another flag (0xFF00, which keeps
// only the permission's low byte); the manager knows which one this is.
quint32 EasyPermissionsWidget::grantFlag() const {
    return m_permissionsManager != nullptr ? m_permissionsManager->m_grantPermissionFlag : PermissionsManager::kGrantFlag;
}

// The reverse of the look-up in permissionID: the two-character prefix makes way for the grant
// prefix, so b_group_is_permanent becomes i_needed_modify_power_group_is_permanent. A name with
// another prefix gives an empty string.
QString EasyPermissionsWidget::grantName(uint id) const {
    const QString name = m_permissionsManager->getPermissionName(id);
    if (name.startsWith(QLatin1String("i_")) || name.startsWith(QLatin1String("b_"))) return kGrantPrefix + name.mid(2);
    return {};
}

// Run before the controls are filled. updateCheckBoxesFromGroup opens sections but folds none, so
// without this a section opened for the previous group would stay open.
void EasyPermissionsWidget::clearWidgets() {
    for (QGroupBox* box : scrollAreaWidgetContents->findChildren<QGroupBox*>())
        if (box->isCheckable()) box->setChecked(false);
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        box->setTristate(false);
        box->setChecked(false);
        box->setStyleSheet(QString());
    }
    for (QComboBox* box : findChildren<QComboBox*>()) {
        // An option's own "Unknown" item stays once added (a later partial
        // match finds it there); only the template's is taken away below.
        if (box != templateComboBox) box->setCurrentIndex(0);
        box->setStyleSheet(QString());
    }
    // Removing the current item changes the index, and without the flag the template slot would
    // fill the page anew. The flag is false afterwards, so a caller that needs it sets it after
    // this call.
    m_settingUp = true;
    while (templateComboBox->count() > 0 &&
           templateComboBox->itemText(templateComboBox->count() - 1) == tr("Unknown"))
        templateComboBox->removeItem(templateComboBox->count() - 1);
    m_settingUp = false;
}

// ---------------------------------------------------------------- the group's list

void EasyPermissionsWidget::clearGroupPermissions() {
    qDeleteAll(m_groupPermissions);
    m_groupPermissions.clear();
}

void EasyPermissionsWidget::onReceiveGroupPermList(uint64 groupID, uint permissionID, int value, int negated,
                                                   int skip) {
    // A late entry of a group that is no longer current would mix two groups in one list.
    if (groupID != currentGroupID()) return;
    // No call announces a new list: the first entry after a finished one starts it, so the old
    // entries are cleared here.
    if (m_listComplete) {
        clearGroupPermissions();
        m_listComplete = false;
        m_skipState = 0;
    }
    // The hash owns its entries, so an ID sent twice has to free the earlier one. For a new ID
    // take() gives null, and deleting null does nothing.
    delete m_groupPermissions.take(permissionID);
    m_groupPermissions.insert(permissionID, new PermissionValue{value, negated, skip});
}

void EasyPermissionsWidget::onReceiveGroupPermListFinished(uint64 groupID) {
    if (groupID != currentGroupID()) {
        m_state = STATE_NONE;
        return;
    }
    // Still complete at this point means that no entry has come since the last list ended: the
    // group holds nothing, and the old entries must go.
    if (m_listComplete) {
        clearGroupPermissions();
        m_skipState = 0;
    }
    m_listComplete = true;
    if (m_applyOnNextList) {
        setBusy(true);
        applyButton->setEnabled(false);
        discardButton->setEnabled(false);
        collectPermDefsToApply();
        applyPermissions();
        // Cleared after applyPermissions, which reads the flag to leave out the deletions and go
        // straight to adding.
        m_applyOnNextList = false;
        setBusy(false);
        return;
    }
    updateFromGroupPermissions();
    setBusy(false);
}

// The message belonged to the group shown before.
void EasyPermissionsWidget::onGroupChanged(uint64) { easyPermInfoLabel->clear(); }

void EasyPermissionsWidget::onPermissionsAddedInTree(uint64 groupID, unsigned int* ids, int* values, int* negated,
                                                     int* skips, int count) {
    if (groupID != currentGroupID()) return;
    // Merges the change into the stored list without waiting for a new one. The controls keep what
    // they show; Apply is worked out again, as isModified compares the two.
    for (int n = 0; n < count; ++n) {
        delete m_groupPermissions.take(ids[n]);
        m_groupPermissions.insert(ids[n], new PermissionValue{values[n], negated[n], skips[n]});
    }
    applyButton->setEnabled(isModified());
}

void EasyPermissionsWidget::onPermissionsRemovedInTree(uint64 groupID, unsigned int* ids, int count) {
    if (groupID != currentGroupID()) return;
    for (int n = 0; n < count; ++n) delete m_groupPermissions.take(ids[n]);
    applyButton->setEnabled(isModified());
}

// ---------------------------------------------------------------- detection

int EasyPermissionsWidget::matchPermDefs(const QList<PermDef>& defs, QString* optionText) const {
    // The result is 0 for a full match, 1 for none and 2 for a partial or contradicting one. If
    // the group holds two of three definitions as wanted and lacks the third, matched is 2 of 3
    // and the result is 2. An empty list counts as a full match. The negated and skip flags play
    // no part.
    if (defs.isEmpty()) return 0;
    int matched = 0;
    for (const PermDef& def : defs) {
        const uint id = permissionID(def.name);
        const PermissionValue* have = id != 0 ? m_groupPermissions.value(id) : nullptr;
        if (have == nullptr) continue;
        // A held number that differs ends the comparison with 2 even if nothing has matched yet:
        // 50 wanted and 75 held is a conflict, not an absence. An int given for a b_ name is
        // treated as a switch further down.
        if (isInt(def.value) && !def.name.startsWith(QLatin1String("b_"))) {
            if (def.value.toInt() != have->value) return 2;
            ++matched;
        } else if (isMap(def.value)) {
            const QVariantMap map = def.value.toMap();  // QMap: ascending option text
            // One value per option text. The first text in order whose value is held is reported;
            // if two options share a value, the later one is not found this way.
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                if (it.value().toInt() == have->value) {
                    if (optionText != nullptr) *optionText = it.key();
                    ++matched;
                    break;
                }
            }
        } else if (isBool(def.value) || isInt(def.value)) {
            if (intOf(def.value) != 0 && have->value == 1) ++matched;
        } else {
            permlog::assertion(QStringLiteral("Invalid permdefs variant type"));
        }
    }
    if (matched == defs.size()) return 0;
    return matched > 0 ? 2 : 1;
}

// Goes by the number the group itself carries, without comparing its other permissions, and is
// asked before detectTemplate. Null if the group has no such entry or the number is not in the
// table for its kind.
Template* EasyPermissionsWidget::templateByAutoUpdateType() const {
    const uint id = permissionID(kAutoUpdateType);
    const PermissionValue* have = id != 0 ? m_groupPermissions.value(id) : nullptr;
    if (have == nullptr) return nullptr;
    // Each table runs parallel to m_templates. For a server group the value 30 is at position 1,
    // which is TemplateNormal; for a channel group 30 is not listed and the result is null.
    static const int serverTypes[] = {45, 30, 15};
    static const int channelTypes[] = {40, 35, 25, 10};
    const int* types = m_isServerGroup ? serverTypes : channelTypes;
    const int count = m_isServerGroup ? 3 : 4;
    for (int n = 0; n < count && n < m_templates.size(); ++n)
        if (types[n] == have->value) return m_templates.at(n);
    return nullptr;
}

Template* EasyPermissionsWidget::detectTemplate() const {
    // The first full match wins, so the order of m_templates decides when the definitions of one
    // template are contained in another's.
    for (Template* templ : m_templates)
        if (matchPermDefs(templ->m_permissions, nullptr) == 0) return templ;
    return nullptr;
}

void EasyPermissionsWidget::updateFromGroupPermissions() {
    if (m_permissionsManager == nullptr) permlog::assertion(QStringLiteral("m_permissionsManager"));
    clearWidgets();
    Template* templ = templateByAutoUpdateType();
    if (templ == nullptr) templ = detectTemplate();
    if (!m_busy) scrollArea->setEnabled(templ != nullptr);
    // Set after clearWidgets, which leaves the flag false. Without it the index change below would
    // run showTemplate and put the template's defaults in place of what the group holds.
    m_settingUp = true;
    if (templ != nullptr) {
        // Found by text, so the items added in setup have to read exactly as the templates'
        // name().
        const int pos = templateComboBox->findText(templ->name(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (pos == -1)
            permlog::assertion(QStringLiteral("pos != -1"));
        else
            templateComboBox->setCurrentIndex(pos);
        m_settingUp = false;
        updateCheckBoxesFromGroup(templ);
        updateComboBoxesFromGroup(templ);
    } else {
        // Appended behind the templates, where currentTemplate gives null; isModified is then
        // false and Apply stays off until a template is chosen.
        if (templateComboBox->findText(tr("Unknown"), Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
            templateComboBox->addItem(tr("Unknown"));
        templateComboBox->setCurrentIndex(templateComboBox->count() - 1);
        m_settingUp = false;
    }
    // Kept apart from what the user picks later: applyPermissions has to know that the group was
    // detected as Server Admin even after another template was chosen.
    m_detectedTemplateIndex = templateComboBox->currentIndex();
    const uint showID = permissionID(kShowNameInTree);
    const PermissionValue* show = showID != 0 ? m_groupPermissions.value(showID) : nullptr;
    const int showIndex = show != nullptr ? show->value : 0;
    // A value past the three choices is the server's: shown as "Do not show".
    showNameInTreeComboBox->setCurrentIndex(showIndex >= 0 && showIndex < showNameInTreeComboBox->count() ? showIndex : 0);
    if (templ != nullptr && !templ->isServerAdmin()) {
        int withSkip = 0;
        for (const PermissionValue* v : std::as_const(m_groupPermissions))
            if (v->skip != 0) ++withSkip;
        // 0 is none, 1 all, 2 mixed: 5 entries with skip out of 12 give 2. Zero is tested first,
        // since for an empty list it also equals the size and would count as all.
        m_skipState = withSkip == 0 ? 0 : (withSkip == m_groupPermissions.size() ? 1 : 2);
        skipCheckBox->setTristate(m_skipState == 2);
        skipCheckBox->setCheckState(m_skipState == 2   ? Qt::PartiallyChecked
                                      : m_skipState == 1 ? Qt::Checked
                                                         : Qt::Unchecked);
        skipCheckBox->setStyleSheet(m_skipState == 2 ? kGray : QString());
    }
    const uint iconPerm = permissionID(kIconID);
    const PermissionValue* icon = iconPerm != 0 ? m_groupPermissions.value(iconPerm) : nullptr;
    m_iconID = icon != nullptr ? static_cast<quint32>(icon->value) : 0;
    showIcon();
    // Comes after the controls are filled, as isModified reads them. It can be true at once, when
    // the group holds something the controls do not express; Discard stays off because the user
    // has changed nothing yet.
    applyButton->setEnabled(isModified());
    discardButton->setEnabled(false);
}

// An empty path covers both a group without an icon and an icon whose file is not there yet; in
// the second case onIconAvailable calls this again.
void EasyPermissionsWidget::showIcon() {
    QString path;
    if (m_iconID != 0)
        path = icons().getIconPath(handlerOf(m_serverView), m_iconID, currentGroupID(), m_isServerGroup ? -1 : -2,
                                   currentGroupID());
    toolButtonIcon->setIcon(path.isEmpty() ? emptyIcon() : QIcon(path));
}

void EasyPermissionsWidget::updateCheckBoxesFromGroup(Template* templ) {
    for (auto it = templ->m_checkBoxPermissions.constBegin(); it != templ->m_checkBoxPermissions.constEnd(); ++it) {
        auto* box = findChild<QCheckBox*>(it.key());
        if (box == nullptr) {
            permlog::assertion(QStringLiteral("checkBox"));
            continue;
        }
        const int r = matchPermDefs(it.value(), nullptr);
        if (r == 0) {
            box->setChecked(true);
            // A section with an active control is opened, or the control would stay hidden in it.
            if (QGroupBox* group = enclosingGroupBox(box); group != nullptr && group->isCheckable())
                group->setChecked(true);
        } else if (r == 1) {
            box->setChecked(false);
        } else {
            // Partly held. collectPermDefsToApply leaves such a box out, and applyPermissions
            // keeps its permissions while the section is open, so a box the user has not touched
            // does not change the group.
            box->setTristate(true);
            box->setCheckState(Qt::PartiallyChecked);
            box->setStyleSheet(kGray);
            if (QGroupBox* group = enclosingGroupBox(box); group != nullptr && group->isCheckable())
                group->setChecked(true);
        }
    }
}

void EasyPermissionsWidget::updateComboBoxesFromGroup(Template* templ) {
    for (auto it = templ->m_comboBoxPermissions.constBegin(); it != templ->m_comboBoxPermissions.constEnd(); ++it) {
        auto* box = findChild<QComboBox*>(it.key());
        if (box == nullptr) {
            permlog::assertion(QStringLiteral("comboBox"));
            continue;
        }
        const QHash<QString, QList<PermDef>>& table = it.value();
        QString optionText;
        if (table.contains(kStar)) {
            // The list under the star can hold a map of option texts to values, so one held value
            // names the option.
            if (matchPermDefs(table.value(kStar), &optionText) != 0) optionText.clear();
        }
        // If the option found has a list of its own, that has to match as well; otherwise the
        // search below decides.
        if (!optionText.isEmpty() && table.contains(optionText)) {
            if (matchPermDefs(table.value(optionText), nullptr) != 0) optionText.clear();
        }
        QSet<QString> tried;
        bool partial = false;
        if (optionText.isEmpty()) {
            // Options without a list of their own are tried in the combo
            // box's item order, so that the result does not depend on the
            // hash order of one process.
            QStringList order = templ->m_comboBoxOptions.value(it.key());
            const bool listed = !order.isEmpty();
            if (!listed)
                for (int n = 0; n < box->count(); ++n)
                    if (table.contains(box->itemText(n))) order << box->itemText(n);
            for (const QString& option : std::as_const(order)) {
                if (!table.contains(option)) {
                    if (listed) permlog::assertion(QStringLiteral("guiPermDefsIt != (*guiExPermDefsIt).constEnd()"));
                    continue;
                }
                if (option.isEmpty()) {
                    permlog::assertion(QStringLiteral("!guiPermDefsIt.key().isEmpty()"));
                    continue;
                }
                const int r = matchPermDefs(table.value(option), nullptr);
                if (r == 0) {
                    optionText = option;
                    break;
                }
                // Ruled out for the fallback below, whether it matched in part or not at all.
                tried.insert(option);
                if (r == 2) partial = true;
            }
        }
        // Some option is partly held and none fully. Showing Unknown keeps collectPermDefsToApply
        // from sending a guess for this box.
        if (optionText.isEmpty() && partial) {
            optionText = tr("Unknown");
            if (box->findText(optionText, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) box->addItem(optionText);
            box->setStyleSheet(kGray);
        }
        bool fallback = false;
        // No option left a trace, so the first one that was not ruled out is taken. With items A,
        // B and C and lists for B and C alone, both are ruled out and A is shown.
        if (optionText.isEmpty()) {
            for (int n = 0; n < box->count(); ++n) {
                if (!tried.contains(box->itemText(n))) {
                    optionText = box->itemText(n);
                    fallback = true;
                    break;
                }
            }
        }
        if (optionText.isEmpty()) {
            // No item is left over: the template's default index is shown, or 0 if it has none.
            box->setCurrentIndex(templ->m_widgetValues.value(it.key(), 0).toInt());
            continue;
        }
        const int pos = box->findText(optionText, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (pos == -1) {
            permlog::assertion(QStringLiteral("pos != -1"));
            continue;
        }
        box->setCurrentIndex(pos);
        // The fallback rests on nothing the group holds, so it does not open the section.
        if (!fallback)
            if (QGroupBox* group = enclosingGroupBox(box); group != nullptr && group->isCheckable())
                group->setChecked(true);
    }
}

void EasyPermissionsWidget::showTemplate(Template* templ) {
    if (templ == nullptr) {
        permlog::assertion(QStringLiteral("templ"));
        return;
    }
    // Cleared first, because a combo box without a value in the template is skipped below and has
    // to stand at its first item, not at the last group's.
    clearWidgets();
    auto flag = [templ](const QString& name) {
        // A control that the template does not mention counts as off.
        const QVariant v = templ->m_widgetValues.value(name);
        if (v.isValid() && !v.canConvert<bool>()) permlog::assertion(QStringLiteral("(*pIt).canConvert<bool>()"));
        return v.isValid() && v.toBool();
    };
    for (QGroupBox* box : scrollAreaWidgetContents->findChildren<QGroupBox*>())
        if (box->isCheckable()) box->setChecked(flag(box->objectName()));
    for (QCheckBox* box : findChildren<QCheckBox*>()) box->setChecked(flag(box->objectName()));
    for (QComboBox* box : findChildren<QComboBox*>()) {
        if (box == templateComboBox || !templ->m_widgetValues.contains(box->objectName())) continue;
        const QVariant v = templ->m_widgetValues.value(box->objectName());
        if (!v.canConvert<int>()) permlog::assertion(QStringLiteral("(*pIt).canConvert<int>()"));
        box->setCurrentIndex(v.toInt());
    }
}

void EasyPermissionsWidget::on_templateComboBox_currentIndexChanged(int index) {
    if (m_settingUp) return;
    // Detection disables the area for an unknown template; a choice makes it usable again.
    scrollArea->setEnabled(true);
    showTemplate(index >= 0 && index < m_templates.size() ? m_templates.at(index) : nullptr);
}

void EasyPermissionsWidget::onCheckBoxStateChanged() {
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (box == nullptr) {
        permlog::assertion(QStringLiteral("checkBox"));
        return;
    }
    // With tristate left on, the next clicks could return to the partial state, and
    // collectPermDefsToApply would go on leaving the box out.
    box->setTristate(false);
    box->setStyleSheet(QString());
}

void EasyPermissionsWidget::onComboBoxStateChanged() {
    auto* box = qobject_cast<QComboBox*>(sender());
    if (box == nullptr) {
        permlog::assertion(QStringLiteral("comboBox"));
        return;
    }
    // The user has now decided, so the extra item goes. Left in place, it could be chosen, and
    // collecting skips a box that shows it.
    const int unknown = box->findText(tr("Unknown"), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (unknown >= 0) box->removeItem(unknown);
    box->setStyleSheet(QString());
}

void EasyPermissionsWidget::onModified() {
    const bool modified = isModified();
    applyButton->setEnabled(modified);
    discardButton->setEnabled(modified);
    easyPermInfoLabel->clear();
}

bool EasyPermissionsWidget::isModified() {
    Template* templ = currentTemplate();
    if (templ == nullptr) return false;
    // Compared before collecting, because collectPermDefsToApply overwrites m_skipState with the
    // state shown and the difference would be lost. For a Server Admin template the box is not
    // compared, as collecting sets the state to 0.
    if (!templ->isServerAdmin()) {
        const Qt::CheckState shown = skipCheckBox->checkState();
        const int shownState = shown == Qt::PartiallyChecked ? 2 : shown == Qt::Checked ? 1 : 0;
        if (shownState != m_skipState) return true;
    }
    collectPermDefsToApply();
    if (m_permDefsToApply.isEmpty()) return false;
    // A copy of the hash with the same pointers: entries are taken out of it but not deleted, as
    // m_groupPermissions still owns them.
    QHash<uint, PermissionValue*> rest = m_groupPermissions;
    // The icon is sent at once by its own methods and not by Apply, so it is no change here.
    rest.remove(permissionID(kIconID));
    bool modified = false;
    for (const PermDef& def : std::as_const(m_permDefsToApply)) {
        const uint id = permissionID(def.name);
        const PermissionValue* have = rest.value(id);
        if (have == nullptr || intOf(def.value) != have->value) {
            modified = true;
            break;
        }
        rest.remove(id);
    }
    m_permDefsToApply.clear();
    // Entries left over are held by the group but not wanted by the controls: 10 definitions that
    // match 10 of 12 entries leave two, and the page counts as modified.
    return modified || !rest.isEmpty();
}

// ---------------------------------------------------------------- applying

void EasyPermissionsWidget::collectPermDefsToApply() {
    m_permDefsToApply.clear();
    Template* templ = currentTemplate();
    if (templ == nullptr) return;
    // A copy, since an entry may be erased below and the template has to stay whole for later
    // calls.
    QList<PermDef> fixed = templ->m_permissions;
    const uint64 defaultGroup = m_permissionsManager == nullptr ? 0
                                : m_isServerGroup ? m_permissionsManager->getDefaultServerGroupID()
                                                  : m_permissionsManager->getDefaultChannelGroupID();
    if (m_permissionsManager != nullptr && currentGroupID() == defaultGroup) {
        // The default group is not given b_group_is_permanent. Without a manager that group is not
        // known and the list stays as it is.
        auto it = std::find_if(fixed.begin(), fixed.end(), [](const PermDef& d) { return d.name == kPermanent; });
        if (it != fixed.end()) fixed.erase(it);
    }
    m_permDefsToApply = fixed;

    for (QGroupBox* group : scrollAreaWidgetContents->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A folded section contributes nothing, whatever its controls show, so what the group
        // holds for it can be deleted. groupOptionsGroupBox is read regardless of its check.
        if (!group->isChecked() && group->objectName() != QLatin1String("groupOptionsGroupBox")) continue;
        for (QCheckBox* box : group->findChildren<QCheckBox*>()) {
            // isChecked() is also true for a partly checked box, so the tristate test is what
            // leaves the undetermined ones out.
            if (box->isChecked() && !box->isTristate())
                m_permDefsToApply.append(templ->m_checkBoxPermissions.value(box->objectName()));
        }
        for (QComboBox* box : group->findChildren<QComboBox*>()) {
            if (!templ->m_comboBoxPermissions.contains(box->objectName())) continue;
            const QString text = box->currentText();
            if (text == tr("Unknown")) continue;
            const auto& table = templ->m_comboBoxPermissions[box->objectName()];
            // The shared list and the option's own belong together; an option without a list adds
            // the shared one alone.
            m_permDefsToApply.append(table.value(kStar));
            m_permDefsToApply.append(table.value(text));
            // Replaces a map by the number for the chosen text: with Voice at 25 in the map and
            // Voice chosen, the definition becomes 25. Maps of earlier combo boxes have already
            // become numbers, so they are not looked up with this text.
            for (PermDef& def : m_permDefsToApply) {
                if (!isMap(def.value)) continue;
                const QVariantMap map = def.value.toMap();
                auto found = map.constFind(text);
                if (found == map.constEnd()) {
                    permlog::assertion(QStringLiteral("vmapIt != vmap.constEnd()"));
                    def.value = 0;
                    continue;
                }
                bool ok = false;
                const int value = found.value().toInt(&ok);
                if (!ok) permlog::assertion(QStringLiteral("ok"));
                def.value = value;
            }
        }
    }
    auto checked = [this](const char* name) {
        auto* w = findChild<QAbstractButton*>(QString::fromLatin1(name));
        return w != nullptr && w->isChecked();
    };
    auto groupChecked = [this](const char* name) {
        auto* w = findChild<QGroupBox*>(QString::fromLatin1(name));
        return w != nullptr && w->isChecked();
    };
    // Added once for the three boxes together; in each box's own list it would turn up twice as
    // soon as two are checked.
    if (groupChecked("filetransferGroupBox") &&
        (checked("canManageFilesCheckBox") || checked("canUploadFilesCheckBox") ||
         checked("canDownloadFilesCheckBox")))
        m_permDefsToApply.append({QStringLiteral("i_ft_file_browse_power"), QVariant(templ->m_filetransferPower)});
    if (groupChecked("manageChannelsGroupBox") && checked("canEditChannelsCheckBox")) {
        // The choices build on each other: for a Server Admin template index 0 adds four
        // definitions, index 1 two and a higher index none.
        const int index = findChild<QComboBox*>(QStringLiteral("createChannelComboBox"))->currentIndex();
        if (index == 0) {
            m_permDefsToApply.append({QStringLiteral("b_channel_modify_make_permanent"), QVariant(true)});
            if (templ->isServerAdmin())
                m_permDefsToApply.append({QStringLiteral("b_channel_modify_make_default"), QVariant(true)});
        }
        if (index == 0 || index == 1) {
            m_permDefsToApply.append({QStringLiteral("b_channel_modify_make_semi_permanent"), QVariant(true)});
            m_permDefsToApply.append({QStringLiteral("b_channel_modify_make_temporary"), QVariant(true)});
        }
    }
    // The index itself is the value sent. Index 0 adds nothing, so an entry the group holds
    // becomes a candidate for deletion in applyPermissions.
    if (showNameInTreeComboBox->currentIndex() != 0)
        m_permDefsToApply.append({kShowNameInTree, QVariant(showNameInTreeComboBox->currentIndex())});
    // addPermissionsStep relies on this: the state noted here decides which skip flag it sends.
    if (templ->isServerAdmin())
        m_skipState = 0;
    else
        m_skipState = skipCheckBox->isTristate() && skipCheckBox->checkState() == Qt::PartiallyChecked ? 2
                      : skipCheckBox->isChecked()                                                        ? 1
                                                                                                            : 0;
    if (!templ->isServerAdmin()) {
        // Either box calls for the power, and one entry serves both.
        if ((groupChecked("manageGroupsGroupBox") && checked("canChangeIconsCheckBox")) ||
            (groupChecked("basicsGroupBox") && checked("canAssignPrioritySpeakerCheckBox")))
            m_permDefsToApply.append({QStringLiteral("i_permission_modify_power"), QVariant(templ->m_modifyPower)});
    }
    if (templ->isServerAdmin() && m_permissionsManager != nullptr) {
        const quint32 flag = grantFlag();
        // Gathered apart, since appending to the list while it is being walked would invalidate
        // the iteration.
        QList<PermDef> grants;
        for (const PermDef& def : std::as_const(m_permDefsToApply)) {
            const uint id = permissionID(def.name);
            // A grant gets no grant of its own. The whole flag is compared, not just non-zero:
            // with the flag 0xFF00, the ID 0x0112 shares the bit 0x0100 without being a grant.
            if (id == 0 || (id & flag) == flag) continue;
            const QString grant = grantName(id);
            if (grant.isEmpty()) permlog::assertion(QStringLiteral("!grantPerm.isEmpty()"));
            if (grant == QLatin1String("i_needed_modify_power_group_show_name_in_tree") ||
                grant == QLatin1String("i_needed_modify_power_icon_id"))
                continue;
            grants.append({grant, QVariant(templ->m_modifyPower)});
        }
        m_permDefsToApply.append(grants);
    }
    // Several controls can list the same permission, which would then be sent twice and perhaps
    // with two values; such names are logged.
    QSet<QString> names;
    for (const PermDef& def : std::as_const(m_permDefsToApply)) {
        if (names.contains(def.name)) permlog::error(QStringLiteral("************ Duplicate: ") + def.name);
        names.insert(def.name);
    }
    if (names.size() != m_permDefsToApply.size())
        permlog::assertion(QStringLiteral("m_permDefsToApply.size() == testSet.size()"));
}

QList<QPair<QString, int>> EasyPermissionsWidget::collectedDefinitions() {
    // Collects without applying and leaves m_permDefsToApply empty, as isModified does;
    // m_skipState is updated on the way.
    collectPermDefsToApply();
    QList<QPair<QString, int>> out;
    for (const PermDef& def : std::as_const(m_permDefsToApply)) out.append({def.name, intOf(def.value)});
    m_permDefsToApply.clear();
    return out;
}

bool EasyPermissionsWidget::ownClientIsMember(uint64 groupID) const {
    const uint64 handler = handlerOf(m_serverView);
    if (handler == 0) return false;
    // The own client's entry in the channel model holds the groups the
    // server told; the self variables hold only what this client set itself
    // and never the server groups.
    anyID ownID = 0;
    if (vmxclient_getClientID(handler, &ownID) != 0 || ownID == 0) return false;
    char* text = nullptr;
    if (vmxclient_getClientVariableAsString(handler, ownID, client_servergroups, &text) != 0 || text == nullptr)
        return false;
    // Copied before the library's string is given back with vmxclient_freeMemory.
    const QString groups = QString::fromUtf8(text);
    vmxclient_freeMemory(text);
    // Numbers, not a text search: group 1 is not in "10,11".
    for (const QString& part : groups.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        // A part that is no number converts to 0 with ok false and would otherwise equal a groupID
        // of 0. The left side of && runs first, so ok is set by the time it is read.
        if (part.trimmed().toULongLong(&ok) == groupID && ok) return true;
    }
    return false;
}

void EasyPermissionsWidget::applyPermissions() {
    // Reached when a new group's list ends while an icon change of the page
    // is still unanswered: the line says so, and the apply goes on.
    if (m_state != STATE_NONE) permlog::assertion(QStringLiteral("m_state == STATE_NONE"));
    // A failure of an earlier apply must not colour the message of this one.
    m_removeFailed = false;
    // The group holds nothing or is to get its template as a new group: deletions and the
    // questions about them are left out.
    if (m_groupPermissions.isEmpty() || m_applyOnNextList) {
        m_state = STATE_ADD;
        addPermissionsStep();
        return;
    }
    Template* templ = currentTemplate();
    if (templ == nullptr) {
        permlog::assertion(QStringLiteral("templ"));
        return;
    }
    const quint32 flag = grantFlag();
    QSet<uint> toSet;
    for (const PermDef& def : std::as_const(m_permDefsToApply)) toSet.insert(permissionID(def.name));
    // An apply does not delete these three. templateByAutoUpdateType reads the first to recognise
    // the group, and the icon has methods of its own.
    const QSet<uint> never = {permissionID(kAutoUpdateType), permissionID(kAutoUpdateMax), permissionID(kIconID)};
    QList<uint> deletions;
    bool hasGrant = false;
    for (auto it = m_groupPermissions.constBegin(); it != m_groupPermissions.constEnd(); ++it) {
        // What the group holds and the controls do not ask for is a candidate for deletion.
        if (never.contains(it.key()) || toSet.contains(it.key())) continue;
        deletions.append(it.key());
        if ((it.key() & flag) == flag) hasGrant = true;
    }
    // Ascending IDs: a fixed order, whatever the hash's order in this process.
    std::sort(deletions.begin(), deletions.end());

    // Index 0 is Server Admin for a server group. Either the present choice or the detected
    // template is enough, so choosing another template first does not get round the refusal.
    if (m_isServerGroup && hasGrant && ownClientIsMember(currentGroupID()) &&
        (templateComboBox->currentIndex() == 0 || m_detectedTemplateIndex == 0)) {
        QPointer<EasyPermissionsWidget> self(this);
        EasyPermissionsPrompts::current().forbidden(
            this, tr("Forbidden"),
            tr("<p>You are about to remove grant permissions from a Server Admin group<br>and are a member of this "
               "group.</p><p>As this might prevent you from being able to add this permission again,<br>this "
               "operation is prohibited.</p>"));
        // The window closes on a lost connection, possibly while the box
        // runs: nothing is left to reset then.
        if (self.isNull()) return;
        // m_state has not been set yet, so clearing the list and unlocking the page is enough to
        // make it idle again.
        m_permDefsToApply.clear();
        setInfo(tr("Aborted"), kRed);
        setBusy(false);
        applyButton->setEnabled(true);
        discardButton->setEnabled(true);
        return;
    }

    // What the template and its controls can stand for, whatever is chosen now. Deleting one of
    // these follows from the user's own settings and needs no question.
    QSet<uint> known;
    auto addKnown = [&](const QList<PermDef>& defs) {
        for (const PermDef& def : defs) known.insert(permissionID(def.name));
    };
    addKnown(templ->m_permissions);
    for (const auto& defs : templ->m_checkBoxPermissions) addKnown(defs);
    for (const auto& table : templ->m_comboBoxPermissions)
        for (const auto& defs : table) addKnown(defs);
    for (const QString& name : templ->m_specialPermissions) known.insert(permissionID(name));
    // Permissions behind undetermined controls: what the page could not tell, it does not delete.
    QSet<uint> kept;
    for (QGroupBox* group : scrollAreaWidgetContents->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!group->isChecked()) continue;
        for (QCheckBox* box : group->findChildren<QCheckBox*>())
            if (box->isTristate())
                for (const PermDef& def : templ->m_checkBoxPermissions.value(box->objectName()))
                    kept.insert(permissionID(def.name));
        for (QComboBox* box : group->findChildren<QComboBox*>())
            if (box->currentText() == tr("Unknown"))
                for (const auto& defs : templ->m_comboBoxPermissions.value(box->objectName()))
                    for (const PermDef& def : defs) kept.insert(permissionID(def.name));
    }
    // This template also sends grants, so the grant of each known permission counts as known. The
    // loop walks a copy, because inserting into a set while walking it can invalidate the
    // iteration.
    if (templ->isServerAdmin()) {
        const QSet<uint> base = known;
        for (uint id : base)
            if (id != 0) known.insert(id | flag);
    }
    // Done before extra is worked out, so the question does not list permissions that stay anyway.
    deletions.erase(std::remove_if(deletions.begin(), deletions.end(), [&kept](uint id) { return kept.contains(id); }),
                    deletions.end());
    QList<uint> extra;
    for (uint id : std::as_const(deletions))
        if (!known.contains(id)) extra.append(id);
    QPointer<EasyPermissionsWidget> alive(this);
    const bool removeExtra =
        extra.isEmpty() || EasyPermissionsPrompts::current().removeExtraPermissions(m_permissionsManager, extra, this);
    // The question may outlive the window (a lost connection closes it).
    if (alive.isNull()) return;
    // Keep spares the extra ones; the deletions that follow from the controls still go ahead.
    if (!removeExtra) {
        const QSet<uint> extraSet(extra.begin(), extra.end());
        deletions.erase(std::remove_if(deletions.begin(), deletions.end(),
                                       [&extraSet](uint id) { return extraSet.contains(id); }),
                        deletions.end());
    }
    if (!deletions.isEmpty()) {
        // Set before the signal, so an answer that comes during the emit finds it. onPermEditDone
        // then calls addPermissionsStep, which is why m_permDefsToApply stays filled here.
        m_state = STATE_REMOVE;
        // The signal passes a pointer into this local vector. It is valid until the emit returns,
        // so a receiver has to copy what it needs later.
        std::vector<unsigned int> ids(deletions.begin(), deletions.end());
        emit permissionRemoved(currentGroupID(), ids.data(), static_cast<int>(ids.size()), true);
        return;
    }
    m_state = STATE_ADD;
    addPermissionsStep();
}

void EasyPermissionsWidget::addPermissionsStep() {
    if (m_state != STATE_ADD) permlog::assertion(QStringLiteral("m_state == STATE_ADD"));
    if (m_permDefsToApply.isEmpty()) {
        finishApply();
        return;
    }
    if (currentTemplate() == nullptr) permlog::assertion(QStringLiteral("templ"));
    QList<PermDef> remaining;
    for (const PermDef& def : std::as_const(m_permDefsToApply)) {
        const PermissionValue* have = m_groupPermissions.value(permissionID(def.name));
        // Drops what the group already holds as wanted. In the mixed state 2 the skip flag does
        // not matter; in state 1 an entry with the right value but without skip is sent again.
        if (have != nullptr && have->value == intOf(def.value) && have->negated == 0 &&
            (m_skipState == 2 || (have->skip != 0) == (m_skipState == 1)))
            continue;
        remaining.append(def);
    }
    if (remaining.isEmpty()) {
        m_permDefsToApply.clear();
        // Nothing is sent, so there is no answer to wait for and the apply ends here.
        finishApply();
        return;
    }
    std::vector<unsigned int> ids;
    std::vector<int> values, negated, skips;
    for (const PermDef& def : std::as_const(remaining)) {
        const uint id = permissionID(def.name);
        // No ID is known for this name; it is left out and the others are still sent.
        if (id == 0) continue;
        if (isBool(def.value) && !def.name.startsWith(QLatin1String("b_")))
            permlog::assertion(QStringLiteral("(*permDefsIt).first.startsWith(\"b_\")"));
        else if (isInt(def.value) && !def.name.startsWith(QLatin1String("i_")))
            permlog::assertion(QStringLiteral("(*permDefsIt).first.startsWith(\"i_\")"));
        else if (!isBool(def.value) && !isInt(def.value)) {
            // Table values are resolved while collecting; anything else is
            // not sent.
            permlog::assertion(QStringLiteral("Invalid easy permissions variant type"));
            continue;
        }
        const PermissionValue* have = m_groupPermissions.value(id);
        ids.push_back(id);
        values.push_back(intOf(def.value));
        negated.push_back(0);
        // In the mixed state an entry keeps its own flag, and one the group lacks gets 0. have
        // points into m_groupPermissions, so that is cleared after this loop and not before.
        skips.push_back(m_skipState == 1 ? 1 : m_skipState == 2 ? (have != nullptr ? have->skip : 0) : 0);
    }
    clearGroupPermissions();
    m_permDefsToApply.clear();
    if (ids.empty()) {
        finishApply();
        return;
    }
    emit permissionAdded(currentGroupID(), ids.data(), values.data(), negated.data(), skips.data(),
                         static_cast<int>(ids.size()), true);
}

void EasyPermissionsWidget::finishApply() {
    // Idle before the signal, so a receiver that calls back finds the page ready. An apply with
    // nothing to add ends here; one that sends additions ends in onPermEditDone.
    m_state = STATE_NONE;
    emit permissionsChanged(currentGroupID());
    // A failed deletion leaves the group holding what was to go.
    if (m_removeFailed)
        setInfo(tr("Not all permissions could be applied"), kRed);
    else
        setInfo(tr("Permissions applied"), kBlue);
    setBusy(false);
}

void EasyPermissionsWidget::onPermEditDone(uint64 groupID, bool hadError) {
    // Another group is current by now, so the remaining steps are given up; going on would add the
    // old group's definitions to the new one.
    if (groupID != currentGroupID()) {
        m_state = STATE_NONE;
        setBusy(false);
        return;
    }
    switch (m_state) {
    case STATE_REMOVE:
        // A failed deletion does not stop the apply; it is remembered for the message after the
        // adding.
        m_removeFailed = hadError;
        m_state = STATE_ADD;
        addPermissionsStep();
        break;
    case STATE_ADD:
        if (hadError || m_removeFailed)
            setInfo(tr("Not all permissions could be applied"), kRed);
        else
            setInfo(tr("Permissions applied"), kBlue);
        m_state = STATE_NONE;
        // The page is not unlocked here but in onReceiveGroupPermListFinished, when a list of the
        // group has ended.
        emit permissionsChanged(groupID);
        break;
    case STATE_ICON_SET:
        setInfo(hadError ? tr("Icon could not be applied") : tr("Icon applied"), hadError ? kRed : kBlue);
        m_state = STATE_NONE;
        emit permissionsChanged(groupID);
        break;
    case STATE_ICON_REMOVE:
        setInfo(hadError ? tr("Icon could not be removed") : tr("Icon removed"), hadError ? kRed : kBlue);
        m_state = STATE_NONE;
        emit permissionsChanged(groupID);
        break;
    // The page was not waiting for an answer, so its message stays as it is.
    default:
        break;
    }
}

void EasyPermissionsWidget::on_applyButton_clicked() {
    // A step still waits for its answer, and a second apply would overwrite m_state and
    // m_permDefsToApply under it.
    if (m_state != STATE_NONE) {
        permlog::warning(QStringLiteral("EasyPermissions Apply/Discard: Aborting on state %1").arg(m_state));
        return;
    }
    setBusy(true);
    applyButton->setEnabled(false);
    discardButton->setEnabled(false);
    // applyPermissions works from m_permDefsToApply and does not fill it, so the collecting has to
    // come first.
    collectPermDefsToApply();
    applyPermissions();
}

void EasyPermissionsWidget::on_discardButton_clicked() {
    if (m_state != STATE_NONE) {
        permlog::warning(QStringLiteral("EasyPermissions Apply/Discard: Aborting on state %1").arg(m_state));
        return;
    }
    revertPermissions();
}

void EasyPermissionsWidget::revertPermissions() {
    // Nothing is sent: the controls are filled again from the last stored list.
    updateFromGroupPermissions();
    setInfo(tr("Permissions reverted"), kBlue);
}

void EasyPermissionsWidget::setInfo(const QString& text, const char* colour) {
    // The label is given markup for the colour, so the message itself is escaped and shows as
    // plain text.
    easyPermInfoLabel->setText(QStringLiteral("<span style=\"color:%1;\">").arg(QLatin1String(colour)) + text.toHtmlEscaped() +
                         QStringLiteral("</span>"));
}

void EasyPermissionsWidget::setBusy(bool busy) {
    if (busy) setInfo(tr("Applying permissions..."), "#808080");
    const QString tabName = m_isServerGroup ? QStringLiteral("PermServerGroupWidget") : QStringLiteral("PermChannelGroupWidget");
    // Climbs to the ancestor with the tab's name, so that the whole tab is blocked and not just
    // this page. If none has that name, the climb ends at the top-level window.
    QWidget* block = this;
    while (block->parentWidget() != nullptr && block->objectName() != tabName) block = block->parentWidget();
    block->setEnabled(!busy);
    setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
    m_busy = busy;
}

// ---------------------------------------------------------------- icon

void EasyPermissionsWidget::onIconEdit() {
    // The picker answers through callbacks, perhaps after the page is gone; the guarded pointer is
    // null then and they do nothing.
    QPointer<EasyPermissionsWidget> self(this);
    icons().pickIcon(
        qobject_cast<QWidget*>(m_serverView), this, m_iconID,
        [self](quint32 id) {
            if (self) self->onIconDoubleClicked(id);
        },
        [self] {
            if (self) self->onCancelled();
        });
}

void EasyPermissionsWidget::onIconDoubleClicked(quint32 iconID) {
    // Outside an idle page the choice would show an icon the group does not
    // get: it is refused and the button keeps the group's icon.
    if (m_state != STATE_NONE) {
        permlog::warning(QStringLiteral("EasyPermissions icon change refused on state %1").arg(m_state));
        return;
    }
    m_iconID = iconID;
    showIcon();
    const uint id = permissionID(kIconID);
    if (id == 0) return;
    // Tells onPermEditDone which message to show and keeps Apply and Discard from starting until
    // the answer is in.
    m_state = STATE_ICON_SET;
    unsigned int ids[1] = {id};
    // An ID above 2147483647 goes out as a negative int, 3000000000 as -1294967296;
    // updateFromGroupPermissions casts it back to unsigned.
    int values[1] = {static_cast<int>(iconID)};
    int zero[1] = {0};
    int skip[1] = {0};
    emit permissionAdded(currentGroupID(), ids, values, zero, skip, 1, true);
}

void EasyPermissionsWidget::onIconRemove() {
    if (m_state != STATE_NONE) {
        permlog::warning(QStringLiteral("EasyPermissions icon change refused on state %1").arg(m_state));
        return;
    }
    m_iconID = 0;
    showIcon();
    const uint id = permissionID(kIconID);
    if (id == 0) return;
    // The permission is deleted rather than set to 0. When the list is read again, an absent entry
    // gives icon 0 as well.
    m_state = STATE_ICON_REMOVE;
    unsigned int ids[1] = {id};
    emit permissionRemoved(currentGroupID(), ids, 1, true);
}
