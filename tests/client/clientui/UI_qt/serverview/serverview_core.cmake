# Server view: object, wiring, connecting, status, errors, prompts, timers,
# post-connect, disconnect and own-client requests; the test doubles the
# other server view tests share live in support/.
set(_svc ${CMAKE_CURRENT_LIST_DIR})
if(TARGET vmx_serverview)
  add_library(vmx_serverview_testsupport STATIC
    ${_svc}/support/recordingseams.cpp ${_svc}/support/recordingseams.h)
  target_include_directories(vmx_serverview_testsupport PUBLIC ${_svc}/support)
  target_link_libraries(vmx_serverview_testsupport PUBLIC vmx_serverview Qt6::Test)
  set_target_properties(vmx_serverview_testsupport PROPERTIES AUTOMOC ON)
endif()

# The real view and library against the loopback server.
set(_svc_bridge ${CMAKE_CURRENT_LIST_DIR}/../bridge)
if(TARGET vmx_serverview AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_serverview_connect
    SOURCES ${_svc}/tst_serverview_connect.cpp ${_svc_bridge}/bridgetestserver.cpp ${_svc_bridge}/bridgetestserver.h
    LIBS vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_serverview_connect)
    target_include_directories(tst_serverview_connect PRIVATE ${_svc_bridge})
  endif()
endif()
if(TARGET vmx_serverview AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_serverview_wiring
    SOURCES ${_svc}/tst_serverview_wiring.cpp ${_svc_bridge}/bridgetestserver.cpp ${_svc_bridge}/bridgetestserver.h
    LIBS vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_serverview_wiring)
    target_include_directories(tst_serverview_wiring PRIVATE ${_svc_bridge})
  endif()
endif()
if(TARGET vmx_serverview AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_serverview_screenshot
    SOURCES ${_svc}/tst_serverview_screenshot.cpp ${_svc_bridge}/bridgetestserver.cpp ${_svc_bridge}/bridgetestserver.h
    LIBS vmx_serverview_testsupport vmx_loopbackserver
    XVFB)
  if(TARGET tst_serverview_screenshot)
    target_include_directories(tst_serverview_screenshot PRIVATE ${_svc_bridge})
  endif()
endif()
if(TARGET vmx_serverview)
  vmx_add_qtest(NAME tst_serverview_support
    SOURCES ${_svc}/tst_serverview_support.cpp
    LIBS vmx_serverview)
endif()

# The view's window seam on the real main window.
if(TARGET vmx_serverview)
  vmx_add_qtest(NAME tst_svmainwindowadapter
    SOURCES ${_svc}/tst_svmainwindowadapter.cpp
    LIBS vmx_serverview_testsupport)
endif()
