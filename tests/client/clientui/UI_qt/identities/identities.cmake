# Identities and contacts against the real library, the real secrets file
# and settings database in a configuration folder of each test's own.
set(_vmx_id_t ${CMAKE_CURRENT_LIST_DIR})
if(TARGET vmx_identities)
  # The store, its layout in the secrets file, and the export file.
  vmx_add_qtest(NAME tst_identitystore
    SOURCES ${_vmx_id_t}/tst_identitystore.cpp ${_vmx_id_t}/identitytestsupport.h
    LIBS vmx_identities)
  # The identities dialog: prompts answered from queues, files in the
  # test's own folder.
  vmx_add_qtest(NAME tst_identitymanager
    SOURCES ${_vmx_id_t}/tst_identitymanager.cpp ${_vmx_id_t}/identitytestsupport.h
    LIBS vmx_identities)
  # The security level dialog and its worker thread on the real library.
  vmx_add_qtest(NAME tst_identityquality
    SOURCES ${_vmx_id_t}/tst_identityquality.cpp ${_vmx_id_t}/identitytestsupport.h
    LIBS vmx_identities)
  vmx_add_qtest(NAME tst_phoneticnicknamedialog
    SOURCES ${_vmx_id_t}/tst_phoneticnicknamedialog.cpp
    LIBS vmx_identities)
  # On a private X server: PNGs of the dialogs in <build>/screenshots/.
  vmx_add_qtest(NAME tst_identityscreenshots XVFB
    SOURCES ${_vmx_id_t}/tst_identityscreenshots.cpp ${_vmx_id_t}/identitytestsupport.h
    LIBS vmx_identities)
  # The contact list: defaults, properties, last-seen counting, the stored
  # records (byte-exact and hostile) and the seams it fills.
  vmx_add_qtest(NAME tst_friendfoelist
    SOURCES ${_vmx_id_t}/tst_friendfoelist.cpp
    LIBS vmx_identities SQLite::SQLite3)
  # The contacts window, its tree view and the defaults dialog.
  vmx_add_qtest(NAME tst_friendfoemanager
    SOURCES ${_vmx_id_t}/tst_friendfoemanager.cpp ${_vmx_id_t}/fifowatch.h
    LIBS vmx_identities SQLite::SQLite3)
  # On a private X server: <build>/screenshots/contacts.png.
  vmx_add_qtest(NAME tst_friendfoescreenshots XVFB
    SOURCES ${_vmx_id_t}/tst_friendfoescreenshots.cpp
    LIBS vmx_identities SQLite::SQLite3)
  foreach(_t tst_friendfoelist tst_friendfoemanager tst_friendfoescreenshots)
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${_vmx_id_t}/..)
    endif()
  endforeach()
  foreach(_t tst_identitystore tst_identitymanager tst_identityquality tst_identityscreenshots)
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${_vmx_id_t})
    endif()
  endforeach()
endif()


# The store behind a real server view on the loopback server through the
# real library.
set(_vmx_id_sv ${CMAKE_CURRENT_LIST_DIR}/../serverview)
set(_vmx_id_bridge ${CMAKE_CURRENT_LIST_DIR}/../bridge)
if(TARGET vmx_identities AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_identitylive
    SOURCES ${_vmx_id_t}/tst_identitylive.cpp ${_vmx_id_t}/identitytestsupport.h ${_vmx_id_sv}/liveviewfixture.h
      ${_vmx_id_bridge}/bridgetestserver.cpp ${_vmx_id_bridge}/bridgetestserver.h
    LIBS vmx_identities vmx_serverview_testsupport vmx_loopbackserver)
  vmx_add_qtest(NAME tst_friendfoelive
    SOURCES ${_vmx_id_t}/tst_friendfoelive.cpp ${_vmx_id_t}/identitytestsupport.h ${_vmx_id_sv}/liveviewfixture.h
      ${_vmx_id_bridge}/bridgetestserver.cpp ${_vmx_id_bridge}/bridgetestserver.h
    LIBS vmx_identities vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_friendfoelive)
    target_include_directories(tst_friendfoelive PRIVATE ${_vmx_id_t} ${_vmx_id_t}/.. ${_vmx_id_sv} ${_vmx_id_bridge})
  endif()
  if(TARGET tst_identitylive)
    target_include_directories(tst_identitylive PRIVATE ${_vmx_id_t} ${_vmx_id_sv} ${_vmx_id_bridge})
  endif()
endif()
