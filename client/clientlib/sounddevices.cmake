# Subsystem 8: sound devices (backend loading, device manager, data path,
# sample-format converters, wave reader) and the asynchronous file reader.
add_library(vmx_sounddevices STATIC
  ${CMAKE_CURRENT_LIST_DIR}/asio/asyncfile_linux.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound/devices/soundlog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound/devices/soundbufferconverter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound/devices/playbackresampler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound/devices/soundbackendinterface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound/devices/sounddevicemanagerinfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound/devices/sounddevicemanager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sound/devices/wavereader.cpp
)
target_include_directories(vmx_sounddevices PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vmx_sounddevices PUBLIC vmx_foundation PkgConfig::SPEEXDSP Threads::Threads ${CMAKE_DL_LIBS})
