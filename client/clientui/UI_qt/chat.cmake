# The chat area: chat tabs with their logs, the rich-text view's chat side,
# the chat input with its format bar and emoticons, the clipboard watcher,
# and the offline-message inbox and composer (chat/offlinemessages/).
# Sources and forms in both folders are globbed.
file(GLOB VMX_CHAT_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/chat/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chat/*.h
  ${CMAKE_CURRENT_LIST_DIR}/chat/*.ui
  ${CMAKE_CURRENT_LIST_DIR}/chat/offlinemessages/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chat/offlinemessages/*.h
  ${CMAKE_CURRENT_LIST_DIR}/chat/offlinemessages/*.ui)
add_library(vmx_chat ${VMX_UI_LIBRARY_TYPE} ${VMX_CHAT_SOURCES})
target_include_directories(vmx_chat PUBLIC ${CMAKE_CURRENT_LIST_DIR}/chat ${CMAKE_CURRENT_LIST_DIR}/chat/offlinemessages)
target_link_libraries(vmx_chat PUBLIC vmx_servertabs vmx_serverview vmx_tree vmx_bridge vmx_shell
  vmx_pluginsupport vmx_uifoundation vmx_pathconfinement vmxclient Qt6::Widgets Qt6::Network)
set_target_properties(vmx_chat PROPERTIES AUTOMOC ON AUTOUIC ON)
