/*
 * Holds the preset permission sets for server groups and channel groups. Each concrete constructor
 * calls its init(), which fills m_permissions with fixed entries, sets the powers and has
 * initWidgetPermissions build the tables shared by its group kind. These tables map a check box,
 * or a combo box and one of its options, to the permissions it stands for. init() may then append
 * entries of its own and sets the start values of the widgets. Entries accumulate across these
 * calls, and m_filetransferPower must be set before initWidgetPermissions, which reads it.
 */
#include "permissiontemplates.h"

#include <QVariantMap>

namespace {

using Defs = QList<PermDef>;

// Builds a flag permission whose value is true. The tables list just the flags that are granted;
// no entry here carries false.
PermDef b(const char* name) { return {QString::fromLatin1(name), QVariant(true)}; }
// Builds a permission with an int value. The QVariant type tells it apart from the bool of b() and
// the map of m().
PermDef i(const char* name, int value) { return {QString::fromLatin1(name), QVariant(value)}; }
// Builds a permission whose value depends on the chosen option: the map gives a number for each
// option text, for example 60 for "Normal".
PermDef m(const char* name, const QVariantMap& map) { return {QString::fromLatin1(name), QVariant(map)}; }

// Turns a list of names into flags that are all true, in the order given. Permissions that need a
// number cannot go through here and are listed with i().
Defs bools(std::initializer_list<const char*> names) {
    Defs out;
    for (const char* n : names) out.append(b(n));
    return out;
}

// Maps option texts to numbers. QVariantMap sorts by key, so the order written at the call is
// lost: the client powers come back as Guest, Nobody, Normal, Server Admin. A text given twice
// keeps the last number.
QVariantMap optionValues(std::initializer_list<std::pair<const char*, int>> entries) {
    QVariantMap map;
    for (const auto& [text, value] : entries) map.insert(QString::fromLatin1(text), value);
    return map;
}

// The option key for entries that are not tied to one option text. In the combo tables below it
// holds the option-to-number maps and the channel delete power.
const QString kStar = QStringLiteral("*");
// The option texts double as hash keys, so each must be spelled the same wherever it is used. A
// different spelling would start a separate list instead of extending the existing one.
const QString kPermanent = QStringLiteral("Permanent");
const QString kSemiPermanent = QStringLiteral("Semi-Permanent");
const QString kTemporary = QStringLiteral("Temporary");
const QString kGuest = QStringLiteral("Guest");
const QString kNormal = QStringLiteral("Normal");
const QString kServerAdmin = QStringLiteral("Server Admin");

// The powers behind the move, kick and ban boxes. The numbers are tied to the templates: Guest,
// Normal and Server Admin set the needed move, kick and ban powers to 25, 50 and 75, and the
// options of the same names give 25, 60 and 75, so each reaches at least its own group's number.
// Keep that relation when changing either side.
QVariantMap clientPowers() {
    return optionValues({{"Nobody", 0}, {"Guest", 25}, {"Normal", 60}, {"Server Admin", 75}});
}

// The tables both group kinds share, apart from the numbers they take.
void addClientCombos(QHash<QString, QHash<QString, Defs>>& combos) {
    // operator[] creates the box and the option list on first use, and append adds to whatever is
    // there. A second call on the same tables would therefore enter each power twice, so each
    // initWidgetPermissions calls this once.
    combos[QStringLiteral("canMoveClientComboBox")][kStar].append(m("i_client_move_power", clientPowers()));
    combos[QStringLiteral("canKickFromChannelComboBox")][kStar].append(
        m("i_client_kick_from_channel_power", clientPowers()));
    combos[QStringLiteral("canKickFromServerComboBox")][kStar].append(
        m("i_client_kick_from_server_power", clientPowers()));
    combos[QStringLiteral("canBanClientComboBox")][kStar].append(m("i_client_ban_power", clientPowers()));
}

// Each wider option repeats the flags of the narrower ones: Temporary has two, Semi-Permanent adds
// one for three, and Permanent adds another for four. The lists are complete in themselves, so a
// flag meant for all options has to be added to each.
void addDeleteChannelCombo(QHash<QString, QHash<QString, Defs>>& combos) {
    // The reference points into the outer hash. The lines below add to the inner hash alone;
    // adding another box to combos while del is in use could move the entry it refers to.
    auto& del = combos[QStringLiteral("deleteChannelComboBox")];
    // The power does not vary with the option, so it is filed once under the star key instead of
    // in the three lists.
    del[kStar].append(i("i_channel_delete_power", 60));
    del[kPermanent].append(bools({"b_channel_delete_permanent", "b_channel_delete_semi_permanent",
                                  "b_channel_delete_temporary", "b_channel_delete_flag_force"}));
    del[kSemiPermanent].append(
        bools({"b_channel_delete_semi_permanent", "b_channel_delete_temporary", "b_channel_delete_flag_force"}));
    del[kTemporary].append(bools({"b_channel_delete_temporary", "b_channel_delete_flag_force"}));
}

// Used by the server and the channel tables alike, so a flag added here reaches the
// canEditChannelsCheckBox of every template.
Defs editChannels() {
    return bools({"b_channel_modify_name", "b_channel_modify_topic", "b_channel_modify_description",
                  "b_channel_modify_password", "b_channel_modify_codec", "b_channel_modify_codec_quality",
                  "b_channel_modify_codec_latency_factor", "b_channel_modify_maxclients",
                  "b_channel_modify_maxfamilyclients", "b_channel_modify_parent", "b_channel_modify_sortorder",
                  "b_channel_modify_needed_talk_power", "b_channel_modify_make_codec_encrypted"});
}

}  // namespace

