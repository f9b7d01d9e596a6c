# Tests of the basic permission page and its templates, offscreen over a
# fed permission manager with a stand-in tab.
set(_permtpl ${CMAKE_CURRENT_LIST_DIR}/permissions)
if(TARGET vmx_permtemplates)
  vmx_add_qtest(NAME permissions_templates_test
    SOURCES ${_permtpl}/tst_permtemplates.cpp LIBS vmx_permtemplates)
endif()
# The page in the permissions window of a real server view on the loopback
# server through the real library.
set(_permtpl_sv ${CMAKE_CURRENT_LIST_DIR}/serverview)
set(_permtpl_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge)
if(TARGET vmx_permtemplates AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME permissions_templates_live_test
    SOURCES ${_permtpl}/tst_permtemplateslive.cpp ${_permtpl_sv}/liveviewfixture.h
      ${_permtpl_bridge}/bridgetestserver.cpp ${_permtpl_bridge}/bridgetestserver.h
    LIBS vmx_permtemplates vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET permissions_templates_live_test)
    target_include_directories(permissions_templates_live_test PRIVATE ${_permtpl_sv} ${_permtpl_bridge})
  endif()
endif()
# On a private X server: <build>/screenshots/permissions_templates.png, with
# the grey undetermined box found in its pixels.
if(TARGET vmx_permtemplates)
  vmx_add_qtest(NAME permissions_templates_screenshot_test XVFB
    SOURCES ${_permtpl}/tst_permtemplatesscreenshot.cpp LIBS vmx_permtemplates)
endif()
