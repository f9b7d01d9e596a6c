# Permission templates (permissions/): the basic page of the server-group
# and channel-group tabs, its seven templates and the keep-or-remove
# question. The program installs it as the tabs' template page.
if(NOT TARGET vmx_permissions)
  return()
endif()
set(_vmx_permtpl ${CMAKE_CURRENT_LIST_DIR}/permissions)
add_library(vmx_permtemplates ${VMX_UI_LIBRARY_TYPE}
  ${_vmx_permtpl}/EasyConfirmDialog.ui
  ${_vmx_permtpl}/EasyPermissionsWidget.ui
  ${_vmx_permtpl}/easyconfirmdialog.cpp
  ${_vmx_permtpl}/easyconfirmdialog.h
  ${_vmx_permtpl}/easypermissionsprompts.cpp
  ${_vmx_permtpl}/easypermissionsprompts.h
  ${_vmx_permtpl}/easypermissionswidget.cpp
  ${_vmx_permtpl}/easypermissionswidget.h
  ${_vmx_permtpl}/permissiontemplates.cpp
  ${_vmx_permtpl}/permissiontemplates.h
)
target_include_directories(vmx_permtemplates PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vmx_permtemplates PUBLIC vmx_permissions vmx_shell Qt6::Widgets)
set_target_properties(vmx_permtemplates PROPERTIES AUTOMOC ON AUTOUIC ON)
# The page and the question derive from their generated form classes.
target_include_directories(vmx_permtemplates PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/vmx_permtemplates_autogen/include)