// Runs before the init() of the concrete template, so the option lists exist by then. The texts
// must equal the keys given to addComboBox, or the permissions of an option cannot be found by its
// text. The member and client power boxes have no list here; their texts appear in the power maps.
Template::Template() {
    // Each list runs from the widest option to the narrowest.
    m_comboBoxOptions.insert(QStringLiteral("canSendMessagesToComboBox"),
                             {QStringLiteral("All"), QStringLiteral("Channel/Private")});
    // Three texts, at positions 0 to 2. The start values given to the create and delete boxes run
    // from 0 to 3, so 3 lies beyond this list and names none of its options.
    m_comboBoxOptions.insert(QStringLiteral("createChannelComboBox"), {kPermanent, kSemiPermanent, kTemporary});
    m_comboBoxOptions.insert(QStringLiteral("deleteChannelComboBox"), {kPermanent, kSemiPermanent, kTemporary});
}

Template::~Template() = default;

// Appends and never replaces, which lets a template extend a shared box. For TemplateNormal,
// canChangeIconsCheckBox first gets b_icon_manage and i_max_icon_filesize from the shared table,
// then two modify powers from init(), four entries in all. Nothing filters duplicates, so a
// permission added twice is in the list twice.
void Template::addCheckBox(const QString& checkBox, const QList<PermDef>& defs) {
    m_checkBoxPermissions[checkBox].append(defs);
}

// Works like addCheckBox, with one list per option. A box or option name not seen before creates a
// new list without any warning, so a misspelt name shows up as permissions missing elsewhere.
void Template::addComboBox(const QString& comboBox, const QString& option, const QList<PermDef>& defs) {
    m_comboBoxPermissions[comboBox][option].append(defs);
}

// Takes start values as pairs: a bool for check boxes and group boxes, a number for combo boxes.
// It can be called more than once; the channel templates pass their combo numbers first and their
// check and group boxes in a second call, with no name in both.
void Template::setWidgetValues(const QList<QPair<QString, QVariant>>& values) {
    for (const auto& [name, value] : values) m_widgetValues.insert(name, value);
}

// ---------------------------------------------------------------- server groups

