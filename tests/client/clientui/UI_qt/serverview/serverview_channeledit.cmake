# Server view, channel editing: create, edit, move, order and delete on the
# real view and library against the loopback server, the channel dialog and
# the file peek answered by recording doubles.
set(_vmx_svce_t ${CMAKE_CURRENT_LIST_DIR})
set(_vmx_svce_bridge ${CMAKE_CURRENT_LIST_DIR}/../bridge)
# The test doubles' library is defined by serverview_core.cmake, read after
# this file; its name resolves when the build is generated.
if(TARGET vmx_serverview AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_serverview_channeledit
    SOURCES ${_vmx_svce_t}/tst_serverview_channeledit.cpp ${_vmx_svce_t}/liveviewfixture.h
            ${_vmx_svce_bridge}/bridgetestserver.cpp ${_vmx_svce_bridge}/bridgetestserver.h
    LIBS vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_serverview_channeledit)
    target_include_directories(tst_serverview_channeledit PRIVATE ${_vmx_svce_t} ${_vmx_svce_bridge})
  endif()
endif()
