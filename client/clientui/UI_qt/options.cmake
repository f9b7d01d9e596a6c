# Options window and its general pages (options/): the dialog with its page
# list and headline, the builder that puts every page into it, and the
# Application, Design, Downloads, Security, Chat, Whisper, Messages and
# Notifications pages with their helpers. The Hotkeys page comes from the
# hotkeys subsystem; the Playback and Capture pages come through the hook in
# optionssoundpages.h, which the sound setup fills.
if(NOT TARGET vmx_uifoundation OR NOT TARGET vmx_hotkeys OR NOT TARGET vmx_chat)
  return()
endif()

set(_vmx_opt ${CMAKE_CURRENT_LIST_DIR}/options)
set(VMX_OPTIONS_SOURCES
  # --- dialog, headline, builder and the sound pages' hook
  ${_vmx_opt}/optionsdialog.cpp
  ${_vmx_opt}/optionsdialog.h
  ${_vmx_opt}/headlinelabel.cpp
  ${_vmx_opt}/headlinelabel.h
  ${_vmx_opt}/optionsdialogbuilder.cpp
  ${_vmx_opt}/optionsdialogbuilder.h
  ${_vmx_opt}/optionssoundpages.cpp
  ${_vmx_opt}/optionssoundpages.h
  ${_vmx_opt}/optionslinks.h
  # --- Application page
  ${_vmx_opt}/applicationsetup.cpp
  ${_vmx_opt}/applicationsetup.h
  ${_vmx_opt}/applicationsetup.ui
  # --- Design page
  ${_vmx_opt}/guisetupdialog.cpp
  ${_vmx_opt}/guisetupdialog.h
  ${_vmx_opt}/guisetupdialog.ui
  # --- Chat page: files go here
  # --- Downloads page: files go here
  # --- cache clearing: files go here
  # --- Security page: files go here
  # --- away and message presets: files go here
  # --- Messages page: files go here
  # --- Notifications page and its event tree: files go here
  # --- subscriptions dialog: files go here
  # --- Whisper page: files go here
)
add_library(vmx_options STATIC ${VMX_OPTIONS_SOURCES})
target_include_directories(vmx_options PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vmx_options PUBLIC vmx_hotkeys vmx_chat vmx_servertabs vmx_serverview vmx_tree vmx_bridge
  vmx_bookmarks vmx_shell vmx_uifoundation Qt6::Core Qt6::Widgets)
set_target_properties(vmx_options PROPERTIES AUTOMOC ON AUTOUIC ON)
# The pages derive from their generated form classes: users of the headers
# see the generated ones too.
target_include_directories(vmx_options PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/vmx_options_autogen/include)