void TemplateServerGroup::initWidgetPermissions(int power) {
    // Copied now and used in the file entries below, so a template has to set m_filetransferPower
    // before it calls this. Setting it later would leave those entries at the old number.
    const int ft = m_filetransferPower;
    addCheckBox(QStringLiteral("editServerCheckBox"),
                bools({"b_virtualserver_join_ignore_password", "b_virtualserver_modify_name",
                       "b_virtualserver_modify_welcomemessage", "b_virtualserver_modify_password",
                       "b_virtualserver_modify_icon_id", "b_virtualserver_modify_weblist",
                       "b_virtualserver_modify_codec_encryption_mode"}));
    // This box has permissions but no template gives it a start value, Server Admin included.
    addCheckBox(QStringLiteral("editServerHostCheckBox"),
                bools({"b_virtualserver_modify_maxclients", "b_virtualserver_modify_reserved_slots",
                       "b_virtualserver_modify_ft_settings", "b_virtualserver_modify_ft_quotas",
                       "b_virtualserver_modify_hostmessage", "b_virtualserver_modify_hostbanner"}));
    addCheckBox(QStringLiteral("useReservedSlotsCheckBox"), bools({"b_client_use_reserved_slot"}));
    addCheckBox(QStringLiteral("canViewServerInfoCheckBox"),
                bools({"b_virtualserver_log_view", "b_virtualserver_client_dblist"}));
    addCheckBox(QStringLiteral("canCreateDeleteGroupsCheckBox"),
                bools({"b_virtualserver_servergroup_create", "b_virtualserver_channelgroup_create",
                       "b_virtualserver_servergroup_delete", "b_virtualserver_channelgroup_delete"}));
    // A flag and a number behind one box: the size limit goes along with the right to manage
    // icons. TemplateNormal and TemplateGuest append modify powers to this list.
    addCheckBox(QStringLiteral("canChangeIconsCheckBox"), {b("b_icon_manage"), i("i_max_icon_filesize", 8192)});
    addCheckBox(QStringLiteral("canViewPermissionsCheckBox"),
                bools({"b_virtualserver_servergroup_permission_list", "b_virtualserver_channelgroup_permission_list",
                       "b_virtualserver_client_permission_list", "b_virtualserver_channel_permission_list",
                       "b_virtualserver_channelclient_permission_list", "b_virtualserver_servergroup_client_list",
                       "b_virtualserver_channelgroup_client_list"}));
    // The order written here runs from the lowest to the highest power. Counted from 0, position 5
    // is Server Admin with 75, and 5 is the start value TemplateServerAdmin gives this box; Normal
    // and Guest start at 0, None.
    const QVariantMap memberPowers = optionValues({{"None", 0},
                                                   {"Voice", 25},
                                                   {"Operator", 30},
                                                   {"Channel Admin", 50},
                                                   {"Normal", 60},
                                                   {"Server Admin", 75}});
    // Adding and removing members share one map, so a chosen option gives the same number for
    // both: Operator gives 30 and 30.
    addComboBox(QStringLiteral("canAddUserToGroupComboBox"), kStar,
                {m("i_group_member_add_power", memberPowers), m("i_group_member_remove_power", memberPowers)});
    addCheckBox(QStringLiteral("canManageTokenCheckBox"),
                bools({"b_virtualserver_token_list", "b_virtualserver_token_add", "b_virtualserver_token_delete"}));
    addClientCombos(m_comboBoxPermissions);
    const QString ban = QStringLiteral("canBanClientComboBox");
    // Guest and Normal carry the same flags and differ by the ban power under the star key, 25
    // against 60. "Nobody" has no list, so that choice brings the power 0 and no flags. The
    // longest ban time is not set here; each template appends its own.
    addComboBox(ban, kGuest, bools({"b_client_ban_list", "b_client_ban_delete_own"}));
    addComboBox(ban, kNormal, bools({"b_client_ban_list", "b_client_ban_delete_own"}));
    // Creating bans and deleting those of others come with this option alone.
    addComboBox(ban, kServerAdmin,
                bools({"b_client_ban_list", "b_client_ban_delete_own", "b_client_ban_create", "b_client_ban_delete"}));
    addCheckBox(QStringLiteral("canChangeDescCheckBox"),
                bools({"b_client_modify_description", "b_client_modify_own_description"}));
    addCheckBox(QStringLiteral("canGrantTalkPowerCheckBox"), bools({"b_client_set_flag_talker"}));
    // One of the entries that follow the power argument: 75 for Server Admin, 50 for Normal and 25
    // for Guest. The private message and subscribe powers below do the same.
    addCheckBox(QStringLiteral("canAssignPrioritySpeakerCheckBox"),
                {i("i_needed_modify_power_client_is_priority_speaker", power)});

    const QString create = QStringLiteral("createChannelComboBox");
    // The widest create list, and the one that has a codec quality limit here, 10. The channel
    // depth is in none of the three lists; each template appends it.
    addComboBox(create, kPermanent,
                {b("b_channel_create_child"), b("b_channel_create_permanent"), b("b_channel_create_semi_permanent"),
                 b("b_channel_create_temporary"), b("b_channel_create_with_topic"),
                 b("b_channel_create_with_description"), b("b_channel_create_with_password"),
                 b("b_channel_create_modify_with_codec_speex8"), b("b_channel_create_modify_with_codec_speex16"),
                 b("b_channel_create_modify_with_codec_speex32"),
                 i("i_channel_create_modify_with_codec_maxquality", 10),
                 i("i_channel_create_modify_with_codec_latency_factor_min", 1), b("b_channel_create_with_maxclients"),
                 b("b_channel_create_with_maxfamilyclients"), b("b_channel_create_with_needed_talk_power")});
    // Leaves out the permanent flag and also the codec quality limit. Each server template appends
    // the limit for this option and for Temporary, 10 for Server Admin and 7 for Normal and Guest,
    // so entering it here as well would give two values.
    addComboBox(create, kSemiPermanent,
                {b("b_channel_create_child"), b("b_channel_create_semi_permanent"), b("b_channel_create_temporary"),
                 b("b_channel_create_with_topic"), b("b_channel_create_with_description"),
                 b("b_channel_create_with_password"), b("b_channel_create_modify_with_codec_speex8"),
                 b("b_channel_create_modify_with_codec_speex16"), b("b_channel_create_modify_with_codec_speex32"),
                 i("i_channel_create_modify_with_codec_latency_factor_min", 1), b("b_channel_create_with_maxclients"),
                 b("b_channel_create_with_maxfamilyclients"), b("b_channel_create_with_needed_talk_power")});
    // Grants no child channels; TemplateServerAdmin appends b_channel_create_child for this
    // option.
    addComboBox(create, kTemporary,
                {b("b_channel_create_temporary"), b("b_channel_create_with_topic"),
                 b("b_channel_create_with_description"), b("b_channel_create_with_password"),
                 b("b_channel_create_modify_with_codec_speex8"), b("b_channel_create_modify_with_codec_speex16"),
                 b("b_channel_create_modify_with_codec_speex32"),
                 i("i_channel_create_modify_with_codec_latency_factor_min", 1), b("b_channel_create_with_maxclients"),
                 b("b_channel_create_with_maxfamilyclients"), b("b_channel_create_with_needed_talk_power")});
    addDeleteChannelCombo(m_comboBoxPermissions);
    addCheckBox(QStringLiteral("canEditChannelsCheckBox"), editChannels());

    const QString send = QStringLiteral("canSendMessagesToComboBox");
    // Differs from "Channel/Private" by b_client_server_textmessage_send. The private message
    // power is the same under both options.
    addComboBox(send, QStringLiteral("All"),
                {i("i_client_private_textmessage_power", power), b("b_client_server_textmessage_send"),
                 b("b_client_channel_textmessage_send"), b("b_client_offline_textmessage_send")});
    addComboBox(send, QStringLiteral("Channel/Private"),
                {i("i_client_private_textmessage_power", power), b("b_client_channel_textmessage_send"),
                 b("b_client_offline_textmessage_send")});
    addCheckBox(QStringLiteral("canSetAvatarCheckBox"), {i("i_client_max_avatar_filesize", 200000)});
    addCheckBox(QStringLiteral("canSubscribeChannelsCheckBox"),
                {i("i_client_max_channel_subscriptions", -1), i("i_channel_subscribe_power", power)});
    addCheckBox(QStringLiteral("canUseChannelCommanderCheckBox"), bools({"b_client_use_channel_commander"}));
    // The three file powers share one number, taken from the template: 75, 50 or 25.
    // TemplateServerAdmin appends b_ft_ignore_password to this box.
    addCheckBox(QStringLiteral("canManageFilesCheckBox"),
                {i("i_ft_file_delete_power", ft), i("i_ft_file_rename_power", ft), i("i_ft_directory_create_power", ft)});
    addCheckBox(QStringLiteral("canUploadFilesCheckBox"),
                {i("i_ft_file_upload_power", ft), i("i_ft_quota_mb_upload_per_client", -1)});
    addCheckBox(QStringLiteral("canDownloadFilesCheckBox"),
                {i("i_ft_file_download_power", ft), i("i_ft_quota_mb_download_per_client", -1)});

    // Bare names without a value. None of them has an entry in the tables or in m_permissions of
    // the same template, so they are known through this list alone. init() appends further names
    // after this call.
    m_specialPermissions << QStringLiteral("i_ft_file_browse_power") << QStringLiteral("b_channel_modify_make_permanent")
                         << QStringLiteral("b_channel_modify_make_semi_permanent")
                         << QStringLiteral("b_channel_modify_make_temporary")
                         << QStringLiteral("i_group_show_name_in_tree");
}

