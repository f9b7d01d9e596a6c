# Notification handling of the server connection handler, driven through its
# command dispatcher with injected command texts.
set(VMX_NOTIFY_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/schandler_notify)
if(TARGET vmx_schandler)
  vmx_add_test(NAME schandler_notify_test
    SOURCES
      ${VMX_NOTIFY_TEST_DIR}/notifytesthelpers.cpp
      ${VMX_NOTIFY_TEST_DIR}/test_notify_clients.cpp
      ${VMX_NOTIFY_TEST_DIR}/test_notify_channels.cpp
      ${VMX_NOTIFY_TEST_DIR}/test_notify_server.cpp
      ${VMX_NOTIFY_TEST_DIR}/test_notify_files.cpp
      ${VMX_NOTIFY_TEST_DIR}/test_notify_groups.cpp
      ${VMX_NOTIFY_TEST_DIR}/test_notify_lists.cpp
      ${VMX_NOTIFY_TEST_DIR}/test_notify_logging.cpp
      ${VMX_NOTIFY_TEST_DIR}/test_notify_bare.cpp
      ${CMAKE_CURRENT_LIST_DIR}/schandler/schandlertesthelpers.cpp
    LIBS vmx_schandler)
endif()
