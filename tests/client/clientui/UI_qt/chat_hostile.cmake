# Hostile text end to end: the loopback server's text messages, nicknames and
# offline bodies through the real library, server view and chat tab widget.
# One executable; each place runs as a test of its own (VMX_HOSTILE_PLACE),
# on a connection of its own built once, so ctest runs the places side by
# side. tst_chathostile is the server chat's.
# The server view's test support is defined by a file read after this one.
function(_vmx_add_chat_hostile_test)
set(_chh ${CMAKE_CURRENT_LIST_DIR}/chat)
set(_chh_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
set(_chh_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
if(TARGET vmx_chat AND TARGET vmx_serverview_testsupport
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_chathostile
    SOURCES ${_chh}/tst_chathostile.cpp ${_chh_sv}/liveviewfixture.h
            ${_chh_bridge}/bridgetestserver.cpp ${_chh_bridge}/bridgetestserver.h
    LIBS vmx_chat vmx_serverview_testsupport vmx_loopbackserver
    ENV VMX_HOSTILE_PLACE=server)
  if(TARGET tst_chathostile)
    target_include_directories(tst_chathostile PRIVATE ${_chh_sv} ${_chh_bridge})
    if(TARGET vmx_default_icons)
      add_dependencies(tst_chathostile vmx_default_icons)
    endif()
    foreach(_place channel private nickname offline-plain offline-xml)
      add_test(NAME tst_chathostile_${_place}
        COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-qtest.sh offscreen $<TARGET_FILE:tst_chathostile>)
      set_tests_properties(tst_chathostile_${_place} PROPERTIES TIMEOUT 300
        ENVIRONMENT "VMX_SOURCE_DIR=${CMAKE_SOURCE_DIR};VMX_BINARY_DIR=${CMAKE_BINARY_DIR};VMX_HOSTILE_PLACE=${_place};VMX_TEST_NAME=tst_chathostile_${_place}")
    endforeach()
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_chat_hostile_test)
