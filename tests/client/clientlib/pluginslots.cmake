# The library functions that exist for the plug-in function table.
if(TARGET vmxclient)
  vmx_add_test(NAME test_clientlib_pluginslots
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pluginslots/test_clientlib_pluginslots.cpp
    LIBS vmxclient)
endif()
