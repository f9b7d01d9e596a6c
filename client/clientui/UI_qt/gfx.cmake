# Icons drawn for this program: SVG drawings in gfx/icons rendered at build
# time to the PNG files the interface asks for by name. The default icon
# pack lands in "gfx/default/" beside the programs; the logo and the two log
# icons are also compiled into the foundation library as resources.
if(NOT TARGET vmx_uifoundation)
  return()
endif()

add_executable(vmx_svgrender ${CMAKE_CURRENT_LIST_DIR}/gfx/tools/svgrender.cpp)
target_link_libraries(vmx_svgrender PRIVATE Qt6::Core Qt6::Gui Qt6::Svg)
# The environment of every run of the renderer (here and in packaging/).
# It is a build tool, built with the tree's sanitizer like everything else.
# Under the thread sanitizer it would print reports from Qt's own thread
# pool (Qt is not instrumented, so its locks are invisible to the
# sanitizer) into the build log, where they read like failures of ours: its
# runs report nothing and never fail on a sanitizer. No display is needed.
set(VMX_SVGRENDER_ENV ASAN_OPTIONS=detect_leaks=0 TSAN_OPTIONS=report_bugs=0:exitcode=0 QT_QPA_PLATFORM=offscreen
    CACHE INTERNAL "environment of the build-time icon renderer")

