# Tests of the basic permission page and its templates, offscreen over a
# fed permission manager with a stand-in tab.
set(_permtpl ${CMAKE_CURRENT_LIST_DIR}/permissions)
if(TARGET vmx_permtemplates)
  vmx_add_qtest(NAME permissions_templates_test
    SOURCES ${_permtpl}/tst_permtemplates.cpp LIBS vmx_permtemplates)
endif()
