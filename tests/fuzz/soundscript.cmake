# The sound packs' scripts (quotes, parsing, the confined file path, the
# spoken names) fed arbitrary text. The UI is not built in fuzz builds, so
# the scripts' one QtCore source is compiled in here.
if(VMX_HAVE_QT)
  vmx_add_fuzzer(NAME fuzz_soundscript
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_soundscript.cpp
            ${PROJECT_SOURCE_DIR}/client/clientui/UI_qt/audio/soundscript.cpp
    LIBS vmx_pathconfinement Qt6::Core)
  if(TARGET fuzz_soundscript)
    target_include_directories(fuzz_soundscript PRIVATE ${PROJECT_SOURCE_DIR}/client/clientui/UI_qt)
  endif()
endif()
