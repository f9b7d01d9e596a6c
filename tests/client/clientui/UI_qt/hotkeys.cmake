# Tests of the hotkeys: records and stored profiles on a real settings file,
# the key bindings manager driven poll by poll, the same under concurrent
# use (thread sanitizer), and the X11 backend on a private X server with
# keys sent through XTest.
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
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(VMX_XTST_TEST IMPORTED_TARGET xtst x11)
  endif()
  if(VMX_XTST_TEST_FOUND)
    vmx_add_qtest(NAME hotkeys_x11input_test
      SOURCES ${_hk}/tst_x11input.cpp ${_hk}/logcapture.h ${_hk}/evdevpipe.h
      LIBS vmx_hotkeys PkgConfig::VMX_XTST_TEST XVFB)
  endif()
  foreach(t hotkeys_conversion_test hotkeys_queries_test hotkeys_evdevreader_test hotkeys_records_test hotkeys_keybindings_test hotkeys_keybindings_threads_test hotkeys_x11input_test)
    if(TARGET ${t})
      target_include_directories(${t} PRIVATE ${_hk})
    endif()
  endforeach()
endif()
