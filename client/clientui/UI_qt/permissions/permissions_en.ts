<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>PermI18n</name>
    <message>
        <source>b_serverinstance_help_view</source>
        <translation>Server instance: view help</translation>
    </message>
    <message>
        <source>b_serverinstance_help_view_long</source>
        <translation>When set, the client may view help (server instance).</translation>
    </message>
    <message>
        <source>b_serverinstance_version_view</source>
        <translation>Server instance: view version</translation>
    </message>
    <message>
        <source>b_serverinstance_version_view_long</source>
        <translation>When set, the client may view version (server instance).</translation>
    </message>
    <message>
        <source>b_serverinstance_info_view</source>
        <translation>Server instance: view information</translation>
    </message>
    <message>
        <source>b_serverinstance_info_view_long</source>
        <translation>When set, the client may view information (server instance).</translation>
    </message>
    <message>
        <source>b_serverinstance_virtualserver_list</source>
        <translation>Server instance: list virtual server</translation>
    </message>
    <message>
        <source>b_serverinstance_virtualserver_list_long</source>
        <translation>When set, the client may list virtual server (server instance).</translation>
    </message>
    <message>
        <source>b_serverinstance_binding_list</source>
        <translation>Server instance: list binding</translation>
    </message>
    <message>
        <source>b_serverinstance_binding_list_long</source>
        <translation>When set, the client may list binding (server instance).</translation>
    </message>
    <message>
        <source>b_serverinstance_permission_list</source>
        <translation>Server instance: list permission</translation>
    </message>
    <message>
        <source>b_serverinstance_permission_list_long</source>
        <translation>When set, the client may list permission (server instance).</translation>
    </message>
    <message>
        <source>b_serverinstance_permission_find</source>
        <translation>Server instance: find permission</translation>
    </message>
    <message>
        <source>b_serverinstance_permission_find_long</source>
        <translation>When set, the client may find permission (server instance).</translation>
    </message>
    <message>
        <source>b_virtualserver_create</source>
        <translation>Virtual server: create</translation>
    </message>
    <message>
        <source>b_virtualserver_create_long</source>
        <translation>When set, the client may create (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_delete</source>
        <translation>Virtual server: delete</translation>
    </message>
    <message>
        <source>b_virtualserver_delete_long</source>
        <translation>When set, the client may delete (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_start_any</source>
        <translation>Virtual server: start any</translation>
    </message>
    <message>
        <source>b_virtualserver_start_any_long</source>
        <translation>When set, the client may start any (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_stop_any</source>
        <translation>Virtual server: stop any</translation>
    </message>
    <message>
        <source>b_virtualserver_stop_any_long</source>
        <translation>When set, the client may stop any (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_change_machine_id</source>
        <translation>Virtual server: change machine ID</translation>
    </message>
    <message>
        <source>b_virtualserver_change_machine_id_long</source>
        <translation>When set, the client may change machine ID (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_change_template</source>
        <translation>Virtual server: change template</translation>
    </message>
    <message>
        <source>b_virtualserver_change_template_long</source>
        <translation>When set, the client may change template (virtual server).</translation>
    </message>
    <message>
        <source>b_serverquery_login</source>
        <translation>Log in to ServerQuery</translation>
    </message>
    <message>
        <source>b_serverquery_login_long</source>
        <translation>When set, the client may create and use a ServerQuery login.</translation>
    </message>
    <message>
        <source>b_serverinstance_textmessage_send</source>
        <translation>Server instance: send text messages</translation>
    </message>
    <message>
        <source>b_serverinstance_textmessage_send_long</source>
        <translation>When set, the client may send text messages (server instance).</translation>
    </message>
    <message>
        <source>b_serverinstance_log_view</source>
        <translation>Server instance: view log</translation>
    </message>
    <message>
        <source>b_serverinstance_log_view_long</source>
        <translation>When set, the client may view log (server instance).</translation>
    </message>
    <message>
        <source>b_serverinstance_log_add</source>
        <translation>Server instance: add log</translation>
    </message>
    <message>
        <source>b_serverinstance_log_add_long</source>
        <translation>When set, the client may add log (server instance).</translation>
    </message>
    <message>
        <source>b_serverinstance_stop</source>
        <translation>Server instance: stop</translation>
    </message>
    <message>
        <source>b_serverinstance_stop_long</source>
        <translation>When set, the client may stop (server instance).</translation>
    </message>
    <message>
        <source>b_serverinstance_modify_settings</source>
        <translation>Server instance: modify settings</translation>
    </message>
    <message>
        <source>b_serverinstance_modify_settings_long</source>
        <translation>When set, the client may modify settings (server instance).</translation>
    </message>
    <message>
        <source>b_serverinstance_modify_querygroup</source>
        <translation>Server instance: modify query groups</translation>
    </message>
    <message>
        <source>b_serverinstance_modify_querygroup_long</source>
        <translation>When set, the client may modify query groups (server instance).</translation>
    </message>
    <message>
        <source>b_serverinstance_modify_templates</source>
        <translation>Server instance: modify templates</translation>
    </message>
    <message>
        <source>b_serverinstance_modify_templates_long</source>
        <translation>When set, the client may modify templates (server instance).</translation>
    </message>
    <message>
        <source>b_virtualserver_select</source>
        <translation>Virtual server: select</translation>
    </message>
    <message>
        <source>b_virtualserver_select_long</source>
        <translation>When set, the client may select (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_info_view</source>
        <translation>Virtual server: view information</translation>
    </message>
    <message>
        <source>b_virtualserver_info_view_long</source>
        <translation>When set, the client may view information (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_connectioninfo_view</source>
        <translation>Virtual server: view connectioninfo</translation>
    </message>
    <message>
        <source>b_virtualserver_connectioninfo_view_long</source>
        <translation>When set, the client may view connectioninfo (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_channel_list</source>
        <translation>Virtual server: list channel</translation>
    </message>
    <message>
        <source>b_virtualserver_channel_list_long</source>
        <translation>When set, the client may list channel (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_channel_search</source>
        <translation>Virtual server: search channel</translation>
    </message>
    <message>
        <source>b_virtualserver_channel_search_long</source>
        <translation>When set, the client may search channel (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_client_list</source>
        <translation>Virtual server: list client</translation>
    </message>
    <message>
        <source>b_virtualserver_client_list_long</source>
        <translation>When set, the client may list client (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_client_search</source>
        <translation>Virtual server: search client</translation>
    </message>
    <message>
        <source>b_virtualserver_client_search_long</source>
        <translation>When set, the client may search client (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_client_dblist</source>
        <translation>Virtual server: database list client</translation>
    </message>
    <message>
        <source>b_virtualserver_client_dblist_long</source>
        <translation>When set, the client may database list client (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_client_dbsearch</source>
        <translation>Virtual server: database search client</translation>
    </message>
    <message>
        <source>b_virtualserver_client_dbsearch_long</source>
        <translation>When set, the client may database search client (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_client_dbinfo</source>
        <translation>Virtual server: database information client</translation>
    </message>
    <message>
        <source>b_virtualserver_client_dbinfo_long</source>
        <translation>When set, the client may database information client (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_permission_find</source>
        <translation>Virtual server: find permission</translation>
    </message>
    <message>
        <source>b_virtualserver_permission_find_long</source>
        <translation>When set, the client may find permission (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_custom_search</source>
        <translation>Virtual server: search custom</translation>
    </message>
    <message>
        <source>b_virtualserver_custom_search_long</source>
        <translation>When set, the client may search custom (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_start</source>
        <translation>Virtual server: start</translation>
    </message>
    <message>
        <source>b_virtualserver_start_long</source>
        <translation>When set, the client may start (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_stop</source>
        <translation>Virtual server: stop</translation>
    </message>
    <message>
        <source>b_virtualserver_stop_long</source>
        <translation>When set, the client may stop (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_token_list</source>
        <translation>Virtual server: list token</translation>
    </message>
    <message>
        <source>b_virtualserver_token_list_long</source>
        <translation>When set, the client may list token (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_token_add</source>
        <translation>Virtual server: add token</translation>
    </message>
    <message>
        <source>b_virtualserver_token_add_long</source>
        <translation>When set, the client may add token (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_token_use</source>
        <translation>Virtual server: use token</translation>
    </message>
    <message>
        <source>b_virtualserver_token_use_long</source>
        <translation>When set, the client may use token (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_token_delete</source>
        <translation>Virtual server: delete token</translation>
    </message>
    <message>
        <source>b_virtualserver_token_delete_long</source>
        <translation>When set, the client may delete token (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_log_view</source>
        <translation>Virtual server: view log</translation>
    </message>
    <message>
        <source>b_virtualserver_log_view_long</source>
        <translation>When set, the client may view log (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_log_add</source>
        <translation>Virtual server: add log</translation>
    </message>
    <message>
        <source>b_virtualserver_log_add_long</source>
        <translation>When set, the client may add log (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_join_ignore_password</source>
        <translation>Virtual server: join ignore password</translation>
    </message>
    <message>
        <source>b_virtualserver_join_ignore_password_long</source>
        <translation>When set, the client may join ignore password (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_notify_register</source>
        <translation>Virtual server: register notify</translation>
    </message>
    <message>
        <source>b_virtualserver_notify_register_long</source>
        <translation>When set, the client may register notify (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_notify_unregister</source>
        <translation>Virtual server: unregister notify</translation>
    </message>
    <message>
        <source>b_virtualserver_notify_unregister_long</source>
        <translation>When set, the client may unregister notify (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_snapshot_create</source>
        <translation>Virtual server: create snapshot</translation>
    </message>
    <message>
        <source>b_virtualserver_snapshot_create_long</source>
        <translation>When set, the client may create snapshot (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_snapshot_deploy</source>
        <translation>Virtual server: deploy snapshot</translation>
    </message>
    <message>
        <source>b_virtualserver_snapshot_deploy_long</source>
        <translation>When set, the client may deploy snapshot (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_permission_reset</source>
        <translation>Virtual server: reset permission</translation>
    </message>
    <message>
        <source>b_virtualserver_permission_reset_long</source>
        <translation>When set, the client may reset permission (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_name</source>
        <translation>Virtual server: modify name</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_name_long</source>
        <translation>When set, the client may modify name (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_welcomemessage</source>
        <translation>Virtual server: modify welcome message</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_welcomemessage_long</source>
        <translation>When set, the client may modify welcome message (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_maxclients</source>
        <translation>Virtual server: modify maximum clients</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_maxclients_long</source>
        <translation>When set, the client may modify maximum clients (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_reserved_slots</source>
        <translation>Virtual server: modify reserved slots</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_reserved_slots_long</source>
        <translation>When set, the client may modify reserved slots (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_password</source>
        <translation>Virtual server: modify password</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_password_long</source>
        <translation>When set, the client may modify password (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_default_servergroup</source>
        <translation>Virtual server: modify default server group</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_default_servergroup_long</source>
        <translation>When set, the client may modify default server group (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_default_channelgroup</source>
        <translation>Virtual server: modify default channel group</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_default_channelgroup_long</source>
        <translation>When set, the client may modify default channel group (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_default_channeladmingroup</source>
        <translation>Virtual server: modify default channeladmingroup</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_default_channeladmingroup_long</source>
        <translation>When set, the client may modify default channeladmingroup (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_channel_forced_silence</source>
        <translation>Virtual server: modify channel forced silence</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_channel_forced_silence_long</source>
        <translation>When set, the client may modify channel forced silence (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_complain</source>
        <translation>Virtual server: modify complain</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_complain_long</source>
        <translation>When set, the client may modify complain (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_antiflood</source>
        <translation>Virtual server: modify anti-flood</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_antiflood_long</source>
        <translation>When set, the client may modify anti-flood (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_ft_settings</source>
        <translation>Virtual server: modify file transfer settings</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_ft_settings_long</source>
        <translation>When set, the client may modify file transfer settings (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_ft_quotas</source>
        <translation>Virtual server: modify file transfer quotas</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_ft_quotas_long</source>
        <translation>When set, the client may modify file transfer quotas (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_hostmessage</source>
        <translation>Virtual server: modify host message</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_hostmessage_long</source>
        <translation>When set, the client may modify host message (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_hostbanner</source>
        <translation>Virtual server: modify host banner</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_hostbanner_long</source>
        <translation>When set, the client may modify host banner (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_hostbutton</source>
        <translation>Virtual server: modify host button</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_hostbutton_long</source>
        <translation>When set, the client may modify host button (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_port</source>
        <translation>Virtual server: modify port</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_port_long</source>
        <translation>When set, the client may modify port (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_autostart</source>
        <translation>Virtual server: modify autostart</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_autostart_long</source>
        <translation>When set, the client may modify autostart (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_needed_identity_security_level</source>
        <translation>Virtual server: modify needed identity security level</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_needed_identity_security_level_long</source>
        <translation>When set, the client may modify needed identity security level (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_priority_speaker_dimm_modificator</source>
        <translation>Virtual server: modify priority speaker dimming modifier</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_priority_speaker_dimm_modificator_long</source>
        <translation>When set, the client may modify priority speaker dimming modifier (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_log_settings</source>
        <translation>Virtual server: modify log settings</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_log_settings_long</source>
        <translation>When set, the client may modify log settings (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_min_client_version</source>
        <translation>Virtual server: modify minimum client version</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_min_client_version_long</source>
        <translation>When set, the client may modify minimum client version (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_icon_id</source>
        <translation>Virtual server: modify icon ID</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_icon_id_long</source>
        <translation>When set, the client may modify icon ID (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_weblist</source>
        <translation>Virtual server: modify server list</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_weblist_long</source>
        <translation>When set, the client may modify server list (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_codec_encryption_mode</source>
        <translation>Virtual server: modify codec encryption mode</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_codec_encryption_mode_long</source>
        <translation>When set, the client may modify codec encryption mode (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_temporary_passwords</source>
        <translation>Virtual server: modify temporary passwords</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_temporary_passwords_long</source>
        <translation>When set, the client may modify temporary passwords (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_temporary_passwords_own</source>
        <translation>Virtual server: modify temporary passwords own</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_temporary_passwords_own_long</source>
        <translation>When set, the client may modify temporary passwords own (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_default_temp_channel_delete_delay</source>
        <translation>Virtual server: modify default temporary channel delete delay</translation>
    </message>
    <message>
        <source>b_virtualserver_modify_default_temp_channel_delete_delay_long</source>
        <translation>When set, the client may modify default temporary channel delete delay (virtual server).</translation>
    </message>
    <message>
        <source>i_channel_min_depth</source>
        <translation>Minimum channel depth</translation>
    </message>
    <message>
        <source>i_channel_min_depth_long</source>
        <translation>The value of minimum depth (channel).</translation>
    </message>
    <message>
        <source>i_channel_max_depth</source>
        <translation>Maximum channel depth</translation>
    </message>
    <message>
        <source>i_channel_max_depth_long</source>
        <translation>The highest depth allowed (channel); -1 means no limit.</translation>
    </message>
    <message>
        <source>b_channel_group_inheritance_end</source>
        <translation>Channel group inheritance ends here</translation>
    </message>
    <message>
        <source>b_channel_group_inheritance_end_long</source>
        <translation>When set on a channel, its sub-channels do not take the channel groups of this channel.</translation>
    </message>
    <message>
        <source>i_channel_permission_modify_power</source>
        <translation>Channel: permission modify power</translation>
    </message>
    <message>
        <source>i_channel_permission_modify_power_long</source>
        <translation>The client's permission modify power (channel), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_channel_needed_permission_modify_power</source>
        <translation>Channel: needed permission modify power</translation>
    </message>
    <message>
        <source>i_channel_needed_permission_modify_power_long</source>
        <translation>The permission modify power a client needs to reach against this target: its own permission modify power must be at least this value.</translation>
    </message>
    <message>
        <source>b_channel_info_view</source>
        <translation>Channel: view information</translation>
    </message>
    <message>
        <source>b_channel_info_view_long</source>
        <translation>When set, the client may view information (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_child</source>
        <translation>Channel: create child</translation>
    </message>
    <message>
        <source>b_channel_create_child_long</source>
        <translation>When set, the client may create child (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_permanent</source>
        <translation>Channel: create permanent</translation>
    </message>
    <message>
        <source>b_channel_create_permanent_long</source>
        <translation>When set, the client may create permanent (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_semi_permanent</source>
        <translation>Channel: create semi-permanent</translation>
    </message>
    <message>
        <source>b_channel_create_semi_permanent_long</source>
        <translation>When set, the client may create semi-permanent (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_temporary</source>
        <translation>Channel: create temporary</translation>
    </message>
    <message>
        <source>b_channel_create_temporary_long</source>
        <translation>When set, the client may create temporary (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_private</source>
        <translation>Channel: create private</translation>
    </message>
    <message>
        <source>b_channel_create_private_long</source>
        <translation>When set, the client may create private (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_with_topic</source>
        <translation>Channel: create with topic</translation>
    </message>
    <message>
        <source>b_channel_create_with_topic_long</source>
        <translation>When set, the client may create with topic (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_with_description</source>
        <translation>Channel: create with description</translation>
    </message>
    <message>
        <source>b_channel_create_with_description_long</source>
        <translation>When set, the client may create with description (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_with_password</source>
        <translation>Channel: create with password</translation>
    </message>
    <message>
        <source>b_channel_create_with_password_long</source>
        <translation>When set, the client may create with password (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_modify_with_codec_speex8</source>
        <translation>Channel: create modify with codec Speex narrowband</translation>
    </message>
    <message>
        <source>b_channel_create_modify_with_codec_speex8_long</source>
        <translation>When set, the client may create modify with codec Speex narrowband (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_modify_with_codec_speex16</source>
        <translation>Channel: create modify with codec Speex wideband</translation>
    </message>
    <message>
        <source>b_channel_create_modify_with_codec_speex16_long</source>
        <translation>When set, the client may create modify with codec Speex wideband (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_modify_with_codec_speex32</source>
        <translation>Channel: create modify with codec Speex ultra-wideband</translation>
    </message>
    <message>
        <source>b_channel_create_modify_with_codec_speex32_long</source>
        <translation>When set, the client may create modify with codec Speex ultra-wideband (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_modify_with_codec_celtmono48</source>
        <translation>Channel: create modify with codec CELT mono</translation>
    </message>
    <message>
        <source>b_channel_create_modify_with_codec_celtmono48_long</source>
        <translation>When set, the client may create modify with codec CELT mono (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_modify_with_codec_opusvoice</source>
        <translation>Channel: create modify with codec Opus Voice</translation>
    </message>
    <message>
        <source>b_channel_create_modify_with_codec_opusvoice_long</source>
        <translation>When set, the client may create modify with codec Opus Voice (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_modify_with_codec_opusmusic</source>
        <translation>Channel: create modify with codec Opus Music</translation>
    </message>
    <message>
        <source>b_channel_create_modify_with_codec_opusmusic_long</source>
        <translation>When set, the client may create modify with codec Opus Music (channel).</translation>
    </message>
    <message>
        <source>i_channel_create_modify_with_codec_maxquality</source>
        <translation>Channel: create modify with codec maximum quality</translation>
    </message>
    <message>
        <source>i_channel_create_modify_with_codec_maxquality_long</source>
        <translation>The value of create modify with codec maximum quality (channel).</translation>
    </message>
    <message>
        <source>i_channel_create_modify_with_codec_latency_factor_min</source>
        <translation>Channel: create modify with codec latency factor minimum</translation>
    </message>
    <message>
        <source>i_channel_create_modify_with_codec_latency_factor_min_long</source>
        <translation>The value of create modify with codec latency factor minimum (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_with_maxclients</source>
        <translation>Channel: create with maximum clients</translation>
    </message>
    <message>
        <source>b_channel_create_with_maxclients_long</source>
        <translation>When set, the client may create with maximum clients (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_with_maxfamilyclients</source>
        <translation>Channel: create with maximum family clients</translation>
    </message>
    <message>
        <source>b_channel_create_with_maxfamilyclients_long</source>
        <translation>When set, the client may create with maximum family clients (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_with_sortorder</source>
        <translation>Channel: create with sort order</translation>
    </message>
    <message>
        <source>b_channel_create_with_sortorder_long</source>
        <translation>When set, the client may create with sort order (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_with_default</source>
        <translation>Channel: create with default</translation>
    </message>
    <message>
        <source>b_channel_create_with_default_long</source>
        <translation>When set, the client may create with default (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_with_needed_talk_power</source>
        <translation>Channel: create with needed talk power</translation>
    </message>
    <message>
        <source>b_channel_create_with_needed_talk_power_long</source>
        <translation>When set, the client may create with needed talk power (channel).</translation>
    </message>
    <message>
        <source>b_channel_create_modify_with_force_password</source>
        <translation>Channel: create modify with force password</translation>
    </message>
    <message>
        <source>b_channel_create_modify_with_force_password_long</source>
        <translation>When set, the client may create modify with force password (channel).</translation>
    </message>
    <message>
        <source>i_channel_create_modify_temp_delete_delay</source>
        <translation>Channel: create modify temporary delete delay</translation>
    </message>
    <message>
        <source>i_channel_create_modify_temp_delete_delay_long</source>
        <translation>The value of create modify temporary delete delay (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_parent</source>
        <translation>Channel: modify parent</translation>
    </message>
    <message>
        <source>b_channel_modify_parent_long</source>
        <translation>When set, the client may modify parent (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_make_default</source>
        <translation>Channel: modify make default</translation>
    </message>
    <message>
        <source>b_channel_modify_make_default_long</source>
        <translation>When set, the client may modify make default (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_make_permanent</source>
        <translation>Channel: modify make permanent</translation>
    </message>
    <message>
        <source>b_channel_modify_make_permanent_long</source>
        <translation>When set, the client may modify make permanent (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_make_semi_permanent</source>
        <translation>Channel: modify make semi-permanent</translation>
    </message>
    <message>
        <source>b_channel_modify_make_semi_permanent_long</source>
        <translation>When set, the client may modify make semi-permanent (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_make_temporary</source>
        <translation>Channel: modify make temporary</translation>
    </message>
    <message>
        <source>b_channel_modify_make_temporary_long</source>
        <translation>When set, the client may modify make temporary (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_name</source>
        <translation>Channel: modify name</translation>
    </message>
    <message>
        <source>b_channel_modify_name_long</source>
        <translation>When set, the client may modify name (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_topic</source>
        <translation>Channel: modify topic</translation>
    </message>
    <message>
        <source>b_channel_modify_topic_long</source>
        <translation>When set, the client may modify topic (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_description</source>
        <translation>Channel: modify description</translation>
    </message>
    <message>
        <source>b_channel_modify_description_long</source>
        <translation>When set, the client may modify description (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_password</source>
        <translation>Channel: modify password</translation>
    </message>
    <message>
        <source>b_channel_modify_password_long</source>
        <translation>When set, the client may modify password (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_codec</source>
        <translation>Channel: modify codec</translation>
    </message>
    <message>
        <source>b_channel_modify_codec_long</source>
        <translation>When set, the client may modify codec (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_codec_quality</source>
        <translation>Channel: modify codec quality</translation>
    </message>
    <message>
        <source>b_channel_modify_codec_quality_long</source>
        <translation>When set, the client may modify codec quality (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_codec_latency_factor</source>
        <translation>Channel: modify codec latency factor</translation>
    </message>
    <message>
        <source>b_channel_modify_codec_latency_factor_long</source>
        <translation>When set, the client may modify codec latency factor (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_maxclients</source>
        <translation>Channel: modify maximum clients</translation>
    </message>
    <message>
        <source>b_channel_modify_maxclients_long</source>
        <translation>When set, the client may modify maximum clients (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_maxfamilyclients</source>
        <translation>Channel: modify maximum family clients</translation>
    </message>
    <message>
        <source>b_channel_modify_maxfamilyclients_long</source>
        <translation>When set, the client may modify maximum family clients (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_sortorder</source>
        <translation>Channel: modify sort order</translation>
    </message>
    <message>
        <source>b_channel_modify_sortorder_long</source>
        <translation>When set, the client may modify sort order (channel).</translation>
    </message>
    <message>
        <source>b_channel_modify_needed_talk_power</source>
        <translation>Channel: modify needed talk power</translation>
    </message>
    <message>
        <source>b_channel_modify_needed_talk_power_long</source>
        <translation>When set, the client may modify needed talk power (channel).</translation>
    </message>
    <message>
        <source>i_channel_modify_power</source>
        <translation>Channel: modify power</translation>
    </message>
    <message>
        <source>i_channel_modify_power_long</source>
        <translation>The client's modify power (channel), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_channel_needed_modify_power</source>
        <translation>Channel: needed modify power</translation>
    </message>
    <message>
        <source>i_channel_needed_modify_power_long</source>
        <translation>The modify power a client needs to reach against this target: its own modify power must be at least this value.</translation>
    </message>
    <message>
        <source>b_channel_modify_make_codec_encrypted</source>
        <translation>Channel: modify make codec encrypted</translation>
    </message>
    <message>
        <source>b_channel_modify_make_codec_encrypted_long</source>
        <translation>When set, the client may modify make codec encrypted (channel).</translation>
    </message>
    <message>
        <source>b_channel_delete_permanent</source>
        <translation>Channel: delete permanent</translation>
    </message>
    <message>
        <source>b_channel_delete_permanent_long</source>
        <translation>When set, the client may delete permanent (channel).</translation>
    </message>
    <message>
        <source>b_channel_delete_semi_permanent</source>
        <translation>Channel: delete semi-permanent</translation>
    </message>
    <message>
        <source>b_channel_delete_semi_permanent_long</source>
        <translation>When set, the client may delete semi-permanent (channel).</translation>
    </message>
    <message>
        <source>b_channel_delete_temporary</source>
        <translation>Channel: delete temporary</translation>
    </message>
    <message>
        <source>b_channel_delete_temporary_long</source>
        <translation>When set, the client may delete temporary (channel).</translation>
    </message>
    <message>
        <source>b_channel_delete_flag_force</source>
        <translation>Channel: delete flag force</translation>
    </message>
    <message>
        <source>b_channel_delete_flag_force_long</source>
        <translation>When set, the client may delete flag force (channel).</translation>
    </message>
    <message>
        <source>i_channel_delete_power</source>
        <translation>Channel: delete power</translation>
    </message>
    <message>
        <source>i_channel_delete_power_long</source>
        <translation>The client's delete power (channel), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_channel_needed_delete_power</source>
        <translation>Channel: needed delete power</translation>
    </message>
    <message>
        <source>i_channel_needed_delete_power_long</source>
        <translation>The delete power a client needs to reach against this target: its own delete power must be at least this value.</translation>
    </message>
    <message>
        <source>b_channel_join_permanent</source>
        <translation>Channel: join permanent</translation>
    </message>
    <message>
        <source>b_channel_join_permanent_long</source>
        <translation>When set, the client may join permanent (channel).</translation>
    </message>
    <message>
        <source>b_channel_join_semi_permanent</source>
        <translation>Channel: join semi-permanent</translation>
    </message>
    <message>
        <source>b_channel_join_semi_permanent_long</source>
        <translation>When set, the client may join semi-permanent (channel).</translation>
    </message>
    <message>
        <source>b_channel_join_temporary</source>
        <translation>Channel: join temporary</translation>
    </message>
    <message>
        <source>b_channel_join_temporary_long</source>
        <translation>When set, the client may join temporary (channel).</translation>
    </message>
    <message>
        <source>b_channel_join_ignore_password</source>
        <translation>Channel: join ignore password</translation>
    </message>
    <message>
        <source>b_channel_join_ignore_password_long</source>
        <translation>When set, the client may join channels without knowing their password.</translation>
    </message>
    <message>
        <source>b_channel_join_ignore_maxclients</source>
        <translation>Channel: join ignore maximum clients</translation>
    </message>
    <message>
        <source>b_channel_join_ignore_maxclients_long</source>
        <translation>When set, the client may join ignore maximum clients (channel).</translation>
    </message>
    <message>
        <source>i_channel_join_power</source>
        <translation>Channel: join power</translation>
    </message>
    <message>
        <source>i_channel_join_power_long</source>
        <translation>The client's join power (channel), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_channel_needed_join_power</source>
        <translation>Channel: needed join power</translation>
    </message>
    <message>
        <source>i_channel_needed_join_power_long</source>
        <translation>The join power a client needs to reach against this target: its own join power must be at least this value.</translation>
    </message>
    <message>
        <source>i_channel_subscribe_power</source>
        <translation>Channel: subscribe power</translation>
    </message>
    <message>
        <source>i_channel_subscribe_power_long</source>
        <translation>The client's subscribe power (channel), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_channel_needed_subscribe_power</source>
        <translation>Channel: needed subscribe power</translation>
    </message>
    <message>
        <source>i_channel_needed_subscribe_power_long</source>
        <translation>The subscribe power a client needs to reach against this target: its own subscribe power must be at least this value.</translation>
    </message>
    <message>
        <source>i_channel_description_view_power</source>
        <translation>Channel: description view power</translation>
    </message>
    <message>
        <source>i_channel_description_view_power_long</source>
        <translation>The client's description view power (channel), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_channel_needed_description_view_power</source>
        <translation>Channel: needed description view power</translation>
    </message>
    <message>
        <source>i_channel_needed_description_view_power_long</source>
        <translation>The description view power a client needs to reach against this target: its own description view power must be at least this value.</translation>
    </message>
    <message>
        <source>i_icon_id</source>
        <translation>Group icon</translation>
    </message>
    <message>
        <source>i_icon_id_long</source>
        <translation>The icon shown next to the members of this group. 0 means no icon.</translation>
    </message>
    <message>
        <source>i_max_icon_filesize</source>
        <translation>Maximum icon file size</translation>
    </message>
    <message>
        <source>i_max_icon_filesize_long</source>
        <translation>The value of icon file size (maximum).</translation>
    </message>
    <message>
        <source>b_icon_manage</source>
        <translation>Manage icons</translation>
    </message>
    <message>
        <source>b_icon_manage_long</source>
        <translation>When set, the client may manage (icon).</translation>
    </message>
    <message>
        <source>b_group_is_permanent</source>
        <translation>Group is permanent</translation>
    </message>
    <message>
        <source>b_group_is_permanent_long</source>
        <translation>When set, the client may is permanent (group).</translation>
    </message>
    <message>
        <source>i_group_auto_update_type</source>
        <translation>Group automatic update type</translation>
    </message>
    <message>
        <source>i_group_auto_update_type_long</source>
        <translation>The value of auto update type (group).</translation>
    </message>
    <message>
        <source>i_group_auto_update_max_value</source>
        <translation>Group automatic update maximum value</translation>
    </message>
    <message>
        <source>i_group_auto_update_max_value_long</source>
        <translation>The value of auto update maximum value (group).</translation>
    </message>
    <message>
        <source>i_group_sort_id</source>
        <translation>Group sort ID</translation>
    </message>
    <message>
        <source>i_group_sort_id_long</source>
        <translation>The position of this group among the others: lower values are listed and shown first.</translation>
    </message>
    <message>
        <source>i_group_show_name_in_tree</source>
        <translation>Show group name in the channel tree</translation>
    </message>
    <message>
        <source>i_group_show_name_in_tree_long</source>
        <translation>Whether the group name is shown before or behind the nickname of its members in the channel tree.</translation>
    </message>
    <message>
        <source>b_virtualserver_servergroup_list</source>
        <translation>Virtual server: list server group</translation>
    </message>
    <message>
        <source>b_virtualserver_servergroup_list_long</source>
        <translation>When set, the client may list server group (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_servergroup_permission_list</source>
        <translation>Virtual server: list server group permission</translation>
    </message>
    <message>
        <source>b_virtualserver_servergroup_permission_list_long</source>
        <translation>When set, the client may list server group permission (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_servergroup_client_list</source>
        <translation>Virtual server: list server group client</translation>
    </message>
    <message>
        <source>b_virtualserver_servergroup_client_list_long</source>
        <translation>When set, the client may list server group client (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_channelgroup_list</source>
        <translation>Virtual server: list channel group</translation>
    </message>
    <message>
        <source>b_virtualserver_channelgroup_list_long</source>
        <translation>When set, the client may list channel group (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_channelgroup_permission_list</source>
        <translation>Virtual server: list channel group permission</translation>
    </message>
    <message>
        <source>b_virtualserver_channelgroup_permission_list_long</source>
        <translation>When set, the client may list channel group permission (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_channelgroup_client_list</source>
        <translation>Virtual server: list channel group client</translation>
    </message>
    <message>
        <source>b_virtualserver_channelgroup_client_list_long</source>
        <translation>When set, the client may list channel group client (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_client_permission_list</source>
        <translation>Virtual server: list client permission</translation>
    </message>
    <message>
        <source>b_virtualserver_client_permission_list_long</source>
        <translation>When set, the client may list client permission (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_channel_permission_list</source>
        <translation>Virtual server: list channel permission</translation>
    </message>
    <message>
        <source>b_virtualserver_channel_permission_list_long</source>
        <translation>When set, the client may list channel permission (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_channelclient_permission_list</source>
        <translation>Virtual server: list channel client permission</translation>
    </message>
    <message>
        <source>b_virtualserver_channelclient_permission_list_long</source>
        <translation>When set, the client may list channel client permission (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_servergroup_create</source>
        <translation>Virtual server: create server group</translation>
    </message>
    <message>
        <source>b_virtualserver_servergroup_create_long</source>
        <translation>When set, the client may create server group (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_channelgroup_create</source>
        <translation>Virtual server: create channel group</translation>
    </message>
    <message>
        <source>b_virtualserver_channelgroup_create_long</source>
        <translation>When set, the client may create channel group (virtual server).</translation>
    </message>
    <message>
        <source>i_group_modify_power</source>
        <translation>Group: modify power</translation>
    </message>
    <message>
        <source>i_group_modify_power_long</source>
        <translation>The client's modify power (group), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_group_needed_modify_power</source>
        <translation>Group: needed modify power</translation>
    </message>
    <message>
        <source>i_group_needed_modify_power_long</source>
        <translation>The modify power a client needs to reach against this target: its own modify power must be at least this value.</translation>
    </message>
    <message>
        <source>i_group_member_add_power</source>
        <translation>Group: member add power</translation>
    </message>
    <message>
        <source>i_group_member_add_power_long</source>
        <translation>The client's member add power (group), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_group_needed_member_add_power</source>
        <translation>Group: needed member add power</translation>
    </message>
    <message>
        <source>i_group_needed_member_add_power_long</source>
        <translation>The member add power a client needs to reach against this target: its own member add power must be at least this value.</translation>
    </message>
    <message>
        <source>i_group_member_remove_power</source>
        <translation>Group: member remove power</translation>
    </message>
    <message>
        <source>i_group_member_remove_power_long</source>
        <translation>The client's member remove power (group), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_group_needed_member_remove_power</source>
        <translation>Group: needed member remove power</translation>
    </message>
    <message>
        <source>i_group_needed_member_remove_power_long</source>
        <translation>The member remove power a client needs to reach against this target: its own member remove power must be at least this value.</translation>
    </message>
    <message>
        <source>i_permission_modify_power</source>
        <translation>Permission modify power</translation>
    </message>
    <message>
        <source>i_permission_modify_power_long</source>
        <translation>The client may change a permission whose grant (needed modify power) is not above this value.</translation>
    </message>
    <message>
        <source>b_permission_modify_power_ignore</source>
        <translation>Ignore needed permission modify power</translation>
    </message>
    <message>
        <source>b_permission_modify_power_ignore_long</source>
        <translation>When set, the client may change any permission whatever grant it needs.</translation>
    </message>
    <message>
        <source>b_virtualserver_servergroup_delete</source>
        <translation>Virtual server: delete server group</translation>
    </message>
    <message>
        <source>b_virtualserver_servergroup_delete_long</source>
        <translation>When set, the client may delete server group (virtual server).</translation>
    </message>
    <message>
        <source>b_virtualserver_channelgroup_delete</source>
        <translation>Virtual server: delete channel group</translation>
    </message>
    <message>
        <source>b_virtualserver_channelgroup_delete_long</source>
        <translation>When set, the client may delete channel group (virtual server).</translation>
    </message>
    <message>
        <source>i_client_permission_modify_power</source>
        <translation>Client: permission modify power</translation>
    </message>
    <message>
        <source>i_client_permission_modify_power_long</source>
        <translation>The client's permission modify power (client), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_client_needed_permission_modify_power</source>
        <translation>Client: needed permission modify power</translation>
    </message>
    <message>
        <source>i_client_needed_permission_modify_power_long</source>
        <translation>The permission modify power a client needs to reach against this target: its own permission modify power must be at least this value.</translation>
    </message>
    <message>
        <source>i_client_max_clones_uid</source>
        <translation>Maximum connections per identity</translation>
    </message>
    <message>
        <source>i_client_max_clones_uid_long</source>
        <translation>The highest clones identity allowed (client); -1 means no limit.</translation>
    </message>
    <message>
        <source>i_client_max_idletime</source>
        <translation>Maximum idle time</translation>
    </message>
    <message>
        <source>i_client_max_idletime_long</source>
        <translation>The highest idle time allowed (client); -1 means no limit.</translation>
    </message>
    <message>
        <source>i_client_max_avatar_filesize</source>
        <translation>Maximum avatar file size</translation>
    </message>
    <message>
        <source>i_client_max_avatar_filesize_long</source>
        <translation>The highest avatar file size allowed (client); -1 means no limit.</translation>
    </message>
    <message>
        <source>i_client_max_channel_subscriptions</source>
        <translation>Maximum channel subscriptions</translation>
    </message>
    <message>
        <source>i_client_max_channel_subscriptions_long</source>
        <translation>The highest channel subscriptions allowed (client); -1 means no limit.</translation>
    </message>
    <message>
        <source>b_client_is_priority_speaker</source>
        <translation>Priority speaker</translation>
    </message>
    <message>
        <source>b_client_is_priority_speaker_long</source>
        <translation>When set, the client may is priority speaker (client).</translation>
    </message>
    <message>
        <source>b_client_skip_channelgroup_permissions</source>
        <translation>Skip channel group permissions</translation>
    </message>
    <message>
        <source>b_client_skip_channelgroup_permissions_long</source>
        <translation>When set, the values of the client's channel group do not replace the values of its server groups and its own values.</translation>
    </message>
    <message>
        <source>b_client_force_push_to_talk</source>
        <translation>Force push-to-talk</translation>
    </message>
    <message>
        <source>b_client_force_push_to_talk_long</source>
        <translation>When set, the client must use push-to-talk.</translation>
    </message>
    <message>
        <source>b_client_ignore_bans</source>
        <translation>Client: ignore bans</translation>
    </message>
    <message>
        <source>b_client_ignore_bans_long</source>
        <translation>When set, the client may ignore bans (client).</translation>
    </message>
    <message>
        <source>b_client_ignore_antiflood</source>
        <translation>Client: ignore anti-flood</translation>
    </message>
    <message>
        <source>b_client_ignore_antiflood_long</source>
        <translation>When set, the client may ignore anti-flood (client).</translation>
    </message>
    <message>
        <source>b_client_issue_client_query_command</source>
        <translation>Client: issue client query command</translation>
    </message>
    <message>
        <source>b_client_issue_client_query_command_long</source>
        <translation>When set, the client may issue client query command (client).</translation>
    </message>
    <message>
        <source>b_client_use_reserved_slot</source>
        <translation>Client: use reserved slot</translation>
    </message>
    <message>
        <source>b_client_use_reserved_slot_long</source>
        <translation>When set, the client may use reserved slot (client).</translation>
    </message>
    <message>
        <source>b_client_use_channel_commander</source>
        <translation>Client: use channel commander</translation>
    </message>
    <message>
        <source>b_client_use_channel_commander_long</source>
        <translation>When set, the client may use channel commander (client).</translation>
    </message>
    <message>
        <source>b_client_request_talker</source>
        <translation>Client: request talker</translation>
    </message>
    <message>
        <source>b_client_request_talker_long</source>
        <translation>When set, the client may request talker (client).</translation>
    </message>
    <message>
        <source>b_client_avatar_delete_other</source>
        <translation>Client: avatar delete other</translation>
    </message>
    <message>
        <source>b_client_avatar_delete_other_long</source>
        <translation>When set, the client may avatar delete other (client).</translation>
    </message>
    <message>
        <source>b_client_is_sticky</source>
        <translation>Client is sticky</translation>
    </message>
    <message>
        <source>b_client_is_sticky_long</source>
        <translation>When set, the client may is sticky (client).</translation>
    </message>
    <message>
        <source>b_client_ignore_sticky</source>
        <translation>Ignore sticky clients</translation>
    </message>
    <message>
        <source>b_client_ignore_sticky_long</source>
        <translation>When set, the client may ignore sticky (client).</translation>
    </message>
    <message>
        <source>b_client_info_view</source>
        <translation>Client: view information</translation>
    </message>
    <message>
        <source>b_client_info_view_long</source>
        <translation>When set, the client may view information (client).</translation>
    </message>
    <message>
        <source>b_client_permissionoverview_view</source>
        <translation>Client: view permission overview</translation>
    </message>
    <message>
        <source>b_client_permissionoverview_view_long</source>
        <translation>When set, the client may view permission overview (client).</translation>
    </message>
    <message>
        <source>b_client_permissionoverview_own</source>
        <translation>Client: permission overview own</translation>
    </message>
    <message>
        <source>b_client_permissionoverview_own_long</source>
        <translation>When set, the client may permission overview own (client).</translation>
    </message>
    <message>
        <source>b_client_remoteaddress_view</source>
        <translation>Client: view remote address</translation>
    </message>
    <message>
        <source>b_client_remoteaddress_view_long</source>
        <translation>When set, the client may view remote address (client).</translation>
    </message>
    <message>
        <source>i_client_serverquery_view_power</source>
        <translation>Client: ServerQuery view power</translation>
    </message>
    <message>
        <source>i_client_serverquery_view_power_long</source>
        <translation>The client's ServerQuery view power (client), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_client_needed_serverquery_view_power</source>
        <translation>Client: needed ServerQuery view power</translation>
    </message>
    <message>
        <source>i_client_needed_serverquery_view_power_long</source>
        <translation>The ServerQuery view power a client needs to reach against this target: its own ServerQuery view power must be at least this value.</translation>
    </message>
    <message>
        <source>b_client_custom_info_view</source>
        <translation>Client: view custom information</translation>
    </message>
    <message>
        <source>b_client_custom_info_view_long</source>
        <translation>When set, the client may view custom information (client).</translation>
    </message>
    <message>
        <source>i_client_kick_from_server_power</source>
        <translation>Client: kick from server power</translation>
    </message>
    <message>
        <source>i_client_kick_from_server_power_long</source>
        <translation>The client's kick from server power (client), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_client_needed_kick_from_server_power</source>
        <translation>Client: needed kick from server power</translation>
    </message>
    <message>
        <source>i_client_needed_kick_from_server_power_long</source>
        <translation>The kick from server power a client needs to reach against this target: its own kick from server power must be at least this value.</translation>
    </message>
    <message>
        <source>i_client_kick_from_channel_power</source>
        <translation>Client: kick from channel power</translation>
    </message>
    <message>
        <source>i_client_kick_from_channel_power_long</source>
        <translation>The client's kick from channel power (client), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_client_needed_kick_from_channel_power</source>
        <translation>Client: needed kick from channel power</translation>
    </message>
    <message>
        <source>i_client_needed_kick_from_channel_power_long</source>
        <translation>The kick from channel power a client needs to reach against this target: its own kick from channel power must be at least this value.</translation>
    </message>
    <message>
        <source>i_client_ban_power</source>
        <translation>Client: ban power</translation>
    </message>
    <message>
        <source>i_client_ban_power_long</source>
        <translation>The client's ban power (client), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_client_needed_ban_power</source>
        <translation>Client: needed ban power</translation>
    </message>
    <message>
        <source>i_client_needed_ban_power_long</source>
        <translation>The ban power a client needs to reach against this target: its own ban power must be at least this value.</translation>
    </message>
    <message>
        <source>i_client_move_power</source>
        <translation>Client: move power</translation>
    </message>
    <message>
        <source>i_client_move_power_long</source>
        <translation>The client's move power (client), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_client_needed_move_power</source>
        <translation>Client: needed move power</translation>
    </message>
    <message>
        <source>i_client_needed_move_power_long</source>
        <translation>The move power a client needs to reach against this target: its own move power must be at least this value.</translation>
    </message>
    <message>
        <source>i_client_complain_power</source>
        <translation>Client: complain power</translation>
    </message>
    <message>
        <source>i_client_complain_power_long</source>
        <translation>The client's complain power (client), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_client_needed_complain_power</source>
        <translation>Client: needed complain power</translation>
    </message>
    <message>
        <source>i_client_needed_complain_power_long</source>
        <translation>The complain power a client needs to reach against this target: its own complain power must be at least this value.</translation>
    </message>
    <message>
        <source>b_client_complain_list</source>
        <translation>Client: list complain</translation>
    </message>
    <message>
        <source>b_client_complain_list_long</source>
        <translation>When set, the client may list complain (client).</translation>
    </message>
    <message>
        <source>b_client_complain_delete_own</source>
        <translation>Client: complain delete own</translation>
    </message>
    <message>
        <source>b_client_complain_delete_own_long</source>
        <translation>When set, the client may complain delete own (client).</translation>
    </message>
    <message>
        <source>b_client_complain_delete</source>
        <translation>Client: delete complain</translation>
    </message>
    <message>
        <source>b_client_complain_delete_long</source>
        <translation>When set, the client may delete complain (client).</translation>
    </message>
    <message>
        <source>b_client_ban_list</source>
        <translation>Client: list ban</translation>
    </message>
    <message>
        <source>b_client_ban_list_long</source>
        <translation>When set, the client may list ban (client).</translation>
    </message>
    <message>
        <source>b_client_ban_create</source>
        <translation>Client: create ban</translation>
    </message>
    <message>
        <source>b_client_ban_create_long</source>
        <translation>When set, the client may create ban (client).</translation>
    </message>
    <message>
        <source>b_client_ban_delete_own</source>
        <translation>Client: ban delete own</translation>
    </message>
    <message>
        <source>b_client_ban_delete_own_long</source>
        <translation>When set, the client may ban delete own (client).</translation>
    </message>
    <message>
        <source>b_client_ban_delete</source>
        <translation>Client: delete ban</translation>
    </message>
    <message>
        <source>b_client_ban_delete_long</source>
        <translation>When set, the client may delete ban (client).</translation>
    </message>
    <message>
        <source>i_client_ban_max_bantime</source>
        <translation>Maximum ban time</translation>
    </message>
    <message>
        <source>i_client_ban_max_bantime_long</source>
        <translation>The longest ban in seconds the client may give; -1 means no limit.</translation>
    </message>
    <message>
        <source>i_client_private_textmessage_power</source>
        <translation>Client: private text messages power</translation>
    </message>
    <message>
        <source>i_client_private_textmessage_power_long</source>
        <translation>The client's private text messages power (client), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_client_needed_private_textmessage_power</source>
        <translation>Client: needed private text messages power</translation>
    </message>
    <message>
        <source>i_client_needed_private_textmessage_power_long</source>
        <translation>The private text messages power a client needs to reach against this target: its own private text messages power must be at least this value.</translation>
    </message>
    <message>
        <source>b_client_server_textmessage_send</source>
        <translation>Client: send server text messages</translation>
    </message>
    <message>
        <source>b_client_server_textmessage_send_long</source>
        <translation>When set, the client may send server text messages (client).</translation>
    </message>
    <message>
        <source>b_client_channel_textmessage_send</source>
        <translation>Client: send channel text messages</translation>
    </message>
    <message>
        <source>b_client_channel_textmessage_send_long</source>
        <translation>When set, the client may send channel text messages (client).</translation>
    </message>
    <message>
        <source>b_client_offline_textmessage_send</source>
        <translation>Client: send offline text messages</translation>
    </message>
    <message>
        <source>b_client_offline_textmessage_send_long</source>
        <translation>When set, the client may send offline text messages (client).</translation>
    </message>
    <message>
        <source>i_client_talk_power</source>
        <translation>Talk power</translation>
    </message>
    <message>
        <source>i_client_talk_power_long</source>
        <translation>A client may speak in a channel when this value reaches the channel's needed talk power.</translation>
    </message>
    <message>
        <source>i_client_needed_talk_power</source>
        <translation>Needed talk power</translation>
    </message>
    <message>
        <source>i_client_needed_talk_power_long</source>
        <translation>The talk power a client needs to reach against this target: its own talk power must be at least this value.</translation>
    </message>
    <message>
        <source>i_client_poke_power</source>
        <translation>Client: poke power</translation>
    </message>
    <message>
        <source>i_client_poke_power_long</source>
        <translation>The client's poke power (client), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_client_needed_poke_power</source>
        <translation>Client: needed poke power</translation>
    </message>
    <message>
        <source>i_client_needed_poke_power_long</source>
        <translation>The poke power a client needs to reach against this target: its own poke power must be at least this value.</translation>
    </message>
    <message>
        <source>b_client_set_flag_talker</source>
        <translation>Client: set flag talker</translation>
    </message>
    <message>
        <source>b_client_set_flag_talker_long</source>
        <translation>When set, the client may set flag talker (client).</translation>
    </message>
    <message>
        <source>i_client_whisper_power</source>
        <translation>Client: whisper power</translation>
    </message>
    <message>
        <source>i_client_whisper_power_long</source>
        <translation>The client's whisper power (client), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_client_needed_whisper_power</source>
        <translation>Client: needed whisper power</translation>
    </message>
    <message>
        <source>i_client_needed_whisper_power_long</source>
        <translation>The whisper power a client needs to reach against this target: its own whisper power must be at least this value.</translation>
    </message>
    <message>
        <source>b_client_modify_description</source>
        <translation>Client: modify description</translation>
    </message>
    <message>
        <source>b_client_modify_description_long</source>
        <translation>When set, the client may modify description (client).</translation>
    </message>
    <message>
        <source>b_client_modify_own_description</source>
        <translation>Client: modify own description</translation>
    </message>
    <message>
        <source>b_client_modify_own_description_long</source>
        <translation>When set, the client may modify own description (client).</translation>
    </message>
    <message>
        <source>b_client_modify_dbproperties</source>
        <translation>Client: modify database properties</translation>
    </message>
    <message>
        <source>b_client_modify_dbproperties_long</source>
        <translation>When set, the client may modify database properties (client).</translation>
    </message>
    <message>
        <source>b_client_delete_dbproperties</source>
        <translation>Client: delete database properties</translation>
    </message>
    <message>
        <source>b_client_delete_dbproperties_long</source>
        <translation>When set, the client may delete database properties (client).</translation>
    </message>
    <message>
        <source>b_client_create_modify_serverquery_login</source>
        <translation>Client: login create modify ServerQuery</translation>
    </message>
    <message>
        <source>b_client_create_modify_serverquery_login_long</source>
        <translation>When set, the client may login create modify ServerQuery (client).</translation>
    </message>
    <message>
        <source>b_ft_ignore_password</source>
        <translation>File transfer: ignore password</translation>
    </message>
    <message>
        <source>b_ft_ignore_password_long</source>
        <translation>When set, the client may ignore password (file transfer).</translation>
    </message>
    <message>
        <source>b_ft_transfer_list</source>
        <translation>File transfer: list transfer</translation>
    </message>
    <message>
        <source>b_ft_transfer_list_long</source>
        <translation>When set, the client may list transfer (file transfer).</translation>
    </message>
    <message>
        <source>i_ft_file_upload_power</source>
        <translation>File transfer: file upload power</translation>
    </message>
    <message>
        <source>i_ft_file_upload_power_long</source>
        <translation>The client's file upload power (file transfer), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_ft_needed_file_upload_power</source>
        <translation>File transfer: needed file upload power</translation>
    </message>
    <message>
        <source>i_ft_needed_file_upload_power_long</source>
        <translation>The file upload power a client needs to reach against this target: its own file upload power must be at least this value.</translation>
    </message>
    <message>
        <source>i_ft_file_download_power</source>
        <translation>File transfer: file download power</translation>
    </message>
    <message>
        <source>i_ft_file_download_power_long</source>
        <translation>The client's file download power (file transfer), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_ft_needed_file_download_power</source>
        <translation>File transfer: needed file download power</translation>
    </message>
    <message>
        <source>i_ft_needed_file_download_power_long</source>
        <translation>The file download power a client needs to reach against this target: its own file download power must be at least this value.</translation>
    </message>
    <message>
        <source>i_ft_file_delete_power</source>
        <translation>File transfer: file delete power</translation>
    </message>
    <message>
        <source>i_ft_file_delete_power_long</source>
        <translation>The client's file delete power (file transfer), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_ft_needed_file_delete_power</source>
        <translation>File transfer: needed file delete power</translation>
    </message>
    <message>
        <source>i_ft_needed_file_delete_power_long</source>
        <translation>The file delete power a client needs to reach against this target: its own file delete power must be at least this value.</translation>
    </message>
    <message>
        <source>i_ft_file_rename_power</source>
        <translation>File transfer: file rename power</translation>
    </message>
    <message>
        <source>i_ft_file_rename_power_long</source>
        <translation>The client's file rename power (file transfer), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_ft_needed_file_rename_power</source>
        <translation>File transfer: needed file rename power</translation>
    </message>
    <message>
        <source>i_ft_needed_file_rename_power_long</source>
        <translation>The file rename power a client needs to reach against this target: its own file rename power must be at least this value.</translation>
    </message>
    <message>
        <source>i_ft_file_browse_power</source>
        <translation>File transfer: file browse power</translation>
    </message>
    <message>
        <source>i_ft_file_browse_power_long</source>
        <translation>The client's file browse power (file transfer), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_ft_needed_file_browse_power</source>
        <translation>File transfer: needed file browse power</translation>
    </message>
    <message>
        <source>i_ft_needed_file_browse_power_long</source>
        <translation>The file browse power a client needs to reach against this target: its own file browse power must be at least this value.</translation>
    </message>
    <message>
        <source>i_ft_directory_create_power</source>
        <translation>File transfer: directory create power</translation>
    </message>
    <message>
        <source>i_ft_directory_create_power_long</source>
        <translation>The client's directory create power (file transfer), compared with the needed power of the target.</translation>
    </message>
    <message>
        <source>i_ft_needed_directory_create_power</source>
        <translation>File transfer: needed directory create power</translation>
    </message>
    <message>
        <source>i_ft_needed_directory_create_power_long</source>
        <translation>The directory create power a client needs to reach against this target: its own directory create power must be at least this value.</translation>
    </message>
    <message>
        <source>i_ft_quota_mb_download_per_client</source>
        <translation>Download quota per client (MB)</translation>
    </message>
    <message>
        <source>i_ft_quota_mb_download_per_client_long</source>
        <translation>The value of quota MB download per client (file transfer).</translation>
    </message>
    <message>
        <source>i_ft_quota_mb_upload_per_client</source>
        <translation>Upload quota per client (MB)</translation>
    </message>
    <message>
        <source>i_ft_quota_mb_upload_per_client_long</source>
        <translation>The value of quota MB upload per client (file transfer).</translation>
    </message>
    <message>
        <source>grant_desc</source>
        <translation>Needed modify power (grant)</translation>
    </message>
    <message>
        <source>grant_desc_long</source>
        <translation>The value of a permission can be changed only by clients whose permission modify power is at least its grant.</translation>
    </message>
</context>
</TS>
