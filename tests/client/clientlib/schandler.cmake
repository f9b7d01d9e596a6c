# Tests of the server connection handler core. The end-to-end tests link the
# loopback server, which is defined in a folder configured after this one.
set(_scht ${CMAKE_CURRENT_LIST_DIR}/schandler)
if(TARGET vmx_schandler)
  add_library(vmx_schandler_testsupport STATIC ${_scht}/schandlertesthelpers.cpp)
  target_link_libraries(vmx_schandler_testsupport PUBLIC vmx_schandler GTest::gtest)
  foreach(_t dispatch commands queries login)
    vmx_add_test(NAME schandler_${_t}_test SOURCES ${_scht}/schandler_${_t}_test.cpp LIBS vmx_schandler_testsupport)
  endforeach()
  if(TARGET schandler_login_test)  # tests are not made in every tree (fuzz)
    target_link_libraries(schandler_login_test PRIVATE vmx_model_testsupport)
  endif()
  vmx_add_test(NAME pendingtransferstarts_test SOURCES ${_scht}/pendingtransferstarts_test.cpp LIBS vmx_schandler)
  vmx_add_test(NAME schandler_lifetime_test SOURCES ${_scht}/schandler_lifetime_test.cpp
    LIBS vmx_schandler_testsupport LABELS tsan)
  vmx_add_test(NAME schandler_login_e2e_test SOURCES ${_scht}/schandler_login_e2e_test.cpp
    LIBS vmx_schandler_testsupport vmx_loopbackserver LABELS tsan TIMEOUT 300)
endif()
