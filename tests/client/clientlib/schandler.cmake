# Tests of the server connection handler core.
set(_scht ${CMAKE_CURRENT_LIST_DIR}/schandler)
if(TARGET vmx_schandler)
  add_library(vmx_schandler_testsupport STATIC ${_scht}/schandlertesthelpers.cpp)
  target_link_libraries(vmx_schandler_testsupport PUBLIC vmx_schandler GTest::gtest)
  vmx_add_test(NAME schandler_dispatch_test
    SOURCES ${_scht}/schandler_dispatch_test.cpp
    LIBS vmx_schandler_testsupport)
  vmx_add_test(NAME schandler_commands_test
    SOURCES ${_scht}/schandler_commands_test.cpp
    LIBS vmx_schandler_testsupport)
endif()
# The loopback server is defined in a folder configured after this one.
if(TARGET vmx_schandler)
  vmx_add_test(NAME schandler_login_e2e_test
    SOURCES ${_scht}/schandler_login_e2e_test.cpp
    LIBS vmx_schandler_testsupport vmx_loopbackserver
    LABELS tsan
    TIMEOUT 300)
endif()
