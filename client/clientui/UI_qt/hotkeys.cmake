# Hotkeys: the records, stored profiles, the action catalogue and the key
# bindings manager (hotkeys/), and the X11 input backend with its devices
# (input/). XInput 2.2 gives raw key and button events of the whole desktop;
# a udev monitor tells when input devices come and go.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(VMX_X11 IMPORTED_TARGET x11)
  pkg_check_modules(VMX_XI IMPORTED_TARGET xi)
  pkg_check_modules(VMX_UDEV IMPORTED_TARGET libudev)
endif()
if(VMX_X11_FOUND AND VMX_XI_FOUND AND VMX_UDEV_FOUND)
  file(GLOB VMX_HOTKEYS_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_LIST_DIR}/hotkeys/*.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hotkeys/*.h
    ${CMAKE_CURRENT_LIST_DIR}/input/*.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input/*.h
    ${CMAKE_CURRENT_LIST_DIR}/hotkeys/*.ui
    # The Hotkeys page, the hotkey dialog, the key recorder and the
    # hotkey push button of the sound setup and the wizard.
    ${CMAKE_CURRENT_LIST_DIR}/hotkeys/setup/*.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hotkeys/setup/*.h
    ${CMAKE_CURRENT_LIST_DIR}/hotkeys/setup/*.ui
  )
  add_library(vmx_hotkeys ${VMX_UI_LIBRARY_TYPE} ${VMX_HOTKEYS_SOURCES})
  target_include_directories(vmx_hotkeys PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  # The records hold the shell's `Action`.
  # The recorder and the setup windows ask their questions through the
  # dialogs' prompt seam of the bookmarks subsystem.
  target_link_libraries(vmx_hotkeys PUBLIC vmx_shell vmx_uifoundation vmx_bookmarks Qt6::Core Qt6::Widgets
    PRIVATE PkgConfig::VMX_X11 PkgConfig::VMX_XI PkgConfig::VMX_UDEV)
  set_target_properties(vmx_hotkeys PROPERTIES AUTOMOC ON AUTOUIC ON)
  # The dialogs derive from their generated form classes: users of the
  # headers see the generated ones too.
  target_include_directories(vmx_hotkeys PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/vmx_hotkeys_autogen/include)
else()
  message(FATAL_ERROR "vmx_hotkeys: the libX11, libXi and libudev development files are missing (scripts/install-deps installs them)")
endif()