// init() is called here and not in the Template constructor, because while a base constructor
// runs, a virtual call does not reach the derived class.
TemplateServerAdmin::TemplateServerAdmin() { init(); }
QString TemplateServerAdmin::name() const { return QStringLiteral("Server Admin"); }

// Fills the widest template. The order matters: the file-transfer power comes first, then the
// shared tables, then the additions, which are appended behind the shared entries.
void TemplateServerAdmin::init() {
    // These entries do not depend on any check box or combo box. The powers and the needed powers
    // are at 75 throughout, the same number as the highest option of the member and client power
    // maps, so changing one side alone breaks that match.
    m_permissions = {i("i_group_auto_update_type", 45),
                     b("b_group_is_permanent"),
                     i("i_client_talk_power", 75),
                     i("i_client_poke_power", 75),
                     i("i_client_max_clones_uid", 10),
                     b("b_client_ignore_antiflood"),
                     b("b_client_issue_client_query_command"),
                     b("b_channel_join_permanent"),
                     b("b_channel_join_semi_permanent"),
                     b("b_channel_join_temporary"),
                     b("b_channel_join_ignore_password"),
                     b("b_channel_join_ignore_maxclients"),
                     i("i_channel_join_power", 75),
                     b("b_virtualserver_token_use"),
                     i("i_channel_description_view_power", 75),
                     b("b_client_permissionoverview_view"),
                     b("b_client_permissionoverview_own"),
                     b("b_client_remoteaddress_view"),
                     i("i_client_serverquery_view_power", 75),
                     i("i_client_needed_serverquery_view_power", 75),
                     i("i_client_needed_complain_power", 75),
                     i("i_group_needed_modify_power", 75),
                     i("i_client_needed_ban_power", 75),
                     i("i_client_needed_kick_from_server_power", 75),
                     i("i_client_needed_kick_from_channel_power", 75),
                     i("i_group_needed_member_add_power", 75),
                     i("i_group_needed_member_remove_power", 75),
                     i("i_group_modify_power", 75),
                     i("i_permission_modify_power", 75),
                     i("i_client_permission_modify_power", 75),
                     i("i_client_needed_permission_modify_power", 75),
                     b("b_virtualserver_connectioninfo_view"),
                     i("i_channel_modify_power", 75),
                     b("b_client_complain_list"),
                     i("i_needed_modify_power_client_whisper_power", 75),
                     i("i_needed_modify_power_client_needed_whisper_power", 75),
                     i("i_needed_modify_power_channel_needed_delete_power", 75),
                     i("i_channel_permission_modify_power", 75),
                     i("i_needed_modify_power_channel_needed_permission_modify_power", 75),
                     i("i_needed_modify_power_group_sort_id", 75),
                     i("i_needed_modify_power_group_show_name_in_tree", 75),
                     i("i_needed_modify_power_icon_id", 75),
                     i("i_client_needed_move_power", 75)};
    m_iconId = 300;
    m_modifyPower = 75;
    // Has to come before the next call, which copies it into the upload, download and manage
    // entries.
    m_filetransferPower = 75;
    initWidgetPermissions(75);

    // Server Admin is the one template with this box; the shared tables do not know it.
    addCheckBox(QStringLiteral("skipCheckBox"), bools({"b_client_skip_channelgroup_permissions"}));
    const QString ban = QStringLiteral("canBanClientComboBox");
    // Extends the three lists the shared table has just made. The Guest list then reads ban_list,
    // delete_own, the ban time and ignore_bans. Under "Nobody" there is nothing to extend.
    for (const QString& option : {kGuest, kNormal, kServerAdmin})
        addComboBox(ban, option, {i("i_client_ban_max_bantime", -1), b("b_client_ignore_bans")});
    const QString create = QStringLiteral("createChannelComboBox");
    // No codec quality limit here, as the shared Permanent list already has it with 10. The
    // default-channel flag goes to this option and to no other.
    addComboBox(create, kPermanent,
                {b("b_channel_create_modify_with_codec_celtmono48"), b("b_channel_create_with_default"),
                 i("i_channel_max_depth", 10), b("b_channel_create_with_sortorder")});
    // The quality limit 10 is added here and for Temporary because the shared lists leave it out,
    // which brings all three options to the same limit.
    addComboBox(create, kSemiPermanent,
                {b("b_channel_create_modify_with_codec_celtmono48"),
                 i("i_channel_create_modify_with_codec_maxquality", 10), i("i_channel_max_depth", 10),
                 b("b_channel_create_with_sortorder")});
    // Adds the child-channel flag that the shared Temporary list lacks, so Server Admin can create
    // child channels under each of the three options.
    addComboBox(create, kTemporary,
                {b("b_channel_create_child"), b("b_channel_create_modify_with_codec_celtmono48"),
                 i("i_channel_create_modify_with_codec_maxquality", 10), i("i_channel_max_depth", 10),
                 b("b_channel_create_with_sortorder")});
    addCheckBox(QStringLiteral("canManageFilesCheckBox"), bools({"b_ft_ignore_password"}));

    // The combo numbers are positions in the order of the option tables, highest power last: 3 in
    // the client powers is Server Admin with 75. For the create, delete and message boxes the
    // widest option comes first, so 0 is Permanent or "All".
    setWidgetValues({{QStringLiteral("skipCheckBox"), true},
                     {QStringLiteral("adminServerGroupBox"), true},
                     {QStringLiteral("editServerCheckBox"), true},
                     {QStringLiteral("useReservedSlotsCheckBox"), true},
                     {QStringLiteral("canViewServerInfoCheckBox"), true},
                     {QStringLiteral("manageGroupsGroupBox"), true},
                     {QStringLiteral("canCreateDeleteGroupsCheckBox"), true},
                     {QStringLiteral("canChangeIconsCheckBox"), true},
                     {QStringLiteral("canViewPermissionsCheckBox"), true},
                     {QStringLiteral("assignRemoveMemberGroupBox"), true},
                     {QStringLiteral("canAddUserToGroupComboBox"), 5},
                     {QStringLiteral("canManageTokenCheckBox"), true},
                     {QStringLiteral("adminClientsGroupBox"), true},
                     {QStringLiteral("canMoveClientComboBox"), 3},
                     {QStringLiteral("canKickFromChannelComboBox"), 3},
                     {QStringLiteral("canBanClientComboBox"), 3},
                     {QStringLiteral("canChangeDescCheckBox"), true},
                     {QStringLiteral("canGrantTalkPowerCheckBox"), true},
                     {QStringLiteral("canKickFromServerComboBox"), 3},
                     {QStringLiteral("manageChannelsGroupBox"), true},
                     {QStringLiteral("createChannelComboBox"), 0},
                     {QStringLiteral("deleteChannelComboBox"), 0},
                     {QStringLiteral("canEditChannelsCheckBox"), true},
                     {QStringLiteral("basicsGroupBox"), true},
                     {QStringLiteral("canSendMessagesToComboBox"), 0},
                     {QStringLiteral("canSetAvatarCheckBox"), true},
                     {QStringLiteral("canUseChannelCommanderCheckBox"), true},
                     {QStringLiteral("canSubscribeChannelsCheckBox"), true},
                     {QStringLiteral("canAssignPrioritySpeakerCheckBox"), true},
                     {QStringLiteral("filetransferGroupBox"), true},
                     {QStringLiteral("canManageFilesCheckBox"), true},
                     {QStringLiteral("canUploadFilesCheckBox"), true},
                     {QStringLiteral("canDownloadFilesCheckBox"), true}});
    // Joins the five names added by initWidgetPermissions. The other two server templates add
    // i_permission_modify_power here instead, for which Server Admin has a fixed 75 above.
    m_specialPermissions << QStringLiteral("b_channel_modify_make_default");
}

