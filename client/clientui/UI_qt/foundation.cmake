# UI foundation: settings database and its encodings, configuration
# location, conversion of old settings, secrets file, client encryption,
# saved channel passwords, icons, text helpers, the tree-model base and the
# improved widget kit, with the options-page base, the profile list and the
# prompt seam that later subsystems share. The settings database and the
# converters live in foundation/settings/, the rest in foundation/ and
# widgets/.
file(GLOB VMX_UIFOUNDATION_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/foundation/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/foundation/*.h
  ${CMAKE_CURRENT_LIST_DIR}/foundation/*.qrc
  ${CMAKE_CURRENT_LIST_DIR}/widgets/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/widgets/*.h
  ${CMAKE_CURRENT_LIST_DIR}/foundation/settings/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/foundation/settings/*.h
)
add_library(vmx_uifoundation ${VMX_UI_LIBRARY_TYPE} ${VMX_UIFOUNDATION_SOURCES})
target_include_directories(vmx_uifoundation PUBLIC
  ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/client/clientui)
target_link_libraries(vmx_uifoundation PUBLIC
  Qt6::Core Qt6::Sql Qt6::Widgets Qt6::Network Qt6::Svg
  vmxclient vmx_pathconfinement vmx_cpuaes vmx::tomcrypt Threads::Threads)
# The interface sees the public C enums of the library header.
target_compile_definitions(vmx_uifoundation PUBLIC VMXCLIENT_PUBLIC_ENUMS)
set_target_properties(vmx_uifoundation PROPERTIES AUTOMOC ON AUTORCC ON)
