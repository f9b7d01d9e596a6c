# BBCode conversion of long hostile texts (unclosed and deeply nested tags):
# the conversion against its literal regular-expression form (printed ratios).
vmx_add_benchmark(NAME bench_foundation_bbcode
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/foundation/bench_foundation_bbcode.cpp
  LIBS vmx_foundation Boost::regex)
if(TARGET bench_foundation_bbcode)
  # The literal form lives with the tests that compare against it.
  target_include_directories(bench_foundation_bbcode PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
endif()