TemplateNormal::TemplateNormal() { init(); }
QString TemplateNormal::name() const { return QStringLiteral("Normal"); }

// Follows the steps of TemplateServerAdmin with lower numbers. It sets no icon, so m_iconId keeps
// its initial value.
void TemplateNormal::init() {
    // The needed member powers of 60 equal the "Normal" entry of the member power map, so the two
    // have to change together. The needed modify power, 75, lies above the template's own modify
    // power of 60.
    m_permissions = {i("i_group_auto_update_type", 30),
                     b("b_group_is_permanent"),
                     b("b_virtualserver_token_use"),
                     i("i_client_poke_power", 50),
                     i("i_client_max_clones_uid", 2),
                     b("b_client_permissionoverview_view"),
                     b("b_client_permissionoverview_own"),
                     i("i_client_needed_serverquery_view_power", 75),
                     i("i_client_needed_complain_power", 50),
                     b("b_channel_join_permanent"),
                     b("b_channel_join_semi_permanent"),
                     b("b_channel_join_temporary"),
                     i("i_channel_join_power", 50),
                     i("i_channel_description_view_power", 50),
                     i("i_group_needed_modify_power", 75),
                     i("i_client_needed_ban_power", 50),
                     i("i_client_needed_kick_from_server_power", 50),
                     i("i_client_needed_kick_from_channel_power", 50),
                     i("i_group_needed_member_add_power", 60),
                     i("i_group_needed_member_remove_power", 60),
                     b("b_virtualserver_connectioninfo_view"),
                     i("i_channel_modify_power", 50),
                     i("i_client_needed_move_power", 50)};
    // Read again below for the icon box, so it must be set before that call.
    m_modifyPower = 60;
    m_filetransferPower = 50;
    initWidgetPermissions(50);

    // Both entries take 60 from m_modifyPower and go behind the icon flag and the size limit of
    // the shared table.
    addCheckBox(QStringLiteral("canChangeIconsCheckBox"),
                {i("i_group_modify_power", m_modifyPower), i("i_needed_modify_power_icon_id", m_modifyPower)});
    const QString ban = QStringLiteral("canBanClientComboBox");
    // The time limit is the same for all three options. Unlike Server Admin, there is no flag for
    // ignoring bans.
    for (const QString& option : {kGuest, kNormal, kServerAdmin})
        addComboBox(ban, option, {i("i_client_ban_max_bantime", 7200)});
    const QString create = QStringLiteral("createChannelComboBox");
    // Just the depth is added, so Permanent keeps the quality limit 10 of the shared table, while
    // the two options below get 7.
    addComboBox(create, kPermanent, {i("i_channel_max_depth", 5)});
    addComboBox(create, kSemiPermanent,
                {i("i_channel_create_modify_with_codec_maxquality", 7), i("i_channel_max_depth", 5)});
    addComboBox(create, kTemporary,
                {i("i_channel_create_modify_with_codec_maxquality", 7), i("i_channel_max_depth", 5)});

    // The administration box is switched off explicitly and the member and client powers start at
    // 0, None or Nobody. Create and delete start at 1, Semi-Permanent, and messages at 1,
    // "Channel/Private". Boxes not named here, such as canChangeIconsCheckBox, still have their
    // permission lists but get no start value.
    setWidgetValues({{QStringLiteral("canAddUserToGroupComboBox"), 0},
                     {QStringLiteral("adminClientsGroupBox"), false},
                     {QStringLiteral("canMoveClientComboBox"), 0},
                     {QStringLiteral("canKickFromChannelComboBox"), 0},
                     {QStringLiteral("canBanClientComboBox"), 0},
                     {QStringLiteral("canKickFromServerComboBox"), 0},
                     {QStringLiteral("manageChannelsGroupBox"), true},
                     {QStringLiteral("createChannelComboBox"), 1},
                     {QStringLiteral("deleteChannelComboBox"), 1},
                     {QStringLiteral("basicsGroupBox"), true},
                     {QStringLiteral("canSendMessagesToComboBox"), 1},
                     {QStringLiteral("canSetAvatarCheckBox"), true},
                     {QStringLiteral("canSubscribeChannelsCheckBox"), true},
                     {QStringLiteral("filetransferGroupBox"), true},
                     {QStringLiteral("canManageFilesCheckBox"), true},
                     {QStringLiteral("canUploadFilesCheckBox"), true},
                     {QStringLiteral("canDownloadFilesCheckBox"), true}});
    m_specialPermissions << QStringLiteral("i_permission_modify_power");
}

