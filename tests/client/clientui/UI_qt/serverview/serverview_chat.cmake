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
