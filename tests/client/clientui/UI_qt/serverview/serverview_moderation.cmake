# Server view, moderation: kick, poke, ban, complaint, talk power, priority
# speaker, group membership and permission views, end to end on the
# loopback server with the prompts answered from tables.
set(_vmx_svmod_t ${CMAKE_CURRENT_LIST_DIR})
set(_vmx_svmod_bridge ${CMAKE_CURRENT_LIST_DIR}/../bridge)
if(TARGET vmx_serverview AND TARGET vmx_serverview_testsupport
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_serverviewmoderation
    SOURCES ${_vmx_svmod_t}/tst_serverviewmoderation.cpp ${_vmx_svmod_t}/liveviewfixture.h
            ${_vmx_svmod_bridge}/bridgetestserver.cpp ${_vmx_svmod_bridge}/bridgetestserver.h
    LIBS vmx_serverview vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_serverviewmoderation)
    target_include_directories(tst_serverviewmoderation PRIVATE ${_vmx_svmod_t} ${_vmx_svmod_bridge})
  endif()
endif()
