# Tool windows (toolwindows/): the update and news check with the updater,
# the update dialog and starter, the change log and news pages, the about
# box, the style sheet inspector, the public server-list browser, and the
# URL catcher with its window.
if(NOT TARGET vmx_uifoundation OR NOT TARGET vmx_shell OR NOT TARGET vmx_bookmarks OR NOT TARGET vmx_serverlist)
  return()
endif()

set(_vmx_tw ${CMAKE_CURRENT_LIST_DIR}/toolwindows)
set(VMX_TOOLWINDOWS_SOURCES
  # --- update check, updater, update dialog and starter
  ${_vmx_tw}/updatecheckerconfig.h
  ${_vmx_tw}/updatechecker.cpp
  ${_vmx_tw}/updatechecker.h
  ${_vmx_tw}/updater.cpp
  ${_vmx_tw}/updater.h
  ${_vmx_tw}/updatedialog.cpp
  ${_vmx_tw}/updatedialog.h
  ${_vmx_tw}/updatedialog.ui
  ${_vmx_tw}/updatestarter.cpp
  ${_vmx_tw}/updatestarter.h
  # --- change log, news, about box, style sheet inspector
  ${_vmx_tw}/changelogviewer.cpp
  ${_vmx_tw}/changelogviewer.h
  ${_vmx_tw}/newsbrowser.cpp
  ${_vmx_tw}/newsbrowser.h
  ${_vmx_tw}/aboutdialog.cpp
  ${_vmx_tw}/aboutdialog.h
  ${_vmx_tw}/aboutdialog.ui
  ${_vmx_tw}/about/about.qrc
  ${_vmx_tw}/stylesheethelper.cpp
  ${_vmx_tw}/stylesheethelper.h
  # --- server list: service adapter, window and its stored forms
  ${_vmx_tw}/webserverlistwrapper.cpp
  ${_vmx_tw}/webserverlistwrapper.h
  ${_vmx_tw}/webserverlistcache.cpp
  ${_vmx_tw}/webserverlistcache.h
  ${_vmx_tw}/webserverlist.cpp
  ${_vmx_tw}/webserverlist.h
  ${_vmx_tw}/webserverlist.ui
  # --- URL catcher and the "Collected URLs" window
  ${_vmx_tw}/caughturl.cpp
  ${_vmx_tw}/caughturl.h
  ${_vmx_tw}/urlcatcher.cpp
  ${_vmx_tw}/urlcatcher.h
  ${_vmx_tw}/urlcatcherfilter.cpp
  ${_vmx_tw}/urlcatcherfilter.h
  ${_vmx_tw}/urlcatchertable.cpp
  ${_vmx_tw}/urlcatchertable.h
  ${_vmx_tw}/urlcatcherviewer.cpp
  ${_vmx_tw}/urlcatcherviewer.h
  ${_vmx_tw}/urlcatcherviewer.ui
  # --- the client log: its buffer and window
  ${_vmx_tw}/clientlogrecord.h
  ${_vmx_tw}/clientlogdata.cpp
  ${_vmx_tw}/clientlogdata.h
  ${_vmx_tw}/clientlogview.cpp
  ${_vmx_tw}/clientlogview.h
  ${_vmx_tw}/clientlogview.ui
  # --- the seams the main window calls through
  ${_vmx_tw}/toolwindowsseams.cpp
  ${_vmx_tw}/toolwindowsseams.h
)
add_library(vmx_toolwindows ${VMX_UI_LIBRARY_TYPE} ${VMX_TOOLWINDOWS_SOURCES})
target_include_directories(vmx_toolwindows PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vmx_toolwindows PUBLIC vmx_serverlist vmx_bookmarks vmx_shell vmx_uifoundation
  Qt6::Core Qt6::Widgets Qt6::Network)
# The default identity for connections made from the server list.
if(TARGET vmx_identities)
  target_link_libraries(vmx_toolwindows PUBLIC vmx_identities)
endif()
set_target_properties(vmx_toolwindows PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
