# Channel and server administration dialogs (admin/): the channel dialog
# with its widgets, codec table and description window, and the server's
# administration windows. Both halves share the target and the seam class
# (admin/admindialogs) the program installs.
# Included before the targets it links (files are taken in name order);
# target names resolve when the build is generated.
set(_vmx_admin ${CMAKE_CURRENT_LIST_DIR}/admin)
set(VMX_ADMIN_CHANNEL_SOURCES
  ${_vmx_admin}/adminhost.cpp
  ${_vmx_admin}/adminhost.h
  ${_vmx_admin}/adminlog.cpp
  ${_vmx_admin}/adminlog.h
  ${_vmx_admin}/channeldescriptionedittearoffwidget.cpp
  ${_vmx_admin}/channeldescriptionedittearoffwidget.h
  ${_vmx_admin}/channeldescriptionedittearoffwidget.ui
  ${_vmx_admin}/channeledithelpers.cpp
  ${_vmx_admin}/channeledithelpers.h
  ${_vmx_admin}/codecpresets.cpp
  ${_vmx_admin}/codecpresets.h
  ${_vmx_admin}/createchanneldialog.cpp
  ${_vmx_admin}/createchanneldialog.h
  ${_vmx_admin}/createchanneldialog.ui
  ${_vmx_admin}/createchanneldialog_rules.cpp
)
set(VMX_ADMIN_SERVER_SOURCES
  ${_vmx_admin}/admindialogs_server.cpp
  ${_vmx_admin}/adminwindows.cpp
  ${_vmx_admin}/adminwindows.h
  ${_vmx_admin}/banadddialog.ui
  ${_vmx_admin}/banclientdialog.ui
  ${_vmx_admin}/bandialog.cpp
  ${_vmx_admin}/bandialog.h
  ${_vmx_admin}/banlist.cpp
  ${_vmx_admin}/banlist.h
  ${_vmx_admin}/banlist.ui
  ${_vmx_admin}/channelgroupsofclientdialog.cpp
  ${_vmx_admin}/channelgroupsofclientdialog.h
  ${_vmx_admin}/clientdatabaselistviewer.cpp
  ${_vmx_admin}/clientdatabaselistviewer.h
  ${_vmx_admin}/clientdatabaselistviewer.ui
  ${_vmx_admin}/complainview.cpp
  ${_vmx_admin}/complainview.h
  ${_vmx_admin}/complainview.ui
  ${_vmx_admin}/dragdroplistwidget.cpp
  ${_vmx_admin}/dragdroplistwidget.h
  ${_vmx_admin}/invitationdialog.cpp
  ${_vmx_admin}/invitationdialog.h
  ${_vmx_admin}/invitationdialog.ui
  ${_vmx_admin}/servergroupclientchange.cpp
  ${_vmx_admin}/servergroupclientchange.h
  ${_vmx_admin}/serverquerylogindialog.cpp
  ${_vmx_admin}/serverquerylogindialog.h
  ${_vmx_admin}/serverquerylogindialog.ui
  ${_vmx_admin}/serverquerypassworddialog.ui
  ${_vmx_admin}/temppasswordadddialog.ui
  ${_vmx_admin}/temppasswordwidget.cpp
  ${_vmx_admin}/temppasswordwidget.h
  ${_vmx_admin}/temppasswordwidget.ui
  ${_vmx_admin}/tokenadd.ui
  ${_vmx_admin}/tokenview.cpp
  ${_vmx_admin}/tokenview.h
  ${_vmx_admin}/tokenview.ui
)
# The ban dialogs keep their presets in the options' preset model.
set(VMX_ADMIN_SERVER_LIBS vmx_options)
add_library(vmx_admin ${VMX_UI_LIBRARY_TYPE}
  ${_vmx_admin}/admindialogs.cpp
  ${_vmx_admin}/admindialogs.h
  ${VMX_ADMIN_CHANNEL_SOURCES}
  ${VMX_ADMIN_SERVER_SOURCES})
target_include_directories(vmx_admin PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vmx_admin PUBLIC vmx_servertabs vmx_serverview vmx_bookmarks vmx_tree vmx_bridge
  vmx_uifoundation vmxclient Qt6::Core Qt6::Widgets ${VMX_ADMIN_SERVER_LIBS})
set_target_properties(vmx_admin PROPERTIES AUTOMOC ON AUTOUIC ON)
# The dialogs derive from their generated form classes.
target_include_directories(vmx_admin PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/vmx_admin_autogen/include)
