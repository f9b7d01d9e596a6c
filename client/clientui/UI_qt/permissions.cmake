# Permission editor (permissions/): the per-connection permission manager
# with its cache file, the permission texts and the fixed name table, the
# category value dialog.
# Included before some of the targets it links (files are taken in name
# order); target names resolve when the build is generated.
if(NOT TARGET vmx_uifoundation)
  return()
endif()
set(_vmx_perm ${CMAKE_CURRENT_LIST_DIR}/permissions)
set(VMX_PERMISSIONS_SOURCES
  ${_vmx_perm}/permi18n.cpp
  ${_vmx_perm}/permi18n.h
  ${_vmx_perm}/permissionnametable.cpp
  ${_vmx_perm}/permissionnametable.h
  ${_vmx_perm}/permissionshelpwidget.cpp
  ${_vmx_perm}/permissionshelpwidget.h
  ${_vmx_perm}/permissionshelpwidget.ui
  ${_vmx_perm}/permissionscachefile.cpp
  ${_vmx_perm}/permissionscachefile.h
  ${_vmx_perm}/permissionsmanager.cpp
  ${_vmx_perm}/permissionsmanager.h
  ${_vmx_perm}/permissionsprompts.cpp
  ${_vmx_perm}/permissionsprompts.h
  ${_vmx_perm}/permissionstree.cpp
  ${_vmx_perm}/permissionstree_edits.cpp
  ${_vmx_perm}/permissionstree.h
  ${_vmx_perm}/permissionstree.ui
  ${_vmx_perm}/permissionstreedelegate.cpp
  ${_vmx_perm}/permissionstreedelegate.h
  ${_vmx_perm}/permissionstreeview.cpp
  ${_vmx_perm}/permissionstreeview.h
  ${_vmx_perm}/permissionvaluesdialog.cpp
  ${_vmx_perm}/permissionvaluesdialog.h
  ${_vmx_perm}/permissionvaluesdialog.ui
)
add_library(vmx_permissions ${VMX_UI_LIBRARY_TYPE} ${VMX_PERMISSIONS_SOURCES})
target_include_directories(vmx_permissions PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vmx_permissions PUBLIC vmx_servertabs vmx_serverview vmx_tree vmx_bridge vmx_bookmarks vmx_uifoundation
  vmxclient Qt6::Core Qt6::Widgets)
set_target_properties(vmx_permissions PROPERTIES AUTOMOC ON AUTOUIC ON)
# The dialogs use their generated form classes.
target_include_directories(vmx_permissions PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/vmx_permissions_autogen/include)

# The English texts of the permission keys (context "PermI18n"), compiled
# into the program folder's translations/. The program loads
# "permissions_<language>"; the copy without a language is what every
# language without a catalogue of its own falls back to.
find_package(Qt6 QUIET COMPONENTS LinguistTools)
if(TARGET Qt6::lrelease)
  if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
    set(_vmx_perm_qm_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/translations)
  else()
    set(_vmx_perm_qm_dir ${CMAKE_BINARY_DIR}/translations)
  endif()
  add_custom_command(
    OUTPUT ${_vmx_perm_qm_dir}/permissions_en.qm ${_vmx_perm_qm_dir}/permissions.qm
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_vmx_perm_qm_dir}
    COMMAND Qt6::lrelease -silent ${_vmx_perm}/permissions_en.ts -qm ${_vmx_perm_qm_dir}/permissions_en.qm
    COMMAND ${CMAKE_COMMAND} -E copy ${_vmx_perm_qm_dir}/permissions_en.qm ${_vmx_perm_qm_dir}/permissions.qm
    DEPENDS ${_vmx_perm}/permissions_en.ts
    COMMENT "Permission texts")
  add_custom_target(vmx_permissions_translations
    DEPENDS ${_vmx_perm_qm_dir}/permissions_en.qm ${_vmx_perm_qm_dir}/permissions.qm)
  add_dependencies(vmx_permissions vmx_permissions_translations)
endif()
