# Tests of the library event bridge. Sources live in bridge/ beside this file.
set(_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
set(_bridge_server ${_bridge}/bridgetestserver.cpp ${_bridge}/bridgetestserver.h)

if(TARGET vmx_bridge AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME bridge_callbacks_test
    SOURCES ${_bridge}/tst_bridgecallbacks.cpp ${_bridge_server}
    LIBS vmx_bridge vmx_loopbackserver)
  vmx_add_qtest(NAME bridge_e2e_test
    SOURCES ${_bridge}/tst_bridge_e2e.cpp ${_bridge_server}
    LIBS vmx_bridge vmx_loopbackserver)
  foreach(t bridge_callbacks_test bridge_e2e_test)
    if(TARGET ${t})
      target_include_directories(${t} PRIVATE ${_bridge})
    endif()
  endforeach()
endif()

# Under the thread sanitizer the hand-over inside Qt's event queue is
# suppressed (see tsan.supp); everything else reports.
set(_bridge_tsan "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${_bridge}/tsan.supp")
if(TARGET vmx_bridge)
  vmx_add_qtest(NAME bridge_jumppadthreads_test
    SOURCES ${_bridge}/tst_jumppadthreads.cpp
    LIBS vmx_bridge
    LABELS tsan
    ENV ${_bridge_tsan})
  vmx_add_qtest(NAME bridge_lifecycle_test
    SOURCES ${_bridge}/tst_bridgelifecycle.cpp
    LIBS vmx_bridge)
  vmx_add_qtest(NAME bridge_errorcallbacklist_test
    SOURCES ${_bridge}/tst_errorcallbacklist.cpp
    LIBS vmx_bridge
    LABELS tsan
    ENV ${_bridge_tsan})
endif()
