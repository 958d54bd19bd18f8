# kestomar_library(NAME [DEPS targets...] [LIBS libraries...] [INCLUDES dirs...])
# One static library per folder from its *.cpp files; the folder's tests/*.cpp become NAME_tests,
# registered with CTest test by test. Tests find their fixtures through KESTOMAR_TEST_DATA; each
# test process works in a scratch folder of its own under the folder's build directory.
function(kestomar_library name)
  cmake_parse_arguments(K "" "" "DEPS;LIBS;INCLUDES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${K_INCLUDES})
  target_link_libraries(${name} PUBLIC ${K_DEPS} ${K_LIBS} Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY KESTOMAR_LIBS ${name})

  file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(tsrcs AND BUILD_TESTING)
    add_executable(${name}_tests ${tsrcs} ${PROJECT_SOURCE_DIR}/cmake/test_main.cpp)
    target_link_libraries(${name}_tests PRIVATE ${name} GTest::gtest)
    # GoogleTest's header dominates the compile time of small test files.
    target_precompile_headers(${name}_tests PRIVATE <gtest/gtest.h> <vector> <string> <cstring>)
    target_compile_definitions(${name}_tests PRIVATE
      KESTOMAR_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      KESTOMAR_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      KESTOMAR_BINARY_DIR="${PROJECT_BINARY_DIR}"
      KESTOMAR_TEST_SCRATCH="${CMAKE_CURRENT_BINARY_DIR}/scratch")
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES TIMEOUT 900 ENVIRONMENT "ALSOFT_DRIVERS=null")
  endif()
endfunction()
