# Tests of the hotkeys: records and stored profiles on a real settings file,
# the key bindings manager driven poll by poll, the same under concurrent
# use (thread sanitizer), and the X11 backend on a private X server with
# keys sent through XTest; the program's hotkey thread end to end with the
# real main window there; the device-change notifier; plug-in hotkey
# recordings with a real test plug-in.
set(_hk ${CMAKE_CURRENT_LIST_DIR}/hotkeys)
if(TARGET vmx_hotkeys)
  vmx_add_qtest(NAME hotkeys_records_test
    SOURCES ${_hk}/tst_hotkeyrecords.cpp ${_hk}/logcapture.h LIBS vmx_hotkeys)
  vmx_add_qtest(NAME hotkeys_conversion_test
    SOURCES ${_hk}/tst_hotkeyconversion.cpp LIBS vmx_hotkeys)
  vmx_add_qtest(NAME hotkeys_queries_test
    SOURCES ${_hk}/tst_hotkeyqueries.cpp LIBS vmx_hotkeys)
  vmx_add_qtest(NAME hotkeys_keybindings_test
    SOURCES ${_hk}/tst_keybindings.cpp ${_hk}/logcapture.h ${_hk}/scriptedinput.h LIBS vmx_hotkeys)
  vmx_add_qtest(NAME hotkeys_keybindings_threads_test
    SOURCES ${_hk}/tst_keybindings_threads.cpp ${_hk}/scriptedinput.h LIBS vmx_hotkeys
    LABELS tsan)
  vmx_add_qtest(NAME hotkeys_evdevreader_test
    SOURCES ${_hk}/tst_evdevreader.cpp ${_hk}/evdevpipe.h LIBS vmx_hotkeys)
  vmx_add_qtest(NAME hotkeys_devicechange_test
    SOURCES ${_hk}/tst_devicechange.cpp LIBS vmx_hotkeys)
  vmx_add_qtest(NAME hotkeys_pluginwrapper_test
    SOURCES ${_hk}/tst_pluginhotkeywrapper.cpp LIBS vmx_hotkeys ${CMAKE_DL_LIBS})
  if(TARGET hotkeys_pluginwrapper_test)
    add_library(vmxhk_testplugin MODULE ${_hk}/hotkeytestplugin.cpp)
    target_include_directories(vmxhk_testplugin PRIVATE
      ${CMAKE_SOURCE_DIR}/client/clientui/include ${CMAKE_SOURCE_DIR}/client/clientlib/include)
    set_target_properties(vmxhk_testplugin PROPERTIES PREFIX "" SUFFIX ".so" OUTPUT_NAME hotkeytest
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/hotkeys_plugin)
    add_dependencies(hotkeys_pluginwrapper_test vmxhk_testplugin)
    target_compile_definitions(hotkeys_pluginwrapper_test PRIVATE
      VMX_HOTKEY_TEST_PLUGIN="$<TARGET_FILE:vmxhk_testplugin>")
  endif()
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(VMX_XTST_TEST IMPORTED_TARGET xtst x11)
  endif()
  if(VMX_XTST_TEST_FOUND)
    vmx_add_qtest(NAME hotkeys_x11input_test
      SOURCES ${_hk}/tst_x11input.cpp ${_hk}/logcapture.h ${_hk}/evdevpipe.h
      LIBS vmx_hotkeys PkgConfig::VMX_XTST_TEST XVFB)
    vmx_add_qtest(NAME hotkeys_service_test
      SOURCES ${_hk}/tst_hotkeyservice.cpp LIBS vmx_hotkeys PkgConfig::VMX_XTST_TEST XVFB
      # No session bus: libdbus's failed autolaunch leaves a buffer behind.
      ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  endif()
  foreach(t hotkeys_conversion_test hotkeys_queries_test hotkeys_evdevreader_test hotkeys_records_test hotkeys_keybindings_test hotkeys_keybindings_threads_test hotkeys_x11input_test hotkeys_devicechange_test hotkeys_pluginwrapper_test hotkeys_service_test)
    if(TARGET ${t})
      target_include_directories(${t} PRIVATE ${_hk})
    endif()
  endforeach()
endif()

# The hotkey setup windows: the profile choice offscreen, the key recorder
# and the hotkey push button on a private X server with XTest keys.
if(TARGET vmx_hotkeys)
  vmx_add_qtest(NAME hotkeys_msgdialog_test
    SOURCES ${_hk}/tst_hotkeymsgdialog.cpp LIBS vmx_hotkeys)
  vmx_add_qtest(NAME hotkeys_tree_test
    SOURCES ${_hk}/tst_hotkeystree.cpp LIBS vmx_hotkeys)
  vmx_add_qtest(NAME hotkeys_table_test
    SOURCES ${_hk}/tst_hotkeytable.cpp LIBS vmx_hotkeys)
  # The hotkey dialog and the Hotkeys page, offscreen on a settings file.
  vmx_add_qtest(NAME hotkeys_dialog_test
    SOURCES ${_hk}/tst_hotkeydialog.cpp ${_hk}/hotkeysetupfixture.h LIBS vmx_hotkeys)
  vmx_add_qtest(NAME hotkeys_setup_test
    SOURCES ${_hk}/tst_hotkeyssetup.cpp ${_hk}/hotkeysetupfixture.h LIBS vmx_hotkeys)
  vmx_add_qtest(NAME hotkeys_serverview_test
    SOURCES ${_hk}/tst_serverviewhotkeys.cpp ${_hk}/hotkeysetupfixture.h LIBS vmx_hotkeys)
  vmx_add_qtest(NAME hotkeys_screenshots_test
    SOURCES ${_hk}/tst_hotkeyscreenshots.cpp ${_hk}/hotkeysetupfixture.h LIBS vmx_hotkeys XVFB
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(VMX_XTST_TEST_FOUND)
    vmx_add_qtest(NAME hotkeys_pagekeys_test
      SOURCES ${_hk}/tst_hotkeyspagekeys.cpp ${_hk}/hotkeysetupfixture.h LIBS vmx_hotkeys PkgConfig::VMX_XTST_TEST XVFB
      ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
    vmx_add_qtest(NAME hotkeys_recorder_test
      SOURCES ${_hk}/tst_recorderlabel.cpp LIBS vmx_hotkeys PkgConfig::VMX_XTST_TEST XVFB
      # No session bus: libdbus's failed autolaunch leaves a buffer behind.
      ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  endif()
  foreach(t hotkeys_msgdialog_test hotkeys_tree_test hotkeys_table_test hotkeys_recorder_test hotkeys_dialog_test hotkeys_setup_test hotkeys_serverview_test hotkeys_screenshots_test hotkeys_pagekeys_test)
    if(TARGET ${t})
      target_include_directories(${t} PRIVATE ${_hk})
    endif()
  endforeach()
endif()

# End to end: the real main window and server tabs with a real server view
# on the loopback server, keys sent through XTest on a private X server.
# The server view's test support is defined by a file included later.
set(_hk_live ${CMAKE_CURRENT_LIST_DIR}/hotkeys)
set(_hk_live_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
set(_hk_live_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
function(_vmx_add_hotkeys_live_test)
  if(TARGET vmx_hotkeys AND TARGET vmx_servertabs AND TARGET vmx_serverview_testsupport AND TARGET vmxhk_testplugin
     AND VMX_XTST_TEST_FOUND AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
    vmx_add_qtest(NAME hotkeys_live_test
      SOURCES ${_hk_live}/tst_hotkeyslive.cpp ${_hk_live}/hotkeysetupfixture.h ${_hk_live_sv}/liveviewfixture.h
              ${_hk_live_bridge}/bridgetestserver.cpp ${_hk_live_bridge}/bridgetestserver.h
      LIBS vmx_hotkeys vmx_servertabs vmx_serverview_testsupport vmx_loopbackserver PkgConfig::VMX_XTST_TEST XVFB
      ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
    if(TARGET hotkeys_live_test)
      target_include_directories(hotkeys_live_test PRIVATE ${_hk_live} ${_hk_live_sv} ${_hk_live_bridge})
      add_dependencies(hotkeys_live_test vmxhk_testplugin)
      target_compile_definitions(hotkeys_live_test PRIVATE
        VMX_HOTKEY_TEST_PLUGIN="$<TARGET_FILE:vmxhk_testplugin>")
      if(TARGET soundbackend_file)
        add_dependencies(hotkeys_live_test soundbackend_file)
      endif()
      # The push button's recordings are stored by the tool windows.
      if(TARGET vmx_toolwindows)
        target_link_libraries(hotkeys_live_test PRIVATE vmx_toolwindows)
        target_compile_definitions(hotkeys_live_test PRIVATE VMX_HOTKEY_RECORDING_STORED=1)
      endif()
      # The recording again from the options' capture page.
      if(TARGET vmx_toolwindows AND TARGET vmx_soundsetup)
        target_link_libraries(hotkeys_live_test PRIVATE vmx_soundsetup)
        target_compile_definitions(hotkeys_live_test PRIVATE VMX_HOTKEY_CAPTURE_PAGE=1)
      endif()
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_hotkeys_live_test)

# Hotkeys for whisper lists and sound packs end to end: the real main window
# and options window with the program's services, two tabs on a loopback
# server, the talker's capture on the file backend. Defined after the
# program's target is (as mainwindow_e2e.cmake).
function(_vmx_add_hotkeys_mainwindow_test)
  if(TARGET vmx_program AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
    set(_here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    vmx_add_qtest(NAME hotkeys_mainwindow_test
      SOURCES ${_here}/hotkeys/tst_hotkeysmainwindow.cpp ${_here}/identities/mainwindowsession.h
      LIBS vmx_program vmx_loopbackserver XVFB
      ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
    if(TARGET hotkeys_mainwindow_test)
      target_include_directories(hotkeys_mainwindow_test PRIVATE ${_here}/identities)
      foreach(_dep soundbackend_file vmx_default_icons vmx_sound_packs)
        if(TARGET ${_dep})
          add_dependencies(hotkeys_mainwindow_test ${_dep})
        endif()
      endforeach()
    endif()
  endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_hotkeys_mainwindow_test)
