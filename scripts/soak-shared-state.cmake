# Prints ("-- NAME") every test of a ctest --show-only=json-v1 listing that
# shares state with other runs: it takes part in a fixture or names a
# resource lock. Run by scripts/soak-tests as cmake -Djson=FILE -P this; it
# uses CMake's JSON reader because CMake is there wherever the tree was
# built, a JSON tool or Python may not be.
file(READ "${json}" text)
string(JSON count LENGTH "${text}" tests)
if(count EQUAL 0)
  return()
endif()
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON nprops ERROR_VARIABLE none LENGTH "${text}" tests ${i} properties)
  if(none OR nprops EQUAL 0)
    continue()
  endif()
  math(EXPR plast "${nprops} - 1")
  foreach(j RANGE ${plast})
    string(JSON prop GET "${text}" tests ${i} properties ${j} name)
    if(prop MATCHES "^(FIXTURES_(SETUP|REQUIRED|CLEANUP)|RESOURCE_LOCK)$")
      string(JSON name GET "${text}" tests ${i} name)
      message(STATUS "${name}")
      break()
    endif()
  endforeach()
endforeach()
