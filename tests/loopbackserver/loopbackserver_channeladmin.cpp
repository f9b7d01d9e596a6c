// The loopback server's channel administration: rights per session checked
// before each channel command, the server's defaults in a created channel's
// echo, descriptions, full channels, the delete delay of temporary channels
// on a clock the test moves, and stored channel permissions.
#include "loopbackserver.h"

#include <algorithm>

namespace vmx::loopback {

// Created by whichever member first needs to store something, so readers have to cope with a null
// pointer. A session without an entry in the rights table falls back to its group rights in
// rightsOf.
struct LoopbackServer::ChannelAdmin {
    std::map<size_t, std::map<std::string, int>> rights; // checked sessions only
    uint64_t seconds = 0;                                // the delete-delay clock
    // Channel id to the value of the clock above when the channel was first noted empty. Rebuilt
    // by noteChannelOccupancy.
    std::map<uint64_t, uint64_t> emptySince;             // empty temporary channels
    std::map<uint64_t, std::map<uint32_t, int>> permissions;
    // The right "channeladdperm" asks for; while it is empty, none is asked for.
    std::string permissionRight;
};

namespace {

const Refusal kInvalidChannel{0x0300, "invalid channelID", {}, {}};
const Refusal kPermanentChild{0x0308, "permanent channel can not be child of non permanent channel", {}, {}};
const Refusal kChannelFull{0x0309, "channel maxclient reached", {}, {}};
const Refusal kChannelFamilyFull{0x030a, "channel maxfamily reached", {}, {}};
const Refusal kEmptyResult{0x0501, "database empty result set", {}, {}};
const Refusal kInvalidParameter{0x0602, "invalid parameter", {}, {}};

// The codec numbers' create/modify rights, by codec number.
const char *const kCodecRights[] = {
    "b_channel_create_modify_with_codec_speex8",     "b_channel_create_modify_with_codec_speex16",
    "b_channel_create_modify_with_codec_speex32",    "b_channel_create_modify_with_codec_celtmono48",
    "b_channel_create_modify_with_codec_opusvoice",  "b_channel_create_modify_with_codec_opusmusic"};

// The right a key present in "channelcreate" needs.
const std::pair<const char *, const char *> kCreateRights[] = {
    {"channel_password", "b_channel_create_with_password"},
    {"channel_topic", "b_channel_create_with_topic"},
    {"channel_description", "b_channel_create_with_description"},
    {"channel_flag_default", "b_channel_create_with_default"},
    {"channel_order", "b_channel_create_with_sortorder"},
    {"channel_maxclients", "b_channel_create_with_maxclients"},
    {"channel_flag_maxclients_unlimited", "b_channel_create_with_maxclients"},
    {"channel_maxfamilyclients", "b_channel_create_with_maxfamilyclients"},
    {"channel_flag_maxfamilyclients_unlimited", "b_channel_create_with_maxfamilyclients"},
    {"channel_flag_maxfamilyclients_inherited", "b_channel_create_with_maxfamilyclients"},
    {"channel_needed_talk_power", "b_channel_create_with_needed_talk_power"},
};

// The right a key whose value "channeledit" changes needs.
const std::pair<const char *, const char *> kEditRights[] = {
    {"channel_name", "b_channel_modify_name"},
    {"channel_password", "b_channel_modify_password"},
    {"channel_topic", "b_channel_modify_topic"},
    {"channel_description", "b_channel_modify_description"},
    {"channel_flag_default", "b_channel_modify_make_default"},
    {"channel_order", "b_channel_modify_sortorder"},
    {"channel_maxclients", "b_channel_modify_maxclients"},
    {"channel_flag_maxclients_unlimited", "b_channel_modify_maxclients"},
    {"channel_maxfamilyclients", "b_channel_modify_maxfamilyclients"},
    {"channel_flag_maxfamilyclients_unlimited", "b_channel_modify_maxfamilyclients"},
    {"channel_flag_maxfamilyclients_inherited", "b_channel_modify_maxfamilyclients"},
    {"channel_needed_talk_power", "b_channel_modify_needed_talk_power"},
    {"channel_codec", "b_channel_modify_codec"},
    {"channel_codec_quality", "b_channel_modify_codec_quality"},
    {"channel_codec_is_unencrypted", "b_channel_modify_make_codec_encrypted"},
};

// What the server fills in for keys a create request leaves out.
Properties serverDefaults(uint32_t deleteDelay)
{
    // Used twice by "channelcreate": to fill in missing keys, and to decide whether a given value
    // differs from the default and so needs a right. That comparison is on text, so "05" is not
    // the same as "5".
    return {{"channel_topic", ""},
            {"channel_description", ""},
            {"channel_flag_permanent", "0"},
            {"channel_flag_semi_permanent", "0"},
            {"channel_flag_default", "0"},
            {"channel_codec", "4"},
            {"channel_codec_quality", "5"},
            {"channel_flag_maxclients_unlimited", "1"},
            {"channel_maxclients", "-1"},
            {"channel_flag_maxfamilyclients_inherited", "1"},
            {"channel_flag_maxfamilyclients_unlimited", "0"},
            {"channel_maxfamilyclients", "-1"},
            {"channel_needed_talk_power", "0"},
            {"channel_name_phonetic", ""},
            {"channel_delete_delay", std::to_string(deleteDelay)},
            {"channel_codec_is_unencrypted", "1"}};
}

// The first entry with the key wins. An absent key gives none, which callers keep apart from a key
// with empty text.
std::optional<std::string> propOf(const Properties &p, const std::string &key)
{
    for (const auto &[k, v] : p)
        if (k == key)
            return v;
    return std::nullopt;
}

bool isOne(const std::optional<std::string> &v) { return v && *v == "1"; }

// A number, or none for missing or malformed text.
std::optional<long long> numberIn(const std::optional<std::string> &v)
{
    if (!v || v->empty())
        return std::nullopt;
    // stoll throws both for text without a number and for one out of range, and either way the
    // result is none.
    try {
        size_t used = 0;
        long long n = std::stoll(*v, &used);
        // Trailing text makes the value malformed: "12abc" uses 2 of its 5 characters and is
        // rejected.
        if (used != v->size())
            return std::nullopt;
        return n;
    } catch (...) {
        return std::nullopt;
    }
}

// 0 temporary, 1 semi-permanent, 2 permanent.
int channelType(const std::optional<std::string> &permanent, const std::optional<std::string> &semi)
{
    // Permanent wins when both flags are set. The result indexes kTypeCreateRights and
    // kTypeModifyRights, so their order must follow these numbers.
    return isOne(permanent) ? 2 : isOne(semi) ? 1 : 0;
}

const char *const kTypeCreateRights[] = {"b_channel_create_temporary", "b_channel_create_semi_permanent",
                                         "b_channel_create_permanent"};
const char *const kTypeModifyRights[] = {"b_channel_modify_make_temporary", "b_channel_modify_make_semi_permanent",
                                         "b_channel_modify_make_permanent"};

// The pointer leads into the caller's vector and is good only as long as that vector lives
// unchanged.
const ChannelSpec *findChannel(const std::vector<ChannelSpec> &all, uint64_t cid)
{
    for (const ChannelSpec &c : all)
        if (c.cid == cid)
            return &c;
    return nullptr;
}

// A limit that applies: the unlimited flag off and a count of at least 0.
std::optional<long long> limitOf(const Properties &p, const char *unlimitedKey, const char *countKey)
{
    // A missing flag counts as unlimited. With the flag "0", a count of "5" gives 5, "0" gives a
    // limit of 0 that admits nobody, and "-1" or malformed text gives none.
    if (propOf(p, unlimitedKey).value_or("1") != "0")
        return std::nullopt;
    std::optional<long long> n = numberIn(propOf(p, countKey));
    if (!n || *n < 0)
        return std::nullopt;
    return n;
}

} // namespace

// Gives a logged-in session its own rights table, which from then on hides its group rights. An
// empty list still makes a table, so the session then lacks every right that is checked.
bool LoopbackServer::setRights(size_t session, const std::vector<std::pair<std::string, int>> &rights)
{
    std::lock_guard lk(m_mutex);
    if (!m_model->loggedIn(session))
        return false;
    if (!m_channelAdmin)
        m_channelAdmin = std::make_shared<ChannelAdmin>();
    std::map<std::string, int> &table = m_channelAdmin->rights[session];
    // The new list replaces the old one instead of adding to it; a right left out now reads as 0.
    table.clear();
    for (const auto &[name, value] : rights)
        table[name] = value;
    const std::string text = neededPermissionsText(rights);
    if (!text.empty())
        deliver({{session, text}});
    return true;
}

// A table from setRights wins as a whole and is not merged with the group rights. None means the
// session is not checked at all, which differs from an empty table, where every right is lacking.
std::optional<std::map<std::string, int>> LoopbackServer::rightsOf(size_t session) const
{
    if (m_channelAdmin)
        if (auto it = m_channelAdmin->rights.find(session); it != m_channelAdmin->rights.end())
            return it->second;
    return groupRights(session);
}

// Creates the channel's entry when there is none. The reference stays good while other channels
// are added, but not past the erasing of this channel's entry in advanceSeconds.
std::map<uint32_t, int> &LoopbackServer::channelPermissionStore(uint64_t cid)
{
    if (!m_channelAdmin)
        m_channelAdmin = std::make_shared<ChannelAdmin>();
    return m_channelAdmin->permissions[cid];
}

// Looks without creating an entry. A non-null result can still be an empty map, since listing a
// channel's permissions adds an entry for it.
const std::map<uint32_t, int> *LoopbackServer::channelPermissionsIf(uint64_t cid) const
{
    if (!m_channelAdmin)
        return nullptr;
    auto it = m_channelAdmin->permissions.find(cid);
    return it == m_channelAdmin->permissions.end() ? nullptr : &it->second;
}

void LoopbackServer::setChannelPermissionRight(const std::string &name)
{
    std::lock_guard lk(m_mutex);
    if (!m_channelAdmin)
        m_channelAdmin = std::make_shared<ChannelAdmin>();
    m_channelAdmin->permissionRight = name;
}

// Locks and returns a copy, while channelPermissionsIf takes no lock and points into the store
// itself.
std::map<uint32_t, int> LoopbackServer::channelPermissions(uint64_t cid) const
{
    std::lock_guard lk(m_mutex);
    if (!m_channelAdmin)
        return {};
    auto it = m_channelAdmin->permissions.find(cid);
    return it == m_channelAdmin->permissions.end() ? std::map<uint32_t, int>{} : it->second;
}

// Rebuilds the table of empty temporary channels from the model. It has to run after each change
// that can fill or empty a channel, or a delay would start late or go on counting after someone
// joined.
void LoopbackServer::noteChannelOccupancy()
{
    if (!m_channelAdmin)
        return;
    ChannelAdmin &ca = *m_channelAdmin;
    std::map<uint64_t, uint64_t> still;
    for (const ChannelSpec &c : m_model->channels()) {
        const bool temporary =
            channelType(propOf(c.properties, "channel_flag_permanent"),
                        propOf(c.properties, "channel_flag_semi_permanent")) == 0;
        if (!temporary || m_model->clientsIn(c.cid) != 0)
            continue;
        auto it = ca.emptySince.find(c.cid);
        // A channel already noted keeps its start: empty since 10 and still empty at 25, it stays
        // at 10. A newly empty one starts at the current second.
        still[c.cid] = it == ca.emptySince.end() ? ca.seconds : it->second;
    }
    // Swapping the whole table drops channels that were deleted, joined or made permanent, so if
    // one empties again its delay starts afresh.
    ca.emptySince = std::move(still);
}

// Moves the clock and deletes the temporary channels whose delay has run out, as many as are due,
// before it wakes the waiters.
void LoopbackServer::advanceSeconds(uint64_t n)
{
    std::lock_guard lk(m_mutex);
    if (!m_channelAdmin)
        m_channelAdmin = std::make_shared<ChannelAdmin>();
    // A channel that emptied without a command (a client that timed out)
    // starts its delay now.
    noteChannelOccupancy();
    // The clock moves after the occupancy was noted, so the step counts toward channels noted just
    // now. With the clock at 100, a step of 30 and a delay of 30, such a channel is deleted in
    // this very call.
    m_channelAdmin->seconds += n;
    m_secondsAdvanced += n;
    // Children go first: a parent with a sub-channel left is not empty.
    for (bool deleted = true; deleted;) {
        deleted = false;
        // Read anew on every pass, because the pass before may have deleted a channel.
        const std::vector<ChannelSpec> all = m_model->channels();
        for (const auto &[cid, since] : m_channelAdmin->emptySince) {
            const ChannelSpec *c = findChannel(all, cid);
            // A parent is passed over while a child exists. Once the child is gone, the next pass
            // finds the parent without children, so a whole chain can go in one call. The parent's
            // own delay ran all the while.
            if (!c || std::any_of(all.begin(), all.end(), [&](const ChannelSpec &o) { return o.cpid == cid; }))
                continue;
            // A missing, malformed or negative delay counts as 0, and then even a step of 0
            // seconds deletes the channel.
            const uint64_t delay = uint64_t(std::max(0ll, numberIn(propOf(c->properties, "channel_delete_delay")).value_or(0)));
            // The start was copied from this clock, which only moves forward, so the subtraction
            // cannot wrap. Empty since 100 with a delay of 30, the channel stays at 129 and goes
            // at 130.
            if (m_channelAdmin->seconds - since < delay)
                continue;
            // Runs on the model directly, so no session's rights are asked for.
            LiveModel::Answer a = m_model->script(0, ServerCommand::parse("channeldelete cid=" + std::to_string(cid) + " force=1"));
            deliver(a.out);
            // Otherwise channelPermissions would go on returning values for a channel that is
            // gone.
            m_channelAdmin->permissions.erase(cid);
            deleted = true;
            // One deletion per pass: the channel list is out of date now, and noteChannelOccupancy
            // replaces the table this loop walks.
            break;
        }
        noteChannelOccupancy();
    }
    m_changed.notify_all();
}

// Each command first gathers the rights it lacks, then checks the state of the channels, and only
// then runs or answers. False leaves the command untouched for the caller; true means it was dealt
// with here.
bool LoopbackServer::handleChannelAdmin(Session &s, size_t session, const ServerCommand &cmd)
{
    const std::string &n = cmd.name;
    if (n != "channelcreate" && n != "channeledit" && n != "channelgetdescription" && n != "clientmove" &&
        n != "channelpermlist" && n != "channeladdperm" && n != "clientkick" && n != "channeldelete" &&
        n != "clientedit")
        return false;
    // Without the server's channel rules a description request keeps the
    // plain answer and nothing else (tests that hold a pending description).
    if (n == "channelgetdescription" && !m_cfg.channelDefaults)
        return false;
    if (!m_model->loggedIn(session))
        return false;
    if (!m_channelAdmin)
        m_channelAdmin = std::make_shared<ChannelAdmin>();
    ChannelAdmin &ca = *m_channelAdmin;
    // The copy lives to the end of the function because the pointer below leads into it. A null
    // pointer stands for a session that is not checked.
    const std::optional<std::map<std::string, int>> rightsTable = rightsOf(session);
    const std::map<std::string, int> *rights = rightsTable ? &*rightsTable : nullptr;
    // Reads through the pointer, so callers first make sure that the session has a table.
    auto valueOf = [&](const std::string &right) {
        auto it = rights->find(right);
        return it == rights->end() ? 0 : it->second;
    };
    auto refusedFor = [&](const std::string &right) {
        const uint32_t id = permissionIdOf(right);
        return Refusal{0x0a08, "insufficient client permissions", {},
                       id ? std::optional<uint32_t>(id) : std::nullopt};
    };
    // The first right the request lacks, or none.
    std::optional<Refusal> refusal;
    // Once a refusal is set, later calls change nothing, so the order of the calls decides which
    // right the answer names.
    auto need = [&](const std::string &right) {
        if (rights && !refusal && valueOf(right) == 0)
            refusal = refusedFor(right);
    };
    // For rights that hold a number. With 6 granted, a wanted 6 passes and 7 is refused; a missing
    // or malformed number asks for nothing.
    auto needAtLeast = [&](const std::string &right, std::optional<long long> wanted) {
        if (rights && !refusal && wanted && *wanted > valueOf(right))
            refusal = refusedFor(right);
    };
    auto refuse = [&](const Refusal &r) {
        answer(s, cmd, r);
        return true;
    };
    // Takes the command to run separately, because "channelcreate" and "channeledit" pass an
    // altered copy while the answer still belongs to the request as it came. Occupancy is noted
    // after each run so that a channel just emptied starts its delay. A refusal is answered even
    // with autoAnswer off.
    auto runModel = [&](const ServerCommand &c) {
        LiveModel::Answer a = m_model->apply(session, c);
        deliver(a.out);
        syncLogins();
        noteChannelOccupancy();
        if (a.refusal || m_cfg.autoAnswer)
            answer(s, cmd, a.refusal);
        return true;
    };
    // A snapshot from before the command runs. The channel pointers below lead into it, so it must
    // outlive them.
    const std::vector<ChannelSpec> all = m_model->channels();

    if (n == "channelcreate") {
        // A missing or malformed parent reads as 0, which stands for the top level.
        const uint64_t cpid = uint64_t(numberIn(cmd.get("cpid")).value_or(0));
        const int type = channelType(cmd.get("channel_flag_permanent"), cmd.get("channel_flag_semi_permanent"));
        need(kTypeCreateRights[type]);
        if (cpid != 0)
            need("b_channel_create_child");
        // A key set to what a new channel has anyway changes nothing and
        // needs no right (clients name the inherited family limit).
        const Properties defaults = serverDefaults(m_cfg.defaultDeleteDelay);
        // "channel_maxclients=-1" equals the default and is free, while "channel_maxclients=10"
        // needs its right. The password and the sort order have no default here, so naming them is
        // enough to need theirs.
        for (const auto &[key, right] : kCreateRights)
            if (cmd.has(key) && (!propOf(defaults, key) || cmd.get(key) != propOf(defaults, key)))
                need(right);
        // The range check protects the index into kCodecRights, which has an entry for 0 to 5.
        if (auto codec = numberIn(cmd.get("channel_codec")); codec && *codec >= 0 && *codec < 6)
            need(kCodecRights[*codec]);
        needAtLeast("i_channel_create_modify_with_codec_maxquality", numberIn(cmd.get("channel_codec_quality")));
        needAtLeast("i_channel_create_modify_temp_delete_delay", numberIn(cmd.get("channel_delete_delay")));
        // A missing right is reported before the parent is looked at.
        if (refusal)
            return refuse(*refusal);
        // A (semi-)permanent channel outlives its parent only when that
        // parent is kept too.
        if (const ChannelSpec *parent = findChannel(all, cpid); parent && type != 0 &&
            channelType(propOf(parent->properties, "channel_flag_permanent"),
                        propOf(parent->properties, "channel_flag_semi_permanent")) == 0)
            return refuse(kPermanentChild);
        if (!m_cfg.channelDefaults)
            return runModel(cmd);
        ServerCommand filled = cmd;
        // Keys the request names are left alone, even when their value is empty.
        for (const auto &[k, v] : serverDefaults(m_cfg.defaultDeleteDelay))
            if (!cmd.has(k))
                filled.records[0].push_back({k, v});
        return runModel(filled);
    }

    if (n == "channeledit") {
        const ChannelSpec *c = findChannel(all, uint64_t(numberIn(cmd.get("cid")).value_or(0)));
        if (!c)
            return refuse(kInvalidChannel);
        // A key the request leaves out is no change. A key the channel has no value for counts as
        // changed, even when the request sets it to empty text.
        auto changed = [&](const std::string &key) {
            std::optional<std::string> v = cmd.get(key);
            // The password is never told back, so any password is a change.
            return v && (key == "channel_password" || propOf(c->properties, key) != v);
        };
        for (const auto &[key, right] : kEditRights)
            if (changed(key))
                need(right);
        const int before = channelType(propOf(c->properties, "channel_flag_permanent"),
                                       propOf(c->properties, "channel_flag_semi_permanent"));
        // A flag the request leaves out keeps its stored value. For a semi-permanent channel,
        // "channel_flag_permanent=1" alone gives type 2, since permanent wins over the semi flag
        // still set, and so needs the right to make it permanent.
        const int after = channelType(cmd.get("channel_flag_permanent").has_value()
                                          ? cmd.get("channel_flag_permanent")
                                          : propOf(c->properties, "channel_flag_permanent"),
                                      cmd.get("channel_flag_semi_permanent").has_value()
                                          ? cmd.get("channel_flag_semi_permanent")
                                          : propOf(c->properties, "channel_flag_semi_permanent"));
        if (after != before)
            need(kTypeModifyRights[after]);
        if (changed("channel_codec"))
            if (auto codec = numberIn(cmd.get("channel_codec")); codec && *codec >= 0 && *codec < 6)
                need(kCodecRights[*codec]);
        if (changed("channel_codec_quality"))
            needAtLeast("i_channel_create_modify_with_codec_maxquality", numberIn(cmd.get("channel_codec_quality")));
        if (changed("channel_delete_delay"))
            needAtLeast("i_channel_create_modify_temp_delete_delay", numberIn(cmd.get("channel_delete_delay")));
        // All rights are checked against the full request, before unchanged keys are dropped from
        // it.
        if (refusal)
            return refuse(*refusal);
        if (!m_cfg.channelDefaults)
            return runModel(cmd);
        // The echo names what changed; a request that changes nothing is
        // answered without one.
        ServerCommand trimmed = cmd;
        trimmed.records.resize(1);
        // Drops the channel keys that change nothing and keeps the others, such as the cid that
        // the model needs to find the channel.
        std::erase_if(trimmed.records[0], [&](const ServerCommand::Param &p) {
            // The order is compared as a number with the channel's own field, not with its
            // property text.
            if (p.key == "channel_order")
                return numberIn(p.value) == std::optional<long long>((long long)c->order);
            return p.key.rfind("channel_", 0) == 0 && !changed(p.key);
        });
        // The cid is still in the record, so an empty record is no test for "nothing changed";
        // only keys with the channel prefix count.
        const bool any = std::any_of(trimmed.records[0].begin(), trimmed.records[0].end(), [](const auto &p) {
            return p.key.rfind("channel_", 0) == 0;
        });
        if (!any) {
            // The model is not run, so the success has to be answered here, under the same setting
            // that runModel follows.
            if (m_cfg.autoAnswer)
                answer(s, cmd, std::nullopt);
            return true;
        }
        return runModel(trimmed);
    }

    if (n == "channelgetdescription") {
        const ChannelSpec *c = findChannel(all, uint64_t(numberIn(cmd.get("cid")).value_or(0)));
        if (!c)
            return refuse(kInvalidChannel);
        CommandText t("notifychanneledited");
        // Queued for the asker alone and ahead of the answer. A channel without a description
        // sends an empty one.
        t.add("cid", (long long)c->cid).add("reasonid", 9LL);
        t.add("channel_description", propOf(c->properties, "channel_description").value_or(""));
        queueCommand(s, t.str(), wire::kCommand);
        answer(s, cmd, std::nullopt);
        return true;
    }

    // Acting on other clients: the asker's power must be set and reach what
    // each target needs (its own "needed" value in its channel).
    auto needPowerOver = [&](uint16_t target, const std::string &power, const std::string &needed) {
        // Clients need no power over themselves, and a refusal found for an earlier target stands.
        if (!rights || refusal || target == m_model->clientId(session))
            return;
        // A target with no session, or one that has no rights table, needs 0.
        std::optional<size_t> other = m_model->sessionOf(target);
        std::optional<std::map<std::string, int>> theirs = other ? rightsOf(*other) : std::nullopt;
        int wanted = 0;
        if (theirs)
            if (auto it = theirs->find(needed); it != theirs->end())
                wanted = it->second;
        // Equal power is enough: against a needed 50, 50 passes and 49 does not. A power of 0 is
        // refused even when the target needs 0.
        if (valueOf(power) <= 0 || valueOf(power) < wanted)
            refusal = refusedFor(power);
    };
    if (n == "clientkick") {
        // Any reason other than 5, or none, is checked as a kick from the channel.
        const bool fromServer = numberIn(cmd.get("reasonid")).value_or(0) == 5;
        // Each record names one target. If one of them is out of reach, the whole request is
        // refused and nobody is kicked.
        for (size_t r = 0; r < cmd.records.size(); ++r)
            needPowerOver(uint16_t(numberIn(cmd.get("clid", r)).value_or(0)),
                          fromServer ? "i_client_kick_from_server_power" : "i_client_kick_from_channel_power",
                          fromServer ? "i_client_needed_kick_from_server_power"
                                     : "i_client_needed_kick_from_channel_power");
        if (refusal)
            return refuse(*refusal);
        return runModel(cmd);
    }
    if (n == "clientedit") {
        // Naming the key is enough to need the right, even when the value would stay the same.
        if (cmd.has("client_is_talker"))
            need("b_client_set_flag_talker");
        if (cmd.has("client_description"))
            need("b_client_modify_description");
        if (refusal)
            return refuse(*refusal);
        return runModel(cmd);
    }
    if (n == "channeldelete") {
        // For an unknown channel no right is asked, and the command goes on to the model.
        if (const ChannelSpec *c = findChannel(all, uint64_t(numberIn(cmd.get("cid")).value_or(0)))) {
            const int type = channelType(propOf(c->properties, "channel_flag_permanent"),
                                         propOf(c->properties, "channel_flag_semi_permanent"));
            need(type == 2 ? "b_channel_delete_permanent"
                           : type == 1 ? "b_channel_delete_semi_permanent" : "b_channel_delete_temporary");
        }
        if (refusal)
            return refuse(*refusal);
        return runModel(cmd);
    }

    if (n == "clientmove") {
        const uint64_t cid = uint64_t(numberIn(cmd.get("cid")).value_or(0));
        const uint16_t clid = uint16_t(numberIn(cmd.get("clid")).value_or(0));
        const ChannelSpec *c = findChannel(all, cid);
        // A clid of 0 or none means the asker, who then needs no move power.
        const uint16_t mover = clid == 0 ? m_model->clientId(session) : clid;
        needPowerOver(mover, "i_client_move_power", "i_client_needed_move_power");
        if (refusal)
            return refuse(*refusal);
        // The mover's present channel as the asker's session sees it. It stays empty when the
        // mover is not visible to the asker.
        std::optional<uint64_t> from;
        for (const LiveModel::VisibleClient &v : m_model->visibleClients(session))
            if (v.clid == mover)
                from = v.channel;
        // With an unknown channel there are no limits to read, and staying in the same channel
        // adds nobody, so both go straight to the model. Below this line the channel pointer is
        // not null.
        if (!c || from == cid)
            return runModel(cmd);
        // A limit of 5 with 5 clients inside refuses the move; with 4 it goes on to the family
        // limits.
        if (auto max = limitOf(c->properties, "channel_flag_maxclients_unlimited", "channel_maxclients");
            max && (long long)m_model->clientsIn(cid) >= *max)
            return refuse(kChannelFull);
        // Every family limit on the way up counts the clients below it.
        for (const ChannelSpec *f = c; f; f = f->cpid ? findChannel(all, f->cpid) : nullptr) {
            // An inheriting channel has no family limit of its own, but the climb goes on, so a
            // limit set further up still applies.
            if (isOne(propOf(f->properties, "channel_flag_maxfamilyclients_inherited")))
                continue;
            auto max = limitOf(f->properties, "channel_flag_maxfamilyclients_unlimited", "channel_maxfamilyclients");
            if (!max)
                continue;
            // A move within the family brings nobody new into it.
            long long inFamily = 0;
            // Climbs from every channel to see whether it lies under this one, and the channel
            // itself counts too. Take a family limit of 3 and channels holding 2 and 1: a mover
            // from outside meets 3 and is refused, while one already inside is taken off, giving
            // 2, and may move.
            for (const ChannelSpec &o : all)
                for (const ChannelSpec *up = &o; up; up = up->cpid ? findChannel(all, up->cpid) : nullptr)
                    if (up->cid == f->cid) {
                        inFamily += (long long)m_model->clientsIn(o.cid) - (from == o.cid ? 1 : 0);
                        break;
                    }
            if (inFamily >= *max)
                return refuse(kChannelFamilyFull);
        }
        return runModel(cmd);
    }

    // Only "channelpermlist" and "channeladdperm" get here; the other commands have returned.
    const uint64_t cid = uint64_t(numberIn(cmd.get("cid")).value_or(0));
    if (!findChannel(all, cid))
        return refuse(kInvalidChannel);

    if (n == "channelpermlist") {
        need("b_virtualserver_channel_permission_list");
        if (refusal)
            return refuse(*refusal);
        const std::map<uint32_t, int> &stored = ca.permissions[cid];
        // With emptyListHeaderOnly set, a channel without permissions gets a list that holds only
        // its cid, in place of the refusal.
        if (stored.empty() && !m_cfg.emptyListHeaderOnly)
            return refuse(kEmptyResult);
        CommandText t("notifychannelpermlist");
        t.add("cid", (long long)cid);
        bool first = true;
        for (const auto &[id, value] : stored) {
            if (!first)
                t.nextRecord();
            first = false;
            t.add("permid", (long long)id).add("permvalue", (long long)value);
            // The store keeps only a value for each permission, so both flags are sent as 0.
            t.add("permnegated", 0LL).add("permskip", 0LL);
        }
        queueCommand(s, t.str(), wire::kCommand);
        answer(s, cmd, std::nullopt);
        return true;
    }

    // channeladdperm: every record names a permission by ID or by name and
    // gives its value; one bad record refuses the whole request.
    if (!ca.permissionRight.empty())
        need(ca.permissionRight);
    if (refusal)
        return refuse(*refusal);
    // Gathered first and stored only after the last record passed, so a bad record leaves the
    // stored permissions as they were.
    std::vector<std::pair<uint32_t, int>> values;
    for (size_t r = 0; r < cmd.records.size(); ++r) {
        std::optional<long long> id = numberIn(cmd.get("permid", r));
        // A numeric ID takes precedence over a name. A name with no known ID leaves this empty,
        // and the record is then refused as invalid.
        if (!id)
            if (auto name = cmd.get("permsid", r))
                if (uint32_t byName = permissionIdOf(*name))
                    id = byName;
        std::optional<long long> value = numberIn(cmd.get("permvalue", r));
        // The bounds make the narrowing casts below exact: the ID must fit in 32 unsigned bits and
        // not be 0, the value in 32 signed bits.
        if (!id || *id <= 0 || *id > 0xffffffffll || !value || *value < INT32_MIN || *value > INT32_MAX)
            return refuse(kInvalidParameter);
        values.emplace_back(uint32_t(*id), int(*value));
    }
    // Merges into what the channel has: other permissions stay, and when an ID is named twice the
    // last value wins.
    for (const auto &[id, value] : values)
        ca.permissions[cid][id] = value;
    // The clients in the channel are told what the values give them.
    reconcileGroups();
    answer(s, cmd, std::nullopt);
    return true;
}

} // namespace vmx::loopback
