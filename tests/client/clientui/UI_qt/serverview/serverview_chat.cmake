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
