# Server view context actions and menus: the action set, the enabled rules,
# the menu builders and the windows the context slots open, offline and on
# the real library against the loopback server; the open client menu as a
# picture under a private X server.
set(_vmx_svact_t ${CMAKE_CURRENT_LIST_DIR})
set(_vmx_svact_bridge ${CMAKE_CURRENT_LIST_DIR}/../bridge)
# The shared doubles (serverview_core.cmake) are added after this file; the
# target name resolves when the build is generated.
if(TARGET vmx_serverview AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  foreach(_t tst_serverview_actions tst_serverview_actionslive tst_serverview_clientmenu)
    set(_extra)
    if(_t STREQUAL "tst_serverview_clientmenu")
      set(_extra XVFB)
    endif()
    vmx_add_qtest(NAME ${_t}
      SOURCES ${_vmx_svact_t}/${_t}.cpp ${_vmx_svact_t}/actionsfixture.h ${_vmx_svact_t}/liveviewfixture.h
              ${_vmx_svact_bridge}/bridgetestserver.cpp ${_vmx_svact_bridge}/bridgetestserver.h
      LIBS vmx_serverview_testsupport vmx_loopbackserver
      TIMEOUT 900 ${_extra})
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${_vmx_svact_t} ${_vmx_svact_bridge})
    endif()
  endforeach()
endif()
