# Server view, subscriptions, chat, client ids, devices and files (sources in
# serverview/ beside this file).
set(_vmx_svchat_t ${CMAKE_CURRENT_LIST_DIR})
set(_vmx_svchat_src ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/serverview)
if(TARGET vmx_uifoundation)
  # The cache file class stands on the foundation alone.
  vmx_add_qtest(NAME tst_subscriptioncache
    SOURCES ${_vmx_svchat_t}/tst_subscriptioncache.cpp
            ${_vmx_svchat_src}/subscriptioncache.cpp ${_vmx_svchat_src}/subscriptioncache.h
    LIBS vmx_uifoundation)
endif()
if(TARGET vmx_bridge)
  # Client-id lookups over a real answer list; the library is not initialised
  # here, so every request is refused and the answers are played by hand.
  vmx_add_qtest(NAME tst_clientidcallbacks
    SOURCES ${_vmx_svchat_t}/tst_clientidcallbacks.cpp
            ${_vmx_svchat_src}/clientidcallbacks.cpp ${_vmx_svchat_src}/clientidcallbacks.h
    LIBS vmx_bridge)
endif()
# The view end to end: the real library on the loopback server.
set(_vmx_svchat_bridge ${CMAKE_CURRENT_LIST_DIR}/../bridge)
if(TARGET vmx_serverview AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_serverviewchat
    SOURCES ${_vmx_svchat_t}/tst_serverviewchat.cpp ${_vmx_svchat_t}/liveviewfixture.h ${_vmx_svchat_t}/librarylog.h
            ${_vmx_svchat_bridge}/bridgetestserver.cpp ${_vmx_svchat_bridge}/bridgetestserver.h
    LIBS vmx_serverview vmx_serverview_testsupport vmx_loopbackserver)
  vmx_add_qtest(NAME tst_serverviewpluginthread
    SOURCES ${_vmx_svchat_t}/tst_serverviewpluginthread.cpp ${_vmx_svchat_t}/liveviewfixture.h
            ${_vmx_svchat_bridge}/bridgetestserver.cpp ${_vmx_svchat_bridge}/bridgetestserver.h
    LIBS vmx_serverview vmx_serverview_testsupport vmx_loopbackserver
    LABELS tsan
    # The library's socket threads still run when the test process ends (the
    # library lives to the end of the process); posted events cross threads
    # inside the uninstrumented Qt (bridge/tsan.supp).
    ENV "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:report_thread_leaks=0:suppressions=${CMAKE_CURRENT_LIST_DIR}/../bridge/tsan.supp")
  # The own client's state, the recorder's start and stop, and the stages
  # of building a view.
  vmx_add_qtest(NAME tst_serverviewownclient
    SOURCES ${_vmx_svchat_t}/tst_serverviewownclient.cpp ${_vmx_svchat_t}/liveviewfixture.h ${_vmx_svchat_t}/librarylog.h
            ${_vmx_svchat_bridge}/bridgetestserver.cpp ${_vmx_svchat_bridge}/bridgetestserver.h
    LIBS vmx_serverview vmx_serverview_testsupport vmx_loopbackserver)
  foreach(_t tst_serverviewchat tst_serverviewpluginthread tst_serverviewownclient)
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${_vmx_svchat_t} ${_vmx_svchat_bridge})
    endif()
  endforeach()
endif()