TemplateGuest::TemplateGuest() { init(); }
QString TemplateGuest::name() const { return QStringLiteral("Guest"); }

// The narrowest server template. It assigns neither m_iconId nor m_modifyPower, so both keep their
// initial values.
void TemplateGuest::init() {
    // The needed ban, kick and move powers of 25 match the "Guest" entry of clientPowers(). Needed
    // powers for adding or removing members are not set at all, in contrast to Normal and Server
    // Admin.
    m_permissions = {i("i_group_auto_update_type", 15),
                     b("b_group_is_permanent"),
                     i("i_client_max_clones_uid", 0),
                     b("b_channel_join_permanent"),
                     b("b_channel_join_semi_permanent"),
                     b("b_channel_join_temporary"),
                     b("b_virtualserver_token_use"),
                     i("i_client_needed_serverquery_view_power", 75),
                     i("i_group_needed_modify_power", 75),
                     i("i_client_needed_ban_power", 25),
                     i("i_client_needed_kick_from_server_power", 25),
                     i("i_client_needed_kick_from_channel_power", 25),
                     i("i_client_needed_move_power", 25)};
    m_filetransferPower = 25;
    initWidgetPermissions(25);

    // The first entry takes m_modifyPower as it was initialised, since this init() does not set
    // it. The second is a fixed 1, where TemplateNormal uses its modify power for both.
    addCheckBox(QStringLiteral("canChangeIconsCheckBox"),
                {i("i_group_modify_power", m_modifyPower), i("i_needed_modify_power_icon_id", 1)});
    const QString ban = QStringLiteral("canBanClientComboBox");
    for (const QString& option : {kGuest, kNormal, kServerAdmin})
        addComboBox(ban, option, {i("i_client_ban_max_bantime", 7200)});
    const QString create = QStringLiteral("createChannelComboBox");
    // The create additions and the ban time above hold the same numbers as in TemplateNormal but
    // are written out separately, so a change to one template leaves the other as it is.
    addComboBox(create, kPermanent, {i("i_channel_max_depth", 5)});
    addComboBox(create, kSemiPermanent,
                {i("i_channel_create_modify_with_codec_maxquality", 7), i("i_channel_max_depth", 5)});
    addComboBox(create, kTemporary,
                {i("i_channel_create_modify_with_codec_maxquality", 7), i("i_channel_max_depth", 5)});

    // Create starts at 2, Temporary, while delete starts at 3, beyond its three options. Of the
    // file boxes just the download box is switched on; managing and uploading keep their
    // permission lists without a start value.
    setWidgetValues({{QStringLiteral("canAddUserToGroupComboBox"), 0},
                     {QStringLiteral("canMoveClientComboBox"), 0},
                     {QStringLiteral("canKickFromChannelComboBox"), 0},
                     {QStringLiteral("canBanClientComboBox"), 0},
                     {QStringLiteral("canKickFromServerComboBox"), 0},
                     {QStringLiteral("manageChannelsGroupBox"), true},
                     {QStringLiteral("createChannelComboBox"), 2},
                     {QStringLiteral("deleteChannelComboBox"), 3},
                     {QStringLiteral("basicsGroupBox"), true},
                     {QStringLiteral("canSendMessagesToComboBox"), 1},
                     {QStringLiteral("canSetAvatarCheckBox"), true},
                     {QStringLiteral("filetransferGroupBox"), true},
                     {QStringLiteral("canDownloadFilesCheckBox"), true}});
    m_specialPermissions << QStringLiteral("i_permission_modify_power");
}

// ---------------------------------------------------------------- channel groups

