# The plug-in host: loads the plug-ins of the "plugins" folder, hands them
# the function table and calls them on the interface's events.
file(GLOB VMX_PLUGINSUPPORT_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/pluginsupport*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pluginsupport*.h
  ${CMAKE_CURRENT_LIST_DIR}/include/vmxplugin/*.h
)
if(TARGET vmx_uifoundation AND TARGET vmxclient)
  add_library(vmx_pluginsupport ${VMX_UI_LIBRARY_TYPE} ${VMX_PLUGINSUPPORT_SOURCES})
  target_include_directories(vmx_pluginsupport PUBLIC
    ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/include)
  target_link_libraries(vmx_pluginsupport PUBLIC vmxclient Qt6::Core vmx_uifoundation ${CMAKE_DL_LIBS})
  set_target_properties(vmx_pluginsupport PROPERTIES AUTOMOC ON)
endif()
