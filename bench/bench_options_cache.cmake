# Cache clearing: the dialog counting and then removing 10,000 files in 100
# folders of the cache against a bare QDirIterator walk counting them and a
# second one removing them with QFile::remove (printed ratio).
if(TARGET vmx_options)
  vmx_add_benchmark(NAME bench_cacheclearer
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/options/bench_cacheclearer.cpp
    LIBS vmx_options Qt6::Widgets)
endif()