void TemplateChannelGroup::initWidgetPermissions(int /*power*/) {
    // The channel-group tables fix their powers; only the file-transfer
    // powers follow the template.
    const int ft = m_filetransferPower;
    // The first four steps of the server map with the same numbers; Normal and Server Admin are
    // left out. The highest position is therefore 3, Channel Admin with 50.
    const QVariantMap memberPowers =
        optionValues({{"None", 0}, {"Voice", 25}, {"Operator", 30}, {"Channel Admin", 50}});
    addComboBox(QStringLiteral("canAddUserToGroupComboBox"), kStar,
                {m("i_group_member_add_power", memberPowers), m("i_group_member_remove_power", memberPowers)});
    addCheckBox(QStringLiteral("canManageTokenCheckBox"),
                bools({"b_virtualserver_token_list", "b_virtualserver_token_add", "b_virtualserver_token_delete"}));
    // The same client powers as for server groups, up to Server Admin with 75, although the member
    // powers above end at 50.
    addClientCombos(m_comboBoxPermissions);
    const QString ban = QStringLiteral("canBanClientComboBox");
    // The ban time, 3600, stands in the shared table here, since no channel template appends ban
    // entries of its own. In the server templates each init() adds it.
    addComboBox(ban, kGuest, {b("b_client_ban_list"), b("b_client_ban_delete_own"), i("i_client_ban_max_bantime", 3600)});
    addComboBox(ban, kNormal,
                {b("b_client_ban_list"), b("b_client_ban_delete_own"), i("i_client_ban_max_bantime", 3600)});
    addComboBox(ban, kServerAdmin,
                {b("b_client_ban_list"), b("b_client_ban_delete_own"), b("b_client_ban_create"),
                 b("b_client_ban_delete"), i("i_client_ban_max_bantime", 3600)});
    addCheckBox(QStringLiteral("canChangeDescCheckBox"),
                bools({"b_client_modify_description", "b_client_modify_own_description"}));
    addCheckBox(QStringLiteral("canGrantTalkPowerCheckBox"), bools({"b_client_set_flag_talker"}));
    // A fixed 25, as the power argument is not used; the private message and subscribe powers
    // below are fixed at 25 too.
    addCheckBox(QStringLiteral("canAssignPrioritySpeakerCheckBox"),
                {i("i_needed_modify_power_client_is_priority_speaker", 25)});

    const QString create = QStringLiteral("createChannelComboBox");
    // Complete as it stands: the quality limit 7 and the depth 5 are included because the channel
    // templates append nothing to the create lists. A number changed here changes for all four of
    // them.
    addComboBox(create, kPermanent,
                {b("b_channel_create_child"), b("b_channel_create_permanent"), b("b_channel_create_semi_permanent"),
                 b("b_channel_create_temporary"), b("b_channel_create_with_topic"),
                 b("b_channel_create_with_description"), b("b_channel_create_with_password"),
                 b("b_channel_create_modify_with_codec_speex8"), b("b_channel_create_modify_with_codec_speex16"),
                 b("b_channel_create_modify_with_codec_speex32"),
                 i("i_channel_create_modify_with_codec_maxquality", 7),
                 i("i_channel_create_modify_with_codec_latency_factor_min", 1), b("b_channel_create_with_maxclients"),
                 b("b_channel_create_with_maxfamilyclients"), b("b_channel_create_with_needed_talk_power"),
                 i("i_channel_max_depth", 5)});
    // The Permanent list without b_channel_create_permanent. Quality and depth are repeated, as
    // each option's list is filled separately.
    addComboBox(create, kSemiPermanent,
                {b("b_channel_create_child"), b("b_channel_create_semi_permanent"), b("b_channel_create_temporary"),
                 b("b_channel_create_with_topic"), b("b_channel_create_with_description"),
                 b("b_channel_create_with_password"), b("b_channel_create_modify_with_codec_speex8"),
                 b("b_channel_create_modify_with_codec_speex16"), b("b_channel_create_modify_with_codec_speex32"),
                 i("i_channel_create_modify_with_codec_maxquality", 7),
                 i("i_channel_create_modify_with_codec_latency_factor_min", 1), b("b_channel_create_with_maxclients"),
                 b("b_channel_create_with_maxfamilyclients"), b("b_channel_create_with_needed_talk_power"),
                 i("i_channel_max_depth", 5)});
    // Has no b_channel_create_child, and no channel template adds it later.
    addComboBox(create, kTemporary,
                {b("b_channel_create_temporary"), b("b_channel_create_with_topic"),
                 b("b_channel_create_with_description"), b("b_channel_create_with_password"),
                 b("b_channel_create_modify_with_codec_speex8"), b("b_channel_create_modify_with_codec_speex16"),
                 i("i_channel_create_modify_with_codec_maxquality", 7),
                 i("i_channel_create_modify_with_codec_latency_factor_min", 1), b("b_channel_create_with_maxclients"),
                 b("b_channel_create_with_maxfamilyclients"), b("b_channel_create_with_needed_talk_power"),
                 i("i_channel_max_depth", 5)});
    addDeleteChannelCombo(m_comboBoxPermissions);
    addCheckBox(QStringLiteral("canEditChannelsCheckBox"), editChannels());

    const QString send = QStringLiteral("canSendMessagesToComboBox");
    addComboBox(send, QStringLiteral("All"),
                {i("i_client_private_textmessage_power", 25), b("b_client_server_textmessage_send"),
                 b("b_client_channel_textmessage_send"), b("b_client_offline_textmessage_send")});
    addComboBox(send, QStringLiteral("Channel/Private"),
                {i("i_client_private_textmessage_power", 25), b("b_client_channel_textmessage_send"),
                 b("b_client_offline_textmessage_send")});
    addCheckBox(QStringLiteral("canSetAvatarCheckBox"), {i("i_client_max_avatar_filesize", 200000)});
    addCheckBox(QStringLiteral("canSubscribeChannelsCheckBox"),
                {i("i_client_max_channel_subscriptions", -1), i("i_channel_subscribe_power", 25)});
    addCheckBox(QStringLiteral("canUseChannelCommanderCheckBox"), bools({"b_client_use_channel_commander"}));
    // The three entries follow the template: 50 for Channel Admin, 30 for Operator, 25 for Voice
    // and 10 for Channel Guest. The upload and download powers below use the same number.
    addCheckBox(QStringLiteral("canManageFilesCheckBox"),
                {i("i_ft_file_delete_power", ft), i("i_ft_file_rename_power", ft), i("i_ft_directory_create_power", ft)});
    addCheckBox(QStringLiteral("canUploadFilesCheckBox"),
                {i("i_ft_file_upload_power", ft), i("i_ft_quota_mb_upload_per_client", -1)});
    addCheckBox(QStringLiteral("canDownloadFilesCheckBox"),
                {i("i_ft_file_download_power", ft), i("i_ft_quota_mb_download_per_client", -1)});
}

