# Permission editor, second half (permissions/): the permissions window with
# its five tabs, their building blocks and group dialogs, and the seams of
# the template page and the drag lists. Added to vmx_permissions, which
# permissions.cmake (taken before this file) makes.
if(NOT TARGET vmx_permissions)
  return()
endif()
set(_vmx_permwin ${CMAKE_CURRENT_LIST_DIR}/permissions)
target_sources(vmx_permissions PRIVATE
  ${_vmx_permwin}/channelselectiondialog.cpp
  ${_vmx_permwin}/channelselectiondialog.h
  ${_vmx_permwin}/groupadddialog.cpp
  ${_vmx_permwin}/groupadddialog.h
  ${_vmx_permwin}/permaddclientdialog.cpp
  ${_vmx_permwin}/permaddclientdialog.h
  ${_vmx_permwin}/permchunks.cpp
  ${_vmx_permwin}/permchunks.h
  ${_vmx_permwin}/permconfirmdeletegroupdialog.cpp
  ${_vmx_permwin}/permconfirmdeletegroupdialog.h
  ${_vmx_permwin}/permgroupcopydialog.cpp
  ${_vmx_permwin}/permgroupcopydialog.h
  ${_vmx_permwin}/permgroupwidgets.cpp
  ${_vmx_permwin}/permgroupwidgets.h
  ${_vmx_permwin}/permgroupwidgets_targets.cpp
  ${_vmx_permwin}/permoverviewdialog.cpp
  ${_vmx_permwin}/permoverviewdialog.h
  ${_vmx_permwin}/permoverviewdialog.ui
  ${_vmx_permwin}/permissionswidget.cpp
  ${_vmx_permwin}/permissionswidget.h
  ${_vmx_permwin}/permissionswidget.ui
  ${_vmx_permwin}/permlog.h
  ${_vmx_permwin}/permseams.cpp
  ${_vmx_permwin}/permseams.h
)
# The tabs use the administration dialogs' drag lists, privilege key and
# invitation windows, ask through the don't-ask-again dialog and search with
# the shell's search bar.
target_link_libraries(vmx_permissions PUBLIC vmx_admin vmx_bookmarks vmx_shell)
