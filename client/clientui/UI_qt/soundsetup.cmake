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
  # Stand-ins of later subsystems the pages call (device box, sound packs,
  # master volume).
  ${_vmx_ss}/soundsetupseams.cpp
  ${_vmx_ss}/soundsetupseams.h
  # --- capture side (capture profile, Capture page, voice activation
  # control, level meter, capture voice test): files go here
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
add_library(vmx_soundsetup STATIC ${VMX_SOUNDSETUP_SOURCES})
target_include_directories(vmx_soundsetup PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vmx_soundsetup PUBLIC vmx_hotkeys vmx_bridge vmx_servertabs vmx_uifoundation
  Qt6::Core Qt6::Widgets)
if(TARGET vmx_options)
  target_link_libraries(vmx_soundsetup PUBLIC vmx_options)
endif()
set_target_properties(vmx_soundsetup PROPERTIES AUTOMOC ON AUTOUIC ON)
# The pages derive from their generated form classes.
target_include_directories(vmx_soundsetup PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/vmx_soundsetup_autogen/include)