if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(_vmx_program_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
else()
  set(_vmx_program_dir ${CMAKE_BINARY_DIR}/bin)
endif()
set(_vmx_icon_src ${CMAKE_CURRENT_LIST_DIR}/gfx/icons)
set(_vmx_builtin_dir ${CMAKE_CURRENT_BINARY_DIR}/builtinicons)
set(_vmx_rendered)

# vmx_render_icon(<drawing> <output path> [<width> <height>]): without a
# size, it comes from the "WxH" in the output's file name.
function(vmx_render_icon drawing output)
  get_filename_component(_name ${output} NAME)
  if(ARGC GREATER 3)
    set(_w ${ARGV2})
    set(_h ${ARGV3})
  else()
    string(REGEX MATCH "([0-9]+)x([0-9]+)" _size ${_name})
    set(_w ${CMAKE_MATCH_1})
    set(_h ${CMAKE_MATCH_2})
  endif()
  get_filename_component(_dir ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${CMAKE_COMMAND} -E env ${VMX_SVGRENDER_ENV}
            $<TARGET_FILE:vmx_svgrender> ${_vmx_icon_src}/${drawing}.svg ${output} ${_w} ${_h}
    DEPENDS vmx_svgrender ${_vmx_icon_src}/${drawing}.svg
    COMMENT "Rendering ${_name}"
    VERBATIM)
  set(_vmx_rendered ${_vmx_rendered} ${output} PARENT_SCOPE)
endfunction()

# The default pack: drawing and file name.
set(_vmx_default_pack
  warning:16x16_warning.png warning:24x24_warning.png
  error:16x16_error.png error:24x24_error.png
  check_update:16x16_check_update.png
  channel_chat:16x16_channel_chat.png
  player_chat:16x16_player_chat.png
  find:16x16_find.png
  hotkeys:16x16_hotkeys.png hotkeys:32x32_hotkeys.png
  tab_close_button:8x7_tab_close_button.png
  broken_image:100x100_broken_image.png
  loading_image:200x200_loading_image.png
  up:16x16_up.png down:16x16_down.png
  small_up_arrow:7x5_up_arrow.png small_down_arrow:7x5_down_arrow.png
  quit:16x16_quit.png
  subscribe_to_channel:16x16_subscribe_to_channel.png
  unsubscribe_from_channel:16x16_unsubscribe_from_channel.png
  # The channel tree's server, channel and client states.
  channel_green:16x16_channel_green.png
  channel_green_subscribed:16x16_channel_green_subscribed.png
  channel_red:16x16_channel_red.png
  channel_red_subscribed:16x16_channel_red_subscribed.png
  channel_yellow:16x16_channel_yellow.png
  channel_yellow_subscribed:16x16_channel_yellow_subscribed.png
  channel_private:16x16_channel_private.png
  server_green:16x16_server_green.png
  player_off:16x16_player_off.png
  player_on:16x16_player_on.png
  player_commander_off:16x16_player_commander_off.png
  player_commander_on:16x16_player_commander_on.png
  player_whisper:16x16_player_whisper.png
  away:16x16_away.png
  input_muted:16x16_input_muted.png
  hardware_input_muted:16x16_hardware_input_muted.png
  output_muted:16x16_output_muted.png
  hardware_output_muted:16x16_hardware_output_muted.png
  input_muted_local:16x16_input_muted_local.png
  connect:16x16_connect.png
  # The offline-message inbox and composer.
  new_chat:16x16_new_chat.png
  offline_messages:16x16_offline_messages.png
  edit:16x16_edit.png
  play:16x16_play.png
  # The options window: its own icon, the page icons and the list buttons
  # of its pages.
  settings:16x16_settings.png
  guisetup:32x32_guisetup.png
  file_refresh:32x32_file_refresh.png
  security:32x32_security.png
  player_chat:32x32_player_chat.png
  whisperlists:32x32_whisperlists.png
  away:32x32_away.png
  notifications:32x32_notifications.png
  add:16x16_add.png
  delete:16x16_delete.png
  bookmark_duplicate:16x16_bookmark_duplicate.png
  # The setup wizard's window and menu entry.
  setup_wizard:16x16_setup_wizard.png)
# The sound setup's Capture and Playback pages and the test sound's stop
# button.
list(APPEND _vmx_default_pack
  capture:32x32_capture.png
  playback:32x32_playback.png
  stop:16x16_stop.png)
# The main window's actions: the tool bar's 24-pixel forms (the own-status
# icons among them) and the connection entries.
list(APPEND _vmx_default_pack
  away:24x24_away.png
  input_muted:24x24_input_muted.png
  output_muted:24x24_output_muted.png
  hardware_input_muted:24x24_hardware_input_muted.png
  hardware_output_muted:24x24_hardware_output_muted.png
  activate_microphone:16x16_activate_microphone.png activate_microphone:24x24_activate_microphone.png
  subscribe_to_channel:24x24_subscribe_to_all_channels.png
  unsubscribe_from_channel:24x24_unsubscribe_to_all_channels.png
  edit_friend_foe_status:16x16_edit_friend_foe_status.png edit_friend_foe_status:24x24_edit_friend_foe_status.png
  connect:24x24_connect.png
  disconnect:16x16_disconnect.png disconnect:24x24_disconnect.png
  # The other actions of the menus, in the sizes the window asks for.
  about:16x16_about.png changelog:16x16_changelog.png info:16x16_info.png
  phoneticsnickname:16x16_phoneticsnickname.png player_on:16x16_present.png
  hoster_button:24x24_hoster_button.png
  settings:24x24_settings.png offline_messages:24x24_offline_messages.png player_chat:24x24_player_chat.png
  ban_list:16x16_ban_list.png ban_list:24x24_ban_list.png
  filetransfer:16x16_filetransfer.png filetransfer:24x24_filetransfer.png
  identity_manager:16x16_identity_manager.png identity_manager:24x24_identity_manager.png
  identity_add:24x24_identity_add.png identity_remove:24x24_identity_remove.png
  identity_default:24x24_identity_default.png identity_import:24x24_identity_import.png
  identity_export:24x24_identity_export.png
  listview:16x16_listview.png listview:24x24_listview.png
  overwolf:16x16_overwolf.png overwolf:24x24_overwolf.png
  permissions_channel_client:16x16_permissions_channel_client.png permissions_channel_client:24x24_permissions_channel_client.png
  permissions_channel_groups:16x16_permissions_channel_groups.png permissions_channel_groups:24x24_permissions_channel_groups.png
  permissions_channels:16x16_permissions_channels.png permissions_channels:24x24_permissions_channels.png
  permissions_clients:16x16_permissions_clients.png permissions_clients:24x24_permissions_clients.png
  permissions_server_groups:16x16_permissions_server_groups.png permissions_server_groups:24x24_permissions_server_groups.png
  plugins:16x16_plugins.png plugins:24x24_plugins.png
  recording_start:16x16_recording_start.png recording_start:24x24_recording_start.png
  recording_stop:16x16_recording_stop.png recording_stop:24x24_recording_stop.png
  send_complaint:16x16_send_complaint.png send_complaint:24x24_send_complaint.png
  server_log:16x16_server_log.png server_log:24x24_server_log.png
  server_query:16x16_server_query.png server_query:24x24_server_query.png
  token:16x16_token.png token:24x24_token.png
  urlcatcher:16x16_urlcatcher.png urlcatcher:24x24_urlcatcher.png
  weblist:16x16_weblist.png weblist:24x24_weblist.png
  whisperlists:16x16_whisperlists.png whisperlists:24x24_whisperlists.png)
# The copy buttons of the connection-info windows.
list(APPEND _vmx_default_pack copy:16x16_copy.png)
# The whisper history's menu of a whisperer.
list(APPEND _vmx_default_pack add_friend:16x16_add_friend.png add_foe:16x16_add_foe.png poke:16x16_poke.png
  volume:16x16_volume.png kick_from_server:16x16_kick_from_server.png ban_client:16x16_ban_client.png
  channel_switch:16x16_channel_switch.png)
# The channel dialog and its description window.
list(APPEND _vmx_default_pack channel_create:16x16_channel_create.png channel_create_sub:16x16_channel_create_sub.png
  channel_edit:16x16_channel_edit.png change_nickname:16x16_change_nickname.png
  textformat_bold:16x16_textformat_bold.png textformat_italic:16x16_textformat_italic.png
  textformat_underline:16x16_textformat_underline.png textformat_foreground:16x16_textformat_foreground.png
  # The log windows' highlight dialog: its custom background colour button.
  guisetup:16x16_guisetup.png)
# The file browser's navigation buttons and its icon-view switch.
list(APPEND _vmx_default_pack file_up:32x32_file_up.png file_home:32x32_file_home.png iconsview:24x24_iconsview.png)
# The 3D sound editor: its window, the own and other clients' items and
# the channel-commander entry.
list(APPEND _vmx_default_pack
  3d_sound:16x16_3d_sound.png
  3d_sound_me:20x20_3d_sound_me.png
  3d_sound_user:20x20_3d_sound_user.png
  channel_commander:16x16_channel_commander.png)
# The temporary server password windows and their entries in the tree's menu.
list(APPEND _vmx_default_pack temp_server_password:16x16_temp_server_password.png
  temp_server_password_add:16x16_temp_server_password_add.png)
# The server tab menu's profile submenus, the master volume and the 32-pixel
# status rows of the client info.
list(APPEND _vmx_default_pack
  capture:16x16_capture.png
  playback:16x16_playback.png playback:24x24_playback.png
  notifications:16x16_notifications.png
  hardware_input_muted:32x32_hardware_input_muted.png
  hardware_output_muted:32x32_hardware_output_muted.png
  input_muted:32x32_input_muted.png
  input_muted_local:32x32_input_muted_local.png
  output_muted:32x32_output_muted.png)
# The chat input's emoticon and text-format buttons.
list(APPEND _vmx_default_pack emoticon_smile:16x16_emoticon.png textformat:16x16_textformat.png)
# The bookmark menu and manager.
list(APPEND _vmx_default_pack
  bookmark_add:16x16_bookmark_add.png bookmark_add_folder:16x16_bookmark_add_folder.png
  bookmark_manager:16x16_bookmark_manager.png bookmark_remove:16x16_bookmark_remove.png)
# The tree's marks beside channels and clients: talker, talk-power request
# (the own one as its cancel), moderated, music codec, password, whisper
# list, default channel and the hovered overlay mark.
list(APPEND _vmx_default_pack
  is_talker:16x16_is_talker.png
  request_talk_power:16x16_request_talk_power.png
  request_talk_power_cancel:16x16_request_talk_power_cancel.png
  moderated:16x16_moderated.png music:16x16_music.png register:16x16_register.png
  whisperlists:16x16_on_whisperlist.png default:16x16_default.png
  overwolf_selected:16x16_overwolf_selected.png)
# The view's context actions not listed above (the two-size ones in both
# sizes) and the window entries that share their drawings.
list(APPEND _vmx_default_pack
  subscribe_to_channel:16x16_subscribe_to_all_channels.png
  unsubscribe_from_channel:16x16_unsubscribe_from_all_channels.png
  unsubscribe_from_channel:24x24_unsubscribe_from_all_channels.png
  channel_delete:16x16_channel_delete.png channel_delete:24x24_channel_delete.png
  channel_expand_all:16x16_channel_expand_all.png channel_expand_all:24x24_channel_expand_all.png
  channel_collapse_all:16x16_channel_collapse_all.png channel_collapse_all:24x24_channel_collapse_all.png
  kick_from_channel:16x16_kick_from_channel.png kick_from_channel:24x24_kick_from_channel.png
  permission_overview:16x16_permission_overview.png permission_overview:24x24_permission_overview.png
  is_talker:24x24_is_talker.png revoke_talker:16x16_revoke_talker.png revoke_talker:24x24_revoke_talker.png
  request_talk_power:24x24_request_talk_power.png request_talk_power_cancel:24x24_request_talk_power_cancel.png
  capture:24x24_capture.png
  virtualserver_edit:16x16_virtualserver_edit.png virtualserver_edit:24x24_virtualserver_edit.png
  upload_avatar:16x16_upload_avatar.png delete_avatar:16x16_delete_avatar.png
  remove_friend:16x16_remove_friend.png remove_foe:16x16_remove_foe.png
  send_complaint:16x16_send_complain.png)
foreach(entry IN LISTS _vmx_default_pack)
  string(REPLACE ":" ";" pair ${entry})
  list(GET pair 0 drawing)
  list(GET pair 1 file)
  vmx_render_icon(${drawing} ${_vmx_program_dir}/gfx/default/${file})
endforeach()
# The pack's built-in group images (icon ids 1-999 name "group_<id>.png";
# 300 is also the icon viewer's window icon).
foreach(id 100 200 300 500 600)
  vmx_render_icon(group_${id} ${_vmx_program_dir}/gfx/default/group_${id}.png 16 16)
endforeach()

# Built-in resources.
set(_vmx_builtin_files)
foreach(size 16x16 24x24 32x32 48x48 64x64)
  vmx_render_icon(logo ${_vmx_builtin_dir}/application/vmx-${size}-logo.png)
  list(APPEND _vmx_builtin_files application/vmx-${size}-logo.png)
endforeach()
foreach(name warning error)
  vmx_render_icon(${name} ${_vmx_builtin_dir}/log/default/16x16_${name}.png)
  list(APPEND _vmx_builtin_files log/default/16x16_${name}.png)
endforeach()
# The setup wizard's header banner and the watermark of its first and last
# page.
vmx_render_icon(setup_wizard_banner ${_vmx_builtin_dir}/setup/wizard/banner.png 500 80)
vmx_render_icon(logo_transparent ${_vmx_builtin_dir}/application/vmx-logo-transparent.png 164 314)
list(APPEND _vmx_builtin_files setup/wizard/banner.png application/vmx-logo-transparent.png)
# The about box's product logo: the program's logo on a 4:5 canvas, so the
# 160 by 200 picture keeps its round shape.
vmx_render_icon(about_logo ${_vmx_builtin_dir}/application/vmxlogos/160x200_vocamesh_logo.png 160 200)
list(APPEND _vmx_builtin_files application/vmxlogos/160x200_vocamesh_logo.png)

set(_vmx_qrc ${_vmx_builtin_dir}/vmxbuiltinicons.qrc)
set(_vmx_qrc_text "<RCC>\n  <qresource prefix=\"/\">\n")
foreach(f IN LISTS _vmx_builtin_files)
  string(APPEND _vmx_qrc_text "    <file>${f}</file>\n")
endforeach()
string(APPEND _vmx_qrc_text "  </qresource>\n</RCC>\n")
file(MAKE_DIRECTORY ${_vmx_builtin_dir})
file(CONFIGURE OUTPUT ${_vmx_qrc} CONTENT "${_vmx_qrc_text}")

set(_vmx_qrc_cpp ${_vmx_builtin_dir}/qrc_vmxbuiltinicons.cpp)
add_custom_command(OUTPUT ${_vmx_qrc_cpp}
  COMMAND Qt6::rcc --name vmxbuiltinicons --output ${_vmx_qrc_cpp} ${_vmx_qrc}
  DEPENDS ${_vmx_qrc} ${_vmx_rendered}
  WORKING_DIRECTORY ${_vmx_builtin_dir}
  COMMENT "Compiling the built-in icons"
  VERBATIM)
set_source_files_properties(${_vmx_qrc_cpp} PROPERTIES GENERATED TRUE SKIP_AUTOGEN ON)
target_sources(vmx_uifoundation PRIVATE ${_vmx_qrc_cpp})
# The default pack is built with the library, so every program and test
# that links it finds its icons.
add_custom_target(vmx_default_icons DEPENDS ${_vmx_rendered})
add_dependencies(vmx_uifoundation vmx_default_icons)

# The chat's own files: the line markers, the emoticons of the default pack
# with their definitions (image file = code), and the default chat style
# sheet in "styles/" beside the programs.
foreach(name message_incoming message_outgoing message_info)
  vmx_render_icon(${name} ${_vmx_program_dir}/gfx/default/16x16_${name}.png)
endforeach()
set(_vmx_emoticon_dir ${_vmx_program_dir}/gfx/default/emoticons)
set(_vmx_chat_files)
foreach(name smile sad wink grin tongue confused)
  add_custom_command(OUTPUT ${_vmx_emoticon_dir}/${name}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_vmx_emoticon_dir}
    COMMAND ${CMAKE_COMMAND} -E env ${VMX_SVGRENDER_ENV}
            $<TARGET_FILE:vmx_svgrender> ${_vmx_icon_src}/emoticon_${name}.svg ${_vmx_emoticon_dir}/${name}.png 16 16
    DEPENDS vmx_svgrender ${_vmx_icon_src}/emoticon_${name}.svg
    COMMENT "Rendering emoticon ${name}"
    VERBATIM)
  list(APPEND _vmx_chat_files ${_vmx_emoticon_dir}/${name}.png)
endforeach()
add_custom_command(OUTPUT ${_vmx_emoticon_dir}/emoticons.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_vmx_emoticon_dir}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_LIST_DIR}/gfx/emoticons/emoticons.txt
          ${_vmx_emoticon_dir}/emoticons.txt
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/gfx/emoticons/emoticons.txt
  VERBATIM)
add_custom_command(OUTPUT ${_vmx_program_dir}/styles/default_chat.qss
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_vmx_program_dir}/styles
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_LIST_DIR}/styles/default_chat.qss
          ${_vmx_program_dir}/styles/default_chat.qss
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/styles/default_chat.qss
  VERBATIM)
list(APPEND _vmx_chat_files ${_vmx_emoticon_dir}/emoticons.txt ${_vmx_program_dir}/styles/default_chat.qss)
add_custom_target(vmx_chat_assets DEPENDS ${_vmx_rendered} ${_vmx_chat_files})
add_dependencies(vmx_uifoundation vmx_chat_assets)
