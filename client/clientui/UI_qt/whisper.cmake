# Whisper lists (whisper/): the lists and their storage, whispering to them
# on a connection with the targets kept current, the receiving side's allow
# modes, and the whisper lists dialog.
if(NOT TARGET vmx_uifoundation)
  return()
endif()
set(_vmx_whisper ${CMAKE_CURRENT_LIST_DIR}/whisper)
set(VMX_WHISPER_SOURCES
  ${_vmx_whisper}/activewhispers.cpp
  ${_vmx_whisper}/activewhispers.h
  ${_vmx_whisper}/clientlookup.cpp
  ${_vmx_whisper}/clientlookup.h
  ${_vmx_whisper}/clientlookuptimer.cpp
  ${_vmx_whisper}/clientlookuptimer.h
  ${_vmx_whisper}/viewfilterproxy.cpp
  ${_vmx_whisper}/viewfilterproxy.h
  ${_vmx_whisper}/whisperdialog.cpp
  ${_vmx_whisper}/whisperdialog.h
  ${_vmx_whisper}/whisperdialog.ui
  ${_vmx_whisper}/whisperdialog_groups.cpp
  ${_vmx_whisper}/whisperdialog_hotkeys.cpp
  ${_vmx_whisper}/whisperdialog_targets.cpp
  ${_vmx_whisper}/whisperhistorywidget.cpp
  ${_vmx_whisper}/whisperhistorywidget.h
  ${_vmx_whisper}/whisperhistorywidget.ui
  ${_vmx_whisper}/whisperhistorysink.h
  ${_vmx_whisper}/whisperlist.h
  ${_vmx_whisper}/whispermanager.cpp
  ${_vmx_whisper}/whispermanager.h
  ${_vmx_whisper}/whisperreceivemanager.cpp
  ${_vmx_whisper}/whisperreceivemanager.h
)
add_library(vmx_whisper ${VMX_UI_LIBRARY_TYPE} ${VMX_WHISPER_SOURCES})
target_include_directories(vmx_whisper PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The dialog records its hotkeys with the hotkey windows and asks through
# the dialogs' prompt seam; the history window opens the offline-message
# composer.
target_link_libraries(vmx_whisper PUBLIC vmx_servertabs vmx_serverview vmx_tree vmx_bridge vmx_chat vmx_hotkeys vmx_shell
  vmx_uifoundation vmxclient Qt6::Core Qt6::Widgets)
set_target_properties(vmx_whisper PROPERTIES AUTOMOC ON AUTOUIC ON)
target_include_directories(vmx_whisper PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/vmx_whisper_autogen/include)
