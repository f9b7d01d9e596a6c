# Notifications, 3D sound and audio tools (audio/): the notification ids,
# sound packs and the notifications service, text to speech on espeak-ng.
# The built-in sound packs ("default": tones made here beside the example
# sounds the sound setup speaks; "speech": say() scripts) are laid out in
# the program folder's sound/.
# Included before the targets it links (files are taken in name order);
# target names resolve when the build is generated.
find_path(VMX_ESPEAK_NG_INCLUDE espeak-ng/speak_lib.h)
find_library(VMX_ESPEAK_NG_LIBRARY espeak-ng)
if(NOT VMX_ESPEAK_NG_INCLUDE OR NOT VMX_ESPEAK_NG_LIBRARY)
  message(FATAL_ERROR "libespeak-ng-dev is missing: text to speech needs it (scripts/install-deps installs it)")
endif()
set(_vmx_audio ${CMAKE_CURRENT_LIST_DIR}/audio)
set(VMX_AUDIO_SOURCES
  ${_vmx_audio}/customgraphicsitem.cpp
  ${_vmx_audio}/customgraphicsitem.h
  ${_vmx_audio}/mastervolumewidget.cpp
  ${_vmx_audio}/mastervolumewidget.h
  ${_vmx_audio}/notificationids.cpp
  ${_vmx_audio}/notificationids.h
  ${_vmx_audio}/notifications.cpp
  ${_vmx_audio}/notifications.h
  ${_vmx_audio}/recorder.cpp
  ${_vmx_audio}/recorder.h
  ${_vmx_audio}/recorderthread.cpp
  ${_vmx_audio}/recorderthread.h
  ${_vmx_audio}/sound3Dwidget.cpp
  ${_vmx_audio}/sound3Dwidget.h
  ${_vmx_audio}/sound3Dwidget.ui
  ${_vmx_audio}/sound3dentry.cpp
  ${_vmx_audio}/sound3dentry.h
  ${_vmx_audio}/sound3dmanager.cpp
  ${_vmx_audio}/sound3dgraphicsview.cpp
  ${_vmx_audio}/sound3dgraphicsview.h
  ${_vmx_audio}/sound3dmanager.h
  ${_vmx_audio}/soundscript.cpp
  ${_vmx_audio}/soundscript.h
  ${_vmx_audio}/texttospeech.cpp
  ${_vmx_audio}/texttospeech.h
  ${_vmx_audio}/uservolumewidget.cpp
  ${_vmx_audio}/uservolumewidget.h
  ${_vmx_audio}/uservolumewidget.ui
  ${_vmx_audio}/warnwhenmutedinfodialog.cpp
  ${_vmx_audio}/warnwhenmutedinfodialog.h
  ${_vmx_audio}/warnwhenmutedinfodialog.ui
)
add_library(vmx_audio ${VMX_UI_LIBRARY_TYPE} ${VMX_AUDIO_SOURCES})
target_include_directories(vmx_audio PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(vmx_audio PRIVATE ${VMX_ESPEAK_NG_INCLUDE})
target_link_libraries(vmx_audio PUBLIC vmx_whisper vmx_servertabs vmx_serverview vmx_uifoundation
  vmx_pathconfinement vmxclient Qt6::Core Qt6::Widgets)
# The speech engine's library is opened on the first spoken text
# (texttospeech.cpp), not linked: a run that never speaks does not load it.
target_link_libraries(vmx_audio PRIVATE ${CMAKE_DL_LIBS})
set_target_properties(vmx_audio PROPERTIES AUTOMOC ON AUTOUIC ON)
# The dialogs derive from their generated form classes.
target_include_directories(vmx_audio PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/vmx_audio_autogen/include)

# The built-in packs beside the program.
if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(_vmx_audio_sound_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/sound)
else()
  set(_vmx_audio_sound_dir ${CMAKE_BINARY_DIR}/bin/sound)
endif()
add_executable(vmx_tonegen ${_vmx_audio}/sounds/tonegen.cpp)
set(_vmx_tones connected disconnected connection_lost message_received mute_on mute_off whisper
  mic_click_on mic_click_off test_sound test_3d talking_while_muted transfer_complete transfer_failed
  error attention)
set(_vmx_tone_files)
foreach(_t IN LISTS _vmx_tones)
  list(APPEND _vmx_tone_files ${_vmx_audio_sound_dir}/default/${_t}.wav)
endforeach()
add_custom_command(OUTPUT ${_vmx_tone_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_vmx_audio_sound_dir}/default
  COMMAND vmx_tonegen ${_vmx_audio_sound_dir}/default
  DEPENDS vmx_tonegen
  COMMENT "Making the default sound pack's tones"
  VERBATIM)
set(_vmx_pack_files)
# default_male borrows the default pack's tones; its voice comes from
# soundsetup.cmake.
foreach(_pack IN ITEMS default default_male speech)
  set(_out ${_vmx_audio_sound_dir}/${_pack}/settings.ini)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_vmx_audio_sound_dir}/${_pack}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_vmx_audio}/sounds/${_pack}/settings.ini ${_out}
    DEPENDS ${_vmx_audio}/sounds/${_pack}/settings.ini
    VERBATIM)
  list(APPEND _vmx_pack_files ${_out})
endforeach()
add_custom_target(vmx_sound_packs ALL DEPENDS ${_vmx_tone_files} ${_vmx_pack_files})
add_dependencies(vmx_audio vmx_sound_packs)
# The example sounds the default pack's scripts also name (soundsetup.cmake).
add_dependencies(vmx_sound_packs vmx_default_sounds)
