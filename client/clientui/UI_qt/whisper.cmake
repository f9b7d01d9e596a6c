# Whisper lists (whisper/): the lists and their storage, whispering to them
# on a connection with the targets kept current, and the receiving side's
# allow modes.
if(NOT TARGET vmx_uifoundation)
  return()
endif()
set(_vmx_whisper ${CMAKE_CURRENT_LIST_DIR}/whisper)
set(VMX_WHISPER_SOURCES
  ${_vmx_whisper}/activewhispers.cpp
  ${_vmx_whisper}/activewhispers.h
  ${_vmx_whisper}/clientlookuptimer.cpp
  ${_vmx_whisper}/clientlookuptimer.h
  ${_vmx_whisper}/whisperhistorysink.h
  ${_vmx_whisper}/whisperlist.h
  ${_vmx_whisper}/whispermanager.cpp
  ${_vmx_whisper}/whispermanager.h
  ${_vmx_whisper}/whisperreceivemanager.cpp
  ${_vmx_whisper}/whisperreceivemanager.h
)
add_library(vmx_whisper STATIC ${VMX_WHISPER_SOURCES})
target_include_directories(vmx_whisper PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vmx_whisper PUBLIC vmx_servertabs vmx_serverview vmx_tree vmx_bridge vmx_uifoundation
  vmxclient Qt6::Core Qt6::Widgets)
set_target_properties(vmx_whisper PROPERTIES AUTOMOC ON)
