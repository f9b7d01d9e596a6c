# Tests of the application shell. Sources live in shell/ beside this file.
set(_shell ${CMAKE_CURRENT_LIST_DIR}/shell)
set(_shell_log ${_shell}/logcapture.cpp ${_shell}/logcapture.h)

vmx_add_qtest(NAME shell_serverlink_test
  SOURCES ${_shell}/tst_serverlink.cpp ${_shell_log} LIBS vmx_shell)
vmx_add_qtest(NAME shell_linkopener_test
  SOURCES ${_shell}/tst_linkopener.cpp ${_shell_log} LIBS vmx_shell)

# The hand-over runs between two real processes: the test starts this
# helper as the running client and as the second start.
vmx_add_qtest(NAME shell_singleinstance_test
  SOURCES ${_shell}/tst_singleinstance.cpp LIBS vmx_shell)
if(TARGET shell_singleinstance_test)
  add_executable(shell_singleinstance_helper ${_shell}/helper_singleinstance.cpp)
  target_link_libraries(shell_singleinstance_helper PRIVATE vmx_shell)
  set_target_properties(shell_singleinstance_helper PROPERTIES AUTOMOC ON)
  add_dependencies(shell_singleinstance_test shell_singleinstance_helper)
  target_compile_definitions(shell_singleinstance_test PRIVATE
    SHELL_INSTANCE_HELPER="$<TARGET_FILE:shell_singleinstance_helper>")
endif()

foreach(t shell_serverlink_test shell_linkopener_test)
  if(TARGET ${t})
    target_include_directories(${t} PRIVATE ${_shell})
  endif()
endforeach()

vmx_add_qtest(NAME shell_widgets_test
  SOURCES ${_shell}/tst_shellwidgets.cpp LIBS vmx_shell)

# Tray presence belongs to X11: a private Xvfb, where the test itself owns
# the tray selection when it needs a tray.
find_library(VMX_XCB_LIBRARY xcb)
if(VMX_XCB_LIBRARY)
  vmx_add_qtest(NAME shell_trayicon_test XVFB
    SOURCES ${_shell}/tst_trayicon.cpp LIBS vmx_shell ${VMX_XCB_LIBRARY})
  vmx_add_qtest(NAME shell_platformx11_test XVFB
    SOURCES ${_shell}/tst_platformx11.cpp LIBS vmx_shell ${VMX_XCB_LIBRARY})
endif()

vmx_add_qtest(NAME shell_platform_test
  SOURCES ${_shell}/tst_platform.cpp ${_shell}/recordingtarget.h ${_shell_log} LIBS vmx_shell)
if(TARGET shell_platform_test)
  target_include_directories(shell_platform_test PRIVATE ${_shell})
endif()

# Standby and session lock over a private D-Bus daemon started by the test.
vmx_add_qtest(NAME shell_sessionwatcher_test
  SOURCES ${_shell}/tst_sessionwatcher.cpp ${_shell}/recordingtarget.h ${_shell}/fakelogind.h LIBS vmx_shell)
if(TARGET shell_sessionwatcher_test)
  target_include_directories(shell_sessionwatcher_test PRIVATE ${_shell})
endif()

# The Help menu's web entries, with a handler double and, on a private X
# server, with the desktop's handler (a stub xdg-open that records its
# argument).
vmx_add_qtest(NAME shell_helplinks_test XVFB
  SOURCES ${_shell}/tst_helplinks.cpp LIBS vmx_shell)
