# Sound setup: the capture and playback profiles with their readers, the
# Capture and Playback pages, the voice activation control and level meter,
# the voice tests and the setup wizard (soundsetup/). The profile list the
# pages embed is the widget kit's (widgets/profilemanager).
if(NOT TARGET vmx_uifoundation OR NOT TARGET vmx_hotkeys OR NOT TARGET vmx_servertabs)
  return()
endif()

set(_vmx_ss ${CMAKE_CURRENT_LIST_DIR}/soundsetup)
set(VMX_SOUNDSETUP_SOURCES
  # The playback profile record, the Playback page and its form.
  ${_vmx_ss}/playbacksoundsetup.cpp
  ${_vmx_ss}/playbacksoundsetup.h
  ${_vmx_ss}/playbacksoundsetup.ui
  ${_vmx_ss}/playbacksoundsetup_profile.cpp
  # How a sound mode is shown in the mode lists of both pages.
  # Stand-ins of later subsystems the pages call (device box, sound packs,
  # master volume).
  ${_vmx_ss}/soundsetupseams.cpp
  ${_vmx_ss}/soundsetupseams.h
  # --- capture side (capture profile, Capture page, voice activation
  # control, level meter, capture voice test): files go here
  ${_vmx_ss}/captureprofilesettings.h
  ${_vmx_ss}/capturesoundsetup.cpp
  ${_vmx_ss}/capturesoundsetup.h
  ${_vmx_ss}/capturesoundsetup.ui
  ${_vmx_ss}/capturesoundsetup_profile.cpp
  ${_vmx_ss}/capturesoundsetup_voicetest.cpp
  ${_vmx_ss}/soundsetuplog.cpp
  ${_vmx_ss}/soundsetuplog.h
  ${_vmx_ss}/soundtesthotkeys.cpp
  ${_vmx_ss}/soundtesthotkeys.h
  ${_vmx_ss}/vadcontrol.cpp
  ${_vmx_ss}/vadcontrol.h
  ${_vmx_ss}/vaddisplay.cpp
  ${_vmx_ss}/vaddisplay.h
  # --- setup wizard (frame, pages, sound pack page): files go here
  ${_vmx_ss}/setupwizard.cpp
  ${_vmx_ss}/setupwizard.h
  ${_vmx_ss}/setupwizard_pages.cpp
  ${_vmx_ss}/pttorvadtestmodepage.cpp
  ${_vmx_ss}/pttorvadtestmodepage.h
  ${_vmx_ss}/soundpackpage.cpp
  ${_vmx_ss}/soundpackpage.h
  ${_vmx_ss}/soundpackpage.ui
)
add_library(vmx_soundsetup ${VMX_UI_LIBRARY_TYPE} ${VMX_SOUNDSETUP_SOURCES})
target_include_directories(vmx_soundsetup PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vmx_soundsetup PUBLIC vmx_hotkeys vmx_bridge vmx_servertabs vmx_uifoundation
  Qt6::Core Qt6::Widgets)
if(TARGET vmx_options)
  target_link_libraries(vmx_soundsetup PUBLIC vmx_options)
endif()
set_target_properties(vmx_soundsetup PROPERTIES AUTOMOC ON AUTOUIC ON)
# The pages derive from their generated form classes.
target_include_directories(vmx_soundsetup PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/vmx_soundsetup_autogen/include)

# The example sounds of the two built-in sound packs (the setup wizard plays
# them): each row's label spoken by espeak-ng at build time, a female voice
# in "sound/default/", a male one in "sound/default_male/" beside the
# program. The notifications subsystem adds the rest of each pack.
find_program(VMX_ESPEAK_NG espeak-ng)
if(NOT VMX_ESPEAK_NG)
  message(FATAL_ERROR "espeak-ng is missing: it speaks the example sounds of the built-in sound packs "
    "(scripts/install-deps installs it)")
endif()
if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(_vmx_sound_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/sound)
else()
  set(_vmx_sound_dir ${CMAKE_BINARY_DIR}/bin/sound)
endif()
set(_vmx_example_sounds
  "channel_switched|Channel switched"
  "neutral_connection_connected_currentchannel|User entered your channel"
  "neutral_switched_awayfromcurrentchannel|User left your channel"
  "channel_created|Channel created"
  "you_were_poked|You were poked")
set(_vmx_spoken)
foreach(_pack_voice IN ITEMS "default|en+f3" "default_male|en+m3")
  string(REPLACE "|" ";" _pv "${_pack_voice}")
  list(GET _pv 0 _pack)
  list(GET _pv 1 _voice)
  foreach(_row IN LISTS _vmx_example_sounds)
    string(REPLACE "|" ";" _fl "${_row}")
    list(GET _fl 0 _file)
    list(GET _fl 1 _label)
    set(_out ${_vmx_sound_dir}/${_pack}/${_file}.wav)
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_vmx_sound_dir}/${_pack}
      COMMAND ${VMX_ESPEAK_NG} -v ${_voice} -w ${_out} "${_label}"
      COMMENT "Speaking ${_pack}/${_file}.wav"
      VERBATIM)
    list(APPEND _vmx_spoken ${_out})
  endforeach()
endforeach()
add_custom_target(vmx_default_sounds ALL DEPENDS ${_vmx_spoken})
add_dependencies(vmx_soundsetup vmx_default_sounds)
# Installed with the program folder's other data (packaging/).
