# ossaway_subsystem(NAME [SOURCES patterns...] [EXCLUDE patterns...] DEPENDS targets...)
# Declares the static library ossaway_NAME from the .cpp files of the calling folder: every
# one, or those matching SOURCES, less those matching EXCLUDE. Sources are globbed so that
# adding a class file needs no CMake edit. The libraries form a stack (see the top
# CMakeLists.txt): each depends on the library right below it and on outside libraries,
# never on one above, and tools/check-layers.sh fails the tests on an upward include.
function(ossaway_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;SOURCES;EXCLUDE" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES *.cpp)
  endif()
  set(sources)
  foreach(pattern ${ARG_SOURCES})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    list(APPEND sources ${found})
  endforeach()
  foreach(pattern ${ARG_EXCLUDE})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    if(found)
      list(REMOVE_ITEM sources ${found})
    endif()
  endforeach()
  add_library(ossaway_${name} STATIC ${sources})
  target_include_directories(ossaway_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(ossaway_${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# ossaway_test(NAME LIBS targets... [RESOURCE_GROUPS groups])
# One GoogleTest executable per tests/ folder, from every .cpp in it.
# RESOURCE_GROUPS names what each of the subsystem's tests takes of the machine ("games:1", a
# slot of tests/game_slots.json's, which `make test` sizes): CTest then starts no more of them
# at once than there are slots, so a test never spends its timeout waiting for one.
function(ossaway_test name)
  cmake_parse_arguments(ARG "" "RESOURCE_GROUPS" "LIBS" ${ARGN})
  set(resources)
  if(ARG_RESOURCE_GROUPS)
    set(resources RESOURCE_GROUPS ${ARG_RESOURCE_GROUPS})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} ossaway_test_support GTest::gmock GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${name} ${resources})
endfunction()
