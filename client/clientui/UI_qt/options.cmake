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
  ${_vmx_opt}/mainwindowsvoptions.cpp
  ${_vmx_opt}/mainwindowsvoptions.h
  # --- Application page
  ${_vmx_opt}/applicationsetup.cpp
  ${_vmx_opt}/applicationsetup.h
  ${_vmx_opt}/applicationsetup.ui
  # --- Design page
  ${_vmx_opt}/guisetupdialog.cpp
  ${_vmx_opt}/guisetupdialog.h
  ${_vmx_opt}/guisetupdialog.ui
  # --- Chat page: files go here
  ${_vmx_opt}/chatsetupdialog.cpp
  ${_vmx_opt}/chatsetupdialog.h
  ${_vmx_opt}/chatsetupdialog.ui
  # --- Downloads page: files go here
  ${_vmx_opt}/downloadsetupdialog.cpp
  ${_vmx_opt}/downloadsetupdialog.h
  ${_vmx_opt}/downloadsetupdialog.ui
  # --- cache clearing: files go here
  ${_vmx_opt}/cacheclearer.cpp
  ${_vmx_opt}/cacheclearer.h
  ${_vmx_opt}/cacheclearer.ui
  # --- Security page: files go here
  ${_vmx_opt}/securitysetupdialog.cpp
  ${_vmx_opt}/securitysetupdialog.h
  ${_vmx_opt}/securitysetupdialog.ui
  # --- away and message presets: files go here
  ${_vmx_opt}/statusmodel.cpp
  ${_vmx_opt}/statusmodel.h
  ${_vmx_opt}/statuspresetservices.cpp
  ${_vmx_opt}/statuspresetservices.h
  ${_vmx_opt}/optionsservices.cpp
  ${_vmx_opt}/optionsservices.h
  # --- Messages page: files go here
  ${_vmx_opt}/messagessetup.cpp
  ${_vmx_opt}/messagessetup.h
  ${_vmx_opt}/messagessetup.ui
  # --- Notifications page and its event tree: files go here
  ${_vmx_opt}/notificationseventtree.cpp
  ${_vmx_opt}/notificationseventtree.h
  ${_vmx_opt}/notificationssetup.cpp
  ${_vmx_opt}/notificationssetup.h
  ${_vmx_opt}/notificationssetup.ui
  # --- subscriptions dialog: files go here
  ${_vmx_opt}/subscriptionsdialog.cpp
  ${_vmx_opt}/subscriptionsdialog.h
  ${_vmx_opt}/subscriptionsdialog.ui
  # --- Whisper page: files go here
  ${_vmx_opt}/whispersetup.cpp
  ${_vmx_opt}/whispersetup.h
  ${_vmx_opt}/whispersetup.ui
)
add_library(vmx_options ${VMX_UI_LIBRARY_TYPE} ${VMX_OPTIONS_SOURCES})
target_include_directories(vmx_options PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vmx_options PUBLIC vmx_hotkeys vmx_chat vmx_servertabs vmx_serverview vmx_tree vmx_bridge
  vmx_bookmarks vmx_shell vmx_uifoundation Qt6::Core Qt6::Widgets)
set_target_properties(vmx_options PROPERTIES AUTOMOC ON AUTOUIC ON)
# The pages derive from their generated form classes: users of the headers
# see the generated ones too.
target_include_directories(vmx_options PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/vmx_options_autogen/include)
