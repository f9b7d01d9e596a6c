# The server list's stored forms (the list cache file and the filter
# record) fed arbitrary bytes (clang, VMX_FUZZ=ON). The UI is not built in
# fuzz builds, so the readers' one source is compiled in here.
if(VMX_HAVE_QT)
  vmx_add_fuzzer(NAME fuzz_webserverlist_cache
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_webserverlist_cache.cpp
            ${PROJECT_SOURCE_DIR}/client/clientui/UI_qt/toolwindows/webserverlistcache.cpp
    LIBS Qt6::Gui)
  if(TARGET fuzz_webserverlist_cache)
    target_include_directories(fuzz_webserverlist_cache PRIVATE ${PROJECT_SOURCE_DIR}/client/clientui/UI_qt)
  endif()
endif()

# The URL catcher's stored file ("urls.dat") fed arbitrary bytes.
if(VMX_HAVE_QT)
  vmx_add_fuzzer(NAME fuzz_urlcatcher_file
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_urlcatcher_file.cpp
            ${PROJECT_SOURCE_DIR}/client/clientui/UI_qt/toolwindows/caughturl.cpp
    LIBS Qt6::Core)
  if(TARGET fuzz_urlcatcher_file)
    target_include_directories(fuzz_urlcatcher_file PRIVATE ${PROJECT_SOURCE_DIR}/client/clientui/UI_qt)
  endif()
endif()

# The server log line parser and the log windows' stored "Highlight" and
# "FilterExclude" values, each compiled from its one QtCore/QColor source.
if(VMX_HAVE_QT)
  vmx_add_fuzzer(NAME fuzz_serverlog_line
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_serverlog_line.cpp
            ${PROJECT_SOURCE_DIR}/client/clientui/UI_qt/toolwindows/serverlogentry.cpp
    LIBS Qt6::Core)
  # The stored lines are split by the settings' field reader, which reports
  # a line without "=" through the interface's log (and so the library's).
  vmx_add_fuzzer(NAME fuzz_loghighlight_settings
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_loghighlight_settings.cpp
            ${PROJECT_SOURCE_DIR}/client/clientui/UI_qt/toolwindows/logtypesetter.cpp
            ${PROJECT_SOURCE_DIR}/client/clientui/UI_qt/foundation/settings/settingsdatabasehelper.cpp
            ${PROJECT_SOURCE_DIR}/client/clientui/UI_qt/foundation/uilog.cpp
    LIBS Qt6::Gui vmxclient)
  foreach(t fuzz_serverlog_line fuzz_loghighlight_settings)
    if(TARGET ${t})
      target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/client/clientui/UI_qt)
    endif()
  endforeach()
  if(TARGET fuzz_loghighlight_settings)
    target_compile_definitions(fuzz_loghighlight_settings PRIVATE VMXCLIENT_PUBLIC_ENUMS)
  endif()
endif()
