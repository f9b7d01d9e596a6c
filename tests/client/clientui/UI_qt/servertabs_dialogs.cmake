# The per-server windows (connection info of the server and of a client, the
# virtual server editor) on a real view, the real library and the loopback
# server; their pictures under a private X server.
set(_vmx_dlg_t ${CMAKE_CURRENT_LIST_DIR}/servertabs)
set(_vmx_dlg_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
set(_vmx_dlg_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
# The server view's test support is defined by a file included after this one.
function(_vmx_add_serverwindows_tests)
if(TARGET vmx_servertabs AND TARGET vmx_serverview_testsupport
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  foreach(_t tst_connectioninfowindows tst_virtualservereditdialog)
    vmx_add_qtest(NAME ${_t}
      SOURCES ${_vmx_dlg_t}/${_t}.cpp ${_vmx_dlg_t}/serverwindowsfixture.h ${_vmx_dlg_sv}/liveviewfixture.h
              ${_vmx_dlg_bridge}/bridgetestserver.cpp ${_vmx_dlg_bridge}/bridgetestserver.h
      LIBS vmx_servertabs vmx_serverview_testsupport vmx_loopbackserver)
  endforeach()
  vmx_add_qtest(NAME tst_serverwindows_screenshots
    SOURCES ${_vmx_dlg_t}/tst_serverwindows_screenshots.cpp ${_vmx_dlg_t}/serverwindowsfixture.h
            ${_vmx_dlg_sv}/liveviewfixture.h
            ${_vmx_dlg_bridge}/bridgetestserver.cpp ${_vmx_dlg_bridge}/bridgetestserver.h
    LIBS vmx_servertabs vmx_serverview_testsupport vmx_loopbackserver
    XVFB
    # No session bus: libdbus's failed autolaunch leaves a buffer behind.
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  foreach(_t tst_connectioninfowindows tst_virtualservereditdialog tst_serverwindows_screenshots)
    if(TARGET ${_t})
      # The windows' headers include their generated forms.
      target_include_directories(${_t} PRIVATE ${_vmx_dlg_t} ${_vmx_dlg_sv} ${_vmx_dlg_bridge}
        $<TARGET_PROPERTY:vmx_servertabs,BINARY_DIR>/vmx_servertabs_autogen/include)
    endif()
  endforeach()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_serverwindows_tests)
