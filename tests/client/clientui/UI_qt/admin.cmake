# Tests of the administration dialogs (admin/): the channel dialog's
# half and the server administration windows' half each keep a section.
set(_adm ${CMAKE_CURRENT_LIST_DIR}/admin)
if(TARGET vmx_admin)
  # --- channel dialog: codec table, channel widgets, the dialog and its
  # description window
  vmx_add_qtest(NAME admin_codecpresets_test
    SOURCES ${_adm}/tst_codecpresets.cpp LIBS vmx_admin)
  set(_adm_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
  set(_adm_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
  vmx_add_qtest(NAME admin_channeledithelpers_test
    SOURCES ${_adm}/tst_channeledithelpers.cpp LIBS vmx_admin)
  # The dialog on a real server view logged in to the loopback server.
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
    vmx_add_qtest(NAME admin_createchanneldialog_test
      SOURCES ${_adm}/tst_createchanneldialog.cpp ${_adm}/channeldialogfixture.h ${_adm_sv}/liveviewfixture.h
        ${_adm_bridge}/bridgetestserver.cpp ${_adm_bridge}/bridgetestserver.h
      LIBS vmx_admin vmx_serverview_testsupport vmx_loopbackserver)
    # The description window against the tab's real info frame.
    vmx_add_qtest(NAME admin_channeldescriptionwindow_test
      SOURCES ${_adm}/tst_channeldescriptionwindow.cpp ${_adm}/channeldialogfixture.h ${_adm_sv}/liveviewfixture.h
        ${_adm_bridge}/bridgetestserver.cpp ${_adm_bridge}/bridgetestserver.h
      LIBS vmx_admin vmx_serverview_testsupport vmx_loopbackserver)
    # The dialog against the loopback server's own rights and channel rules.
    vmx_add_qtest(NAME admin_channeladminlive_test
      SOURCES ${_adm}/tst_channeladminlive.cpp ${_adm}/channeldialogfixture.h ${_adm_sv}/liveviewfixture.h
        ${_adm_bridge}/bridgetestserver.cpp ${_adm_bridge}/bridgetestserver.h
      LIBS vmx_admin vmx_serverview_testsupport vmx_loopbackserver)
    foreach(t admin_createchanneldialog_test admin_channeldescriptionwindow_test admin_channeladminlive_test)
      if(TARGET ${t})
        target_include_directories(${t} PRIVATE ${_adm_sv} ${_adm_bridge})
      endif()
    endforeach()
  endif()

  # --- server administration windows: tests go here
  # The ban dialogs offscreen on a real settings file: duration and pattern
  # tables, the maximum ban time, presets.
  vmx_add_qtest(NAME admin_bandialog_test
    SOURCES ${_adm}/tst_bandialog.cpp ${_adm}/banfixture.h LIBS vmx_admin)
  # The ban list's model and proxy under the model tester, the name
  # decoding and the hostile list records.
  vmx_add_qtest(NAME admin_banlistmodel_test
    SOURCES ${_adm}/tst_banlistmodel.cpp LIBS vmx_admin)
  # The permission editor's drag lists offscreen: records, drops, menu.
  vmx_add_qtest(NAME admin_dragdroplists_test
    SOURCES ${_adm}/tst_dragdroplists.cpp LIBS vmx_admin)
  foreach(t admin_bandialog_test admin_banlistmodel_test)
    if(TARGET ${t})
      target_include_directories(${t} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    endif()
  endforeach()
  # The ban list window on a real server view logged in to the loopback
  # server.
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
    vmx_add_qtest(NAME admin_banlistlive_test
      SOURCES ${_adm}/tst_banlistlive.cpp ${_adm}/banfixture.h ${CMAKE_CURRENT_LIST_DIR}/serverview/liveviewfixture.h
        ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h
      LIBS vmx_admin vmx_serverview_testsupport vmx_loopbackserver)
    if(TARGET admin_banlistlive_test)
      target_include_directories(admin_banlistlive_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_LIST_DIR}/serverview ${CMAKE_CURRENT_LIST_DIR}/bridge)
    endif()
    # The server query login dialogs on the same kind of view.
    vmx_add_qtest(NAME admin_serverquerylogin_test
      SOURCES ${_adm}/tst_serverquerylogin.cpp ${CMAKE_CURRENT_LIST_DIR}/serverview/liveviewfixture.h
        ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h
      LIBS vmx_admin vmx_serverview_testsupport vmx_loopbackserver)
    if(TARGET admin_serverquerylogin_test)
      target_include_directories(admin_serverquerylogin_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_LIST_DIR}/serverview ${CMAKE_CURRENT_LIST_DIR}/bridge)
    endif()
    # The invitation dialog: its encoding, and the window on such a view.
    vmx_add_qtest(NAME admin_invitationdialog_test
      SOURCES ${_adm}/tst_invitationdialog.cpp ${CMAKE_CURRENT_LIST_DIR}/serverview/liveviewfixture.h
        ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h
      LIBS vmx_admin vmx_serverview_testsupport vmx_loopbackserver)
    if(TARGET admin_invitationdialog_test)
      target_include_directories(admin_invitationdialog_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_LIST_DIR}/serverview ${CMAKE_CURRENT_LIST_DIR}/bridge)
    endif()
    # The complaints window on such a view.
    vmx_add_qtest(NAME admin_complainview_test
      SOURCES ${_adm}/tst_complainview.cpp ${_adm}/banfixture.h ${CMAKE_CURRENT_LIST_DIR}/serverview/liveviewfixture.h
        ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h
      LIBS vmx_admin vmx_serverview_testsupport vmx_loopbackserver)
    if(TARGET admin_complainview_test)
      target_include_directories(admin_complainview_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_LIST_DIR}/serverview ${CMAKE_CURRENT_LIST_DIR}/bridge)
    endif()
    # The privilege key windows on such a view.
    vmx_add_qtest(NAME admin_tokenview_test
      SOURCES ${_adm}/tst_tokenview.cpp ${_adm}/banfixture.h ${CMAKE_CURRENT_LIST_DIR}/serverview/liveviewfixture.h
        ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h
      LIBS vmx_admin vmx_serverview_testsupport vmx_loopbackserver)
    if(TARGET admin_tokenview_test)
      target_include_directories(admin_tokenview_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_LIST_DIR}/serverview ${CMAKE_CURRENT_LIST_DIR}/bridge)
    endif()
    # The temporary server password windows on such a view, the server
    # with a password and a locked channel; a second view logs in with one.
    vmx_add_qtest(NAME admin_temppasswords_test
      SOURCES ${_adm}/tst_temppasswords.cpp ${_adm}/banfixture.h ${CMAKE_CURRENT_LIST_DIR}/serverview/liveviewfixture.h
        ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h
      LIBS vmx_admin vmx_serverview_testsupport vmx_loopbackserver)
    if(TARGET admin_temppasswords_test)
      target_include_directories(admin_temppasswords_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_LIST_DIR}/serverview ${CMAKE_CURRENT_LIST_DIR}/bridge)
    endif()
    # The server groups dialog of a client on such a view, with groups.
    vmx_add_qtest(NAME admin_servergroupclientchange_test
      SOURCES ${_adm}/tst_servergroupclientchange.cpp ${_adm}/banfixture.h
        ${CMAKE_CURRENT_LIST_DIR}/serverview/liveviewfixture.h
        ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h
      LIBS vmx_admin vmx_serverview_testsupport vmx_loopbackserver)
    if(TARGET admin_servergroupclientchange_test)
      target_include_directories(admin_servergroupclientchange_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_LIST_DIR}/serverview ${CMAKE_CURRENT_LIST_DIR}/bridge)
    endif()
    # The channel groups of a client on such a view, with groups.
    vmx_add_qtest(NAME admin_channelgroupsofclient_test
      SOURCES ${_adm}/tst_channelgroupsofclient.cpp ${_adm}/banfixture.h
        ${CMAKE_CURRENT_LIST_DIR}/serverview/liveviewfixture.h
        ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h
      LIBS vmx_admin vmx_serverview_testsupport vmx_loopbackserver)
    if(TARGET admin_channelgroupsofclient_test)
      target_include_directories(admin_channelgroupsofclient_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_LIST_DIR}/serverview ${CMAKE_CURRENT_LIST_DIR}/bridge)
    endif()
    # The client database window on such a view.
    vmx_add_qtest(NAME admin_clientdatabase_test
      SOURCES ${_adm}/tst_clientdatabaselistviewer.cpp ${_adm}/banfixture.h
        ${CMAKE_CURRENT_LIST_DIR}/serverview/liveviewfixture.h
        ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h
      LIBS vmx_admin vmx_serverview_testsupport vmx_loopbackserver)
    if(TARGET admin_clientdatabase_test)
      target_include_directories(admin_clientdatabase_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_LIST_DIR}/serverview ${CMAKE_CURRENT_LIST_DIR}/bridge)
    endif()
    # Screenshots of the windows on a private X server.
    vmx_add_qtest(NAME admin_screens_test XVFB
      SOURCES ${_adm}/tst_adminscreens.cpp ${CMAKE_CURRENT_LIST_DIR}/serverview/liveviewfixture.h
        ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h
      LIBS vmx_admin vmx_serverview_testsupport vmx_loopbackserver
      ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
    if(TARGET admin_screens_test)
      target_include_directories(admin_screens_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_LIST_DIR}/serverview ${CMAKE_CURRENT_LIST_DIR}/bridge)
    endif()
  endif()
endif()