namespace {

// The combo settings every channel template has (the client boxes at
// "Nobody"); the rest differs per template.
QList<QPair<QString, QVariant>> channelSettings(int addUser, int kickFromChannel, int create, int del) {
    // The arguments are positions in the option order, not powers. For channelSettings(3, 2, 2,
    // 2), member adding is at Channel Admin with 50, channel kicks at Normal with 60, and create
    // and delete at Temporary. A 3 for create or delete lies beyond their three options.
    return {{QStringLiteral("canAddUserToGroupComboBox"), addUser},
            {QStringLiteral("canMoveClientComboBox"), 0},
            {QStringLiteral("canKickFromChannelComboBox"), kickFromChannel},
            {QStringLiteral("canKickFromServerComboBox"), 0},
            {QStringLiteral("canBanClientComboBox"), 0},
            {QStringLiteral("createChannelComboBox"), create},
            {QStringLiteral("deleteChannelComboBox"), del}};
}

}  // namespace

TemplateChannelAdmin::TemplateChannelAdmin() { init(); }
QString TemplateChannelAdmin::name() const { return QStringLiteral("Channel Admin"); }

// Takes the same steps as the server templates, but appends nothing to the shared tables: the
// channel templates differ by their fixed entries, icon, file-transfer power and start values.
void TemplateChannelAdmin::init() {
    // The needed member powers of 50 equal the "Channel Admin" option of the member power map.
    // Operator with 30 and Voice with 25 keep the same match, so a number changed in the map has
    // to change here too.
    m_permissions = {i("i_group_auto_update_type", 40),          b("b_group_is_permanent"),
                     i("i_group_needed_member_remove_power", 50), i("i_group_needed_member_add_power", 50),
                     i("i_client_talk_power", 60),                i("i_group_needed_modify_power", 75),
                     i("i_client_needed_kick_from_channel_power", 50)};
    m_iconId = 100;
    m_filetransferPower = 50;
    // The argument has no effect for channel groups; m_filetransferPower, set just above, is what
    // counts.
    initWidgetPermissions(0);
    setWidgetValues(channelSettings(3, 2, 2, 2));
    // Adds the group boxes and check boxes to the combo numbers of the first call. No other
    // channel template sets a start value for the message box, here 1 for "Channel/Private".
    setWidgetValues({{QStringLiteral("assignRemoveMemberGroupBox"), true},
                     {QStringLiteral("adminClientsGroupBox"), true},
                     {QStringLiteral("canGrantTalkPowerCheckBox"), true},
                     {QStringLiteral("manageChannelsGroupBox"), true},
                     {QStringLiteral("canEditChannelsCheckBox"), true},
                     {QStringLiteral("basicsGroupBox"), true},
                     {QStringLiteral("canSendMessagesToComboBox"), 1},
                     {QStringLiteral("canUseChannelCommanderCheckBox"), true}});
}

TemplateOperator::TemplateOperator() { init(); }
QString TemplateOperator::name() const { return QStringLiteral("Operator"); }

void TemplateOperator::init() {
    // The same set as Channel Admin with lower numbers, but without a needed power for kicks from
    // the channel.
    m_permissions = {i("i_group_auto_update_type", 35),          b("b_group_is_permanent"),
                     i("i_group_needed_member_remove_power", 30), i("i_group_needed_member_add_power", 30),
                     i("i_client_talk_power", 50),                i("i_group_needed_modify_power", 75)};
    m_iconId = 200;
    m_filetransferPower = 30;
    initWidgetPermissions(0);
    // Member adding starts at 2, Operator with 30, the template's own level. Channel kicks start
    // at Nobody, and create and delete at 3, beyond their options.
    setWidgetValues(channelSettings(2, 0, 3, 3));
    setWidgetValues({{QStringLiteral("assignRemoveMemberGroupBox"), true},
                     {QStringLiteral("adminClientsGroupBox"), true}});
}

TemplateVoice::TemplateVoice() { init(); }
QString TemplateVoice::name() const { return QStringLiteral("Voice"); }

void TemplateVoice::init() {
    // The needed member powers and the talk power are all 25, the number of the "Voice" option in
    // the member power map.
    m_permissions = {i("i_group_auto_update_type", 25),          b("b_group_is_permanent"),
                     i("i_group_needed_member_remove_power", 25), i("i_group_needed_member_add_power", 25),
                     i("i_client_talk_power", 25),                i("i_group_needed_modify_power", 75)};
    m_iconId = 600;
    m_filetransferPower = 25;
    initWidgetPermissions(0);
    // There is no second call, so no check box or group box gets a start value; the member and
    // client powers all start at 0.
    setWidgetValues(channelSettings(0, 0, 3, 3));
}

TemplateChannelGuest::TemplateChannelGuest() { init(); }
QString TemplateChannelGuest::name() const { return QStringLiteral("Channel Guest"); }

void TemplateChannelGuest::init() {
    // The smallest set of all: no permanent flag, no talk power and no needed member powers. The
    // member power map has no option for this group either.
    m_permissions = {i("i_group_auto_update_type", 10), i("i_group_needed_modify_power", 75)};
    // Lower than in any other template, and still to be set before the tables are built, since the
    // file entries copy it.
    m_filetransferPower = 10;
    initWidgetPermissions(0);
    // The same start values as TemplateVoice, so the two differ by their fixed entries, the icon
    // and the file-transfer power.
    setWidgetValues(channelSettings(0, 0, 3, 3));
}
