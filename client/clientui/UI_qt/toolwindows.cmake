# Tool windows (toolwindows/): the update and news check with the updater,
# the update dialog and starter, the change log and news pages, the about
# box, the style sheet inspector, the public server-list browser, the URL
# catcher with its window, the server log window with its highlight and
# exclude-filter dialogs, and the plug-in dialog.
if(NOT TARGET vmx_uifoundation OR NOT TARGET vmx_shell OR NOT TARGET vmx_bookmarks OR NOT TARGET vmx_serverlist
   OR NOT TARGET vmx_serverview)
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
  # --- server log window, its dialogs, stored forms and widgets
  ${_vmx_tw}/serverlogentry.cpp
  ${_vmx_tw}/serverlogentry.h
  ${_vmx_tw}/logtypesetter.cpp
  ${_vmx_tw}/logtypesetter.h
  ${_vmx_tw}/logtextedit.cpp
  ${_vmx_tw}/logtextedit.h
  ${_vmx_tw}/loghighlightcombobox.cpp
  ${_vmx_tw}/loghighlightcombobox.h
  ${_vmx_tw}/serverlogcolordelegate.cpp
  ${_vmx_tw}/serverlogcolordelegate.h
  ${_vmx_tw}/serverlogviewhighlightdialog.cpp
  ${_vmx_tw}/serverlogviewhighlightdialog.h
  ${_vmx_tw}/serverlogviewhighlightdialog.ui
  ${_vmx_tw}/serverlogviewfilterdialog.ui
  ${_vmx_tw}/serverlogview.cpp
  ${_vmx_tw}/serverlogview.h
  ${_vmx_tw}/serverlogview.ui
  # --- the hotkey push button's storing step, the sound setup's device box
  ${_vmx_tw}/hotkeyrecording.cpp
  ${_vmx_tw}/hotkeyrecording.h
  ${_vmx_tw}/devicecombobox.cpp
  ${_vmx_tw}/devicecombobox.h
  # --- the plug-in dialog and the thread a plug-in configures itself on
  ${_vmx_tw}/plugindialog.cpp
  ${_vmx_tw}/plugindialog.h
  ${_vmx_tw}/plugindialog.ui
  ${_vmx_tw}/pluginconfigurethread.cpp
  ${_vmx_tw}/pluginconfigurethread.h
  # --- the client log: its buffer and window
  ${_vmx_tw}/clientlogrecord.h
  ${_vmx_tw}/clientlogdata.cpp
  ${_vmx_tw}/clientlogdata.h
  ${_vmx_tw}/clientlogview.cpp
  ${_vmx_tw}/clientlogview.h
  ${_vmx_tw}/clientlogview.ui
  # --- avatars: cache, downloads, the own upload, removals on the server
  ${_vmx_tw}/avatarmanager.cpp
  ${_vmx_tw}/avatarmanager.h
  # --- the in-game overlay's monitor and the own badges' overlay entry
  ${_vmx_tw}/overwolf.cpp
  ${_vmx_tw}/overwolf.h
  # --- the seams the main window calls through
  ${_vmx_tw}/toolwindowsseams.cpp
  ${_vmx_tw}/toolwindowsseams.h
)
add_library(vmx_toolwindows ${VMX_UI_LIBRARY_TYPE} ${VMX_TOOLWINDOWS_SOURCES})
target_include_directories(vmx_toolwindows PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vmx_toolwindows PUBLIC vmx_serverlist vmx_bookmarks vmx_shell vmx_uifoundation
  vmx_serverview vmx_bridge
  Qt6::Core Qt6::Widgets Qt6::Network)
# The default identity for connections made from the server list.
if(TARGET vmx_identities)
  target_link_libraries(vmx_toolwindows PUBLIC vmx_identities)
endif()
# The hotkey records and the push button whose recordings are stored here.
target_link_libraries(vmx_toolwindows PUBLIC vmx_hotkeys)
set_target_properties(vmx_toolwindows PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)

# The program's change log and the news pages of this version, beside the
# programs in the build's bin/ as the data folder holds them when installed
# (packaging/CMakeLists.txt installs both into share/vmxclient/).
if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(_vmx_tw_program_dir ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
else()
  set(_vmx_tw_program_dir ${CMAKE_BINARY_DIR}/bin)
endif()
file(GLOB_RECURSE _vmx_tw_news RELATIVE ${_vmx_tw}/data CONFIGURE_DEPENDS ${_vmx_tw}/data/news/*)
set(_vmx_tw_data_outputs)
foreach(_file IN ITEMS changelog.txt ${_vmx_tw_news})
  get_filename_component(_dir ${_vmx_tw_program_dir}/${_file} DIRECTORY)
  add_custom_command(OUTPUT ${_vmx_tw_program_dir}/${_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_dir}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_vmx_tw}/data/${_file} ${_vmx_tw_program_dir}/${_file}
    DEPENDS ${_vmx_tw}/data/${_file}
    VERBATIM)
  list(APPEND _vmx_tw_data_outputs ${_vmx_tw_program_dir}/${_file})
endforeach()
add_custom_target(vmx_toolwindows_data ALL DEPENDS ${_vmx_tw_data_outputs})
add_dependencies(vmx_toolwindows vmx_toolwindows_data)
set_property(GLOBAL APPEND PROPERTY VMX_PROGRAM_DATA_FOLDERS news)
set_property(GLOBAL APPEND PROPERTY VMX_PROGRAM_DATA_FILES changelog.txt)
