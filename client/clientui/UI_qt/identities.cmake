# Identities and contacts: the identity store and the identities dialog, the
# security level dialog with its worker thread, the phonetic nickname
# dialog, and the contact list with its storage, defaults dialog, window and
# tree view (sources and forms in identities/).
if(NOT TARGET vmx_uifoundation)
  return()
endif()
file(GLOB VMX_IDENTITIES_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/identities/identitymanager*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/identities/identitymanager*.h
  ${CMAKE_CURRENT_LIST_DIR}/identities/identitymanager*.ui
  ${CMAKE_CURRENT_LIST_DIR}/identities/identityqualitywidget*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/identities/identityqualitywidget*.h
  ${CMAKE_CURRENT_LIST_DIR}/identities/identityqualitywidget*.ui
  ${CMAKE_CURRENT_LIST_DIR}/identities/phoneticnicknamedialog*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/identities/phoneticnicknamedialog*.h
  ${CMAKE_CURRENT_LIST_DIR}/identities/phoneticnicknamedialog*.ui
  ${CMAKE_CURRENT_LIST_DIR}/identities/friendfoe*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/identities/friendfoe*.h
  ${CMAKE_CURRENT_LIST_DIR}/identities/friendfoe*.ui)
add_library(vmx_identities ${VMX_UI_LIBRARY_TYPE} ${VMX_IDENTITIES_SOURCES})
target_include_directories(vmx_identities PUBLIC ${CMAKE_CURRENT_LIST_DIR}/identities)
target_link_libraries(vmx_identities PUBLIC vmx_chat vmx_servertabs vmx_bookmarks vmx_serverview vmx_tree vmx_shell vmx_uifoundation
  vmxclient Qt6::Widgets)
set_target_properties(vmx_identities PROPERTIES AUTOMOC ON AUTOUIC ON)
# The dialogs' generated form classes, for the tests that look inside them.
target_include_directories(vmx_identities PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/vmx_identities_autogen/include)
