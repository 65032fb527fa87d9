# ossaway_subsystem(NAME DEPENDS targets...)
# Declares the static library ossaway_NAME from every .cpp of the calling folder.
# Sources are globbed so that adding a class file needs no CMake edit.
function(ossaway_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(ossaway_${name} STATIC ${sources})
  target_include_directories(ossaway_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(ossaway_${name} PUBLIC ${ARG_DEPENDS})
  # The subsystems call each other both ways; let the linker revisit the cycle often
  # enough for objects pulled in late (kind registries) to find what they need.
  set_target_properties(ossaway_${name} PROPERTIES LINK_INTERFACE_MULTIPLICITY 4)
  set_property(GLOBAL APPEND PROPERTY OSSAWAY_LIBRARIES ossaway_${name})
endfunction()

# ossaway_test(NAME LIBS targets...)
# One GoogleTest executable per tests/ folder, from every .cpp in it.
function(ossaway_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_LIBS} ossaway_test_support GTest::gmock GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${name})
endfunction()
