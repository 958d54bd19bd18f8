# kestomar_library(NAME [THREADED] [SOURCES files...] [DEPS libraries...] [TEST_DEPS libraries...]
#                  [LIBS libraries...] [INCLUDES dirs...] [ALONE tests...] [PROCESS_PER_TEST])
# One static library per folder from its *.cpp files; the folder's tests/*.cpp become NAME_tests,
# linked with NAME and the TEST_DEPS (test fixtures such as gltest). Tests find their fixtures
# through KESTOMAR_TEST_DATA; each test process works in a scratch folder of its own under the
# folder's build directory.
#
# CTest knows each program twice. Test by test (label "single"), for running one by name
# (`ctest -R Suite.Name`). And in KESTOMAR_TEST_SHARDS processes that share its tests out (label
# "batch", what scripts/test runs): starting a test program costs more than most of its tests
# (its tables allocated and its globals relocated, several times more under the sanitizers), so a
# process per test spent most of CI's time starting. The ALONE tests need a process of their own
# (they choose something a process reads once, such as the sound back end): the batches skip
# them and each runs alone (an entry may be a suite, Suite.*). PROCESS_PER_TEST: the program's tests run the command line in-process,
# each as a process of its own would (a command's device and window state are the process's), so
# each test of a batch runs in a process forked from the batch's once its start is done
# (KESTOMAR_FORK_PER_TEST, cmake/test_main.cpp). SOURCES (relative to the folder)
# replaces the folder's *.cpp, for a folder that holds several small libraries; such libraries
# have no tests of their own.
#
# Layering (ARCHITECTURE.md): DEPS and TEST_DEPS name our own libraries, each declared before NAME
# (the top CMakeLists.txt adds the folders in layer order), so the graph is acyclic by
# construction and a DEPS on a later or unknown library stops the configure. LIBS names system
# libraries. Two checks prove that a library needs nothing above it:
# - NAME_linkcheck, built with everything else in the release flavour, links an empty program with the whole archive of
#   NAME and nothing but its DEPS (with theirs) and LIBS, so a symbol that NAME takes from another
#   library fails the build even when no test pulls the object that needs it;
# - the test `Layering.Includes` (cmake/CheckLayers.cmake, release flavour) fails on an #include "folder/..." of a
#   library that is not NAME or one of its DEPS, with theirs (and the TEST_DEPS, in tests/).
# A folder without sources declares no library yet (nothing may depend on it).
#
# THREADED: the library starts threads or is called from several threads at once; its tests also
# run in the ThreadSanitizer flavour (scripts/test --tsan), which builds and runs only those.
function(kestomar_library name)
  cmake_parse_arguments(K "THREADED;PROCESS_PER_TEST" "" "SOURCES;DEPS;TEST_DEPS;LIBS;INCLUDES;ALONE" ${ARGN})
  if(K_SOURCES)
    list(TRANSFORM K_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE srcs)
    set(tsrcs "")
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    file(GLOB tsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  endif()
  if(NOT srcs)
    if(tsrcs)
      message(FATAL_ERROR "${name}: tests but no sources in ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    return()
  endif()

  # The libraries NAME may reach: itself and its DEPS with theirs; test_closure adds the TEST_DEPS.
  get_property(known GLOBAL PROPERTY KESTOMAR_LIBS)
  set(closure ${name})
  set(test_closure "")
  foreach(dep ${K_DEPS} ${K_TEST_DEPS})
    if(NOT dep IN_LIST known)
      message(FATAL_ERROR "${name}: ${dep} is not a library declared before it (layer order "
                          "in the top CMakeLists.txt; system libraries go in LIBS)")
    endif()
    get_property(dep_closure GLOBAL PROPERTY KESTOMAR_CLOSURE_${dep})
    if(dep IN_LIST K_DEPS)
      list(APPEND closure ${dep_closure})
    else()
      list(APPEND test_closure ${dep_closure})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES closure)
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL PROPERTY KESTOMAR_CLOSURE_${name} ${closure})
  set_property(GLOBAL APPEND PROPERTY KESTOMAR_LIBS ${name})
  string(REPLACE ";" " " closure_line "${closure}")
  string(REPLACE ";" " " test_line "${test_closure}")
  set_property(GLOBAL APPEND PROPERTY KESTOMAR_LAYERS "${name} ${dir} ${closure_line} -- ${test_line}")

  add_library(${name} STATIC ${srcs})
  set(pch kestomar_library_pch)
  if(KESTOMAR_SANITIZE AND name IN_LIST KESTOMAR_SANITIZE_O1)
    target_compile_options(${name} PRIVATE -O1)
    set(pch kestomar_library_o1_pch)
  endif()
  target_precompile_headers(${name} REUSE_FROM ${pch})
  # The batches are formed at the end of the folder, once its own settings of single sources are
  # known (kestomar_unity).
  cmake_language(EVAL CODE "cmake_language(DEFER CALL kestomar_unity ${name})")
  cmake_language(EVAL CODE "cmake_language(DEFER CALL kestomar_ubsan_runtime ${name})")
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${K_INCLUDES})
  target_link_libraries(${name} PUBLIC ${K_DEPS} ${K_LIBS} Threads::Threads)

  # The ThreadSanitizer flavour builds the tests of threaded libraries only.
  if(KESTOMAR_TSAN AND NOT K_THREADED)
    return()
  endif()

  # The link checks hold for every flavour alike: the release flavour makes them.
  if(NOT KESTOMAR_SANITIZE AND NOT KESTOMAR_TSAN)
    add_executable(${name}_linkcheck ${PROJECT_SOURCE_DIR}/cmake/linkcheck_main.cpp)
    target_link_libraries(${name}_linkcheck PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
  endif()

  if(tsrcs AND BUILD_TESTING)
    # The program's folders live in one generated source (cmake/test_paths.h): the other test
    # sources then hold no path of this checkout and the compiler cache serves them to clones.
    set(paths ${CMAKE_CURRENT_BINARY_DIR}/${name}_test_paths.cpp)
    file(CONFIGURE OUTPUT ${paths} CONTENT
"extern const char* const kestomar_test_data_dir = \"${CMAKE_CURRENT_SOURCE_DIR}/tests/data\";
extern const char* const kestomar_source_dir = \"${PROJECT_SOURCE_DIR}\";
extern const char* const kestomar_binary_dir = \"${PROJECT_BINARY_DIR}\";
extern const char* const kestomar_test_scratch_dir = \"${CMAKE_CURRENT_BINARY_DIR}/scratch\";
")
    add_executable(${name}_tests ${tsrcs} $<TARGET_OBJECTS:kestomar_test_main> ${paths})
    set_source_files_properties(${paths} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    target_link_libraries(${name}_tests PRIVATE ${name} ${K_TEST_DEPS} GTest::gtest)
    target_compile_options(${name}_tests PRIVATE ${KESTOMAR_TEST_OPTIONS})
    # The sources of heavy loops of their own (KESTOMAR_TEST_LOOPS, top CMakeLists.txt) compile
    # alone, optimised, without the test programs' unoptimised precompiled header.
    if(KESTOMAR_TEST_LOOP_OPTIONS)
      foreach(source ${tsrcs})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
        if(relative IN_LIST KESTOMAR_TEST_LOOPS)
          set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "${KESTOMAR_TEST_LOOP_OPTIONS}"
                                      SKIP_PRECOMPILE_HEADERS ON)
        endif()
      endforeach()
    endif()
    cmake_language(EVAL CODE "cmake_language(DEFER CALL kestomar_unity ${name}_tests)")
    # Its precompiled header is chosen by kestomar_finish.
    set_property(GLOBAL APPEND PROPERTY KESTOMAR_TEST_PROGRAMS ${name}_tests)
    # A sanitizer build's large test program can take longer than the default five seconds to
    # list its tests on a loaded machine.
    gtest_discover_tests(${name}_tests
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 300
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES TIMEOUT 900 ENVIRONMENT "ALSOFT_DRIVERS=null" LABELS single)
    set(skip "*")
    if(K_ALONE)
      string(REPLACE ";" ":" skip "*-${K_ALONE}")
    endif()
    set(fork "")
    if(K_PROCESS_PER_TEST)
      set(fork ";KESTOMAR_FORK_PER_TEST=1")
    endif()
    math(EXPR last "${KESTOMAR_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${name}_tests.batch-${shard} COMMAND ${name}_tests --gtest_filter=${skip}
               WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${name}_tests.batch-${shard} PROPERTIES LABELS batch TIMEOUT 3600
        ENVIRONMENT "ALSOFT_DRIVERS=null;GTEST_TOTAL_SHARDS=${KESTOMAR_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}${fork}")
      # A fresh build folder holds no times of an earlier run, and CTest then starts the tests in
      # the order they were declared: under ThreadSanitizer (no editor runs declare costs there,
      # platform/CMakeLists.txt) the editor's batches, the longest, came last, and on two cores
      # the run ended with one of them running alone. A program's number of test sources is its
      # batches' cost: the largest start first.
      if(KESTOMAR_TSAN)
        list(LENGTH tsrcs sources)
        set_tests_properties(${name}_tests.batch-${shard} PROPERTIES COST ${sources})
      endif()
    endforeach()
    foreach(test ${K_ALONE})
      string(REPLACE "*" "all" alone ${name}_tests.alone-${test})
      add_test(NAME ${alone} COMMAND ${name}_tests --gtest_filter=${test}
               WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${alone} PROPERTIES LABELS batch TIMEOUT 900 ENVIRONMENT "ALSOFT_DRIVERS=null")
    endforeach()
    if(KESTOMAR_TSAN)
      add_dependencies(kestomar_threaded_tests ${name}_tests)
    endif()
  endif()
endfunction()

# Unity batches: a library's sources compile up to KESTOMAR_UNITY_BATCH at a time as one
# translation unit (each header parsed and each inline function compiled once a batch instead of
# once a source), a test program's up to KESTOMAR_UNITY_TEST_BATCH (small unoptimised sources, most
# of whose time goes to the headers and GoogleTest's templates: a larger batch pays more there).
# CMake's own unity sources include the sources by absolute path, so a clone in another folder (CI's)
# could reuse none of them from the compiler cache: these include them relative to the checkout,
# which is on every include path. The sorted sources are cut in runs that a new source changes only
# near it: at each source whose name hashes to a multiple of KESTOMAR_UNITY_CUT (a library's) or
# KESTOMAR_UNITY_TEST_CUT (a test program's), where runs by initial letter left a third of the
# libraries' sources and most tests alone, and each run in pieces of the batch size. A source with
# compile settings of its own, a generated one, and a library source of KESTOMAR_UNITY_ALONE
# (cmake/UnityAlone.cmake) compile alone and cut their run there; a source of KESTOMAR_UNITY_BREAK
# starts a new batch and one of KESTOMAR_UNITY_LAST ends its batch. The others keep their batches and
# every source keeps its place in the target: static objects (tests' registrations among them) start
# in the same order as when each source compiles alone. A batch is named after its first source, so
# a new cut renames no other batch (nor its object in the compiler cache). -DKESTOMAR_UNITY=OFF
# compiles every source alone (for tools that read compile_commands.json source by source).
option(KESTOMAR_UNITY "Compile each library's and test program's sources in batches" ON)
# Fixed, not cache entries: the breaks and ends of cmake/UnityAlone.cmake were checked for these
# batches only, and a folder configured before a change of them would keep its old values.
set(KESTOMAR_UNITY_BATCH 12)
set(KESTOMAR_UNITY_CUT 12)
set(KESTOMAR_UNITY_TEST_BATCH 16)
set(KESTOMAR_UNITY_TEST_CUT 12)
include(${CMAKE_CURRENT_LIST_DIR}/UnityAlone.cmake)
# The ThreadSanitizer flavour leaves out the test sources listed in the file KESTOMAR_TSAN_SKIP (one
# a line, relative to the checkout; scripts/tsan-skips writes it from the release run of the same
# checkout) and batches the others. Their tests ran no code of ours on another thread, and that run
# skips them anyway. A source that holds no test (a helper, the sanitizer's suppressions) is never
# listed.
set(KESTOMAR_TSAN_SKIP "" CACHE FILEPATH "Test sources that the ThreadSanitizer flavour leaves out")
set(tsan_skipped "")
if(KESTOMAR_TSAN AND KESTOMAR_TSAN_SKIP)
  file(STRINGS ${KESTOMAR_TSAN_SKIP} tsan_skipped)
endif()
set_property(GLOBAL PROPERTY KESTOMAR_TSAN_SKIPPED ${tsan_skipped})
function(kestomar_unity name)
  if(NOT KESTOMAR_UNITY)
    return()
  endif()
  set(skipped "")
  set(size_limit ${KESTOMAR_UNITY_BATCH})
  set(cut_every ${KESTOMAR_UNITY_CUT})
  set(alone ${KESTOMAR_UNITY_ALONE})
  if(name MATCHES "_x?tests$")
    get_property(skipped GLOBAL PROPERTY KESTOMAR_TSAN_SKIPPED)
    set(size_limit ${KESTOMAR_UNITY_TEST_BATCH})
    set(cut_every ${KESTOMAR_UNITY_TEST_CUT})
    set(alone "")
  endif()
  set(breaks ${KESTOMAR_UNITY_BREAK})
  set(lasts ${KESTOMAR_UNITY_LAST})
  get_target_property(sources ${name} SOURCES)
  # Each source with its absolute path; "-" for one that cannot join a batch.
  set(paths "")
  set(candidates "")
  foreach(source ${sources})
    set(path ${source})
    if(NOT IS_ABSOLUTE ${path})
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${path})
    endif()
    string(FIND ${path} ${CMAKE_CURRENT_SOURCE_DIR}/ at)
    set(fits ON)
    if(NOT path MATCHES "\\.cpp$" OR NOT at EQUAL 0 OR NOT EXISTS ${path})
      set(fits OFF)
    else()
      foreach(property COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES OBJECT_DEPENDS
                       SKIP_PRECOMPILE_HEADERS SKIP_UNITY_BUILD_INCLUSION GENERATED HEADER_FILE_ONLY)
        get_source_file_property(value ${path} ${property})
        if(value)
          set(fits OFF)
        endif()
      endforeach()
    endif()
    if(fits)
      list(APPEND candidates ${path})
      list(APPEND paths ${path})
    else()
      list(APPEND paths "-")
    endif()
  endforeach()
  list(SORT candidates)
  # The run of each candidate.
  set(group "")
  foreach(path ${candidates})
    get_filename_component(file ${path} NAME)
    string(MD5 hash ${file})
    string(SUBSTRING ${hash} 0 6 hash)
    math(EXPR cut "0x${hash} % ${cut_every}")
    if(cut EQUAL 0 OR group STREQUAL "")
      set(group ${file})
      set(place 0)
    endif()
    math(EXPR chunk "${place} / ${size_limit}")
    set(run_of_${path} ${group}${chunk})
    math(EXPR place "${place} + 1")
  endforeach()
  # Walk the sources in their order: consecutive candidates of one run, none of them alone, form a
  # batch; anything else ends the batch. The sources left out are not there: ThreadSanitizer's
  # batches are the release flavour's less those (no source meets another than it does there).
  set(result "")
  set(members "")
  set(content "")
  set(current "")
  set(ended OFF)
  set(index 0)
  list(APPEND paths "-")
  list(APPEND sources "-")
  foreach(path ${paths})
    list(GET sources ${index} source)
    math(EXPR index "${index} + 1")
    set(joins OFF)
    set(starts OFF)
    if(NOT source STREQUAL "-")
      set(relative ${source})
      if(NOT IS_ABSOLUTE ${relative})
        set(relative ${CMAKE_CURRENT_SOURCE_DIR}/${relative})
      endif()
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${relative})
      if(relative IN_LIST skipped)
        # A source left out where the release flavour starts or ends a batch still cuts there: each
        # batch here stays a piece of one of that flavour's.
        if(members AND (path STREQUAL "-" OR relative IN_LIST alone OR relative IN_LIST breaks OR
                        relative IN_LIST lasts))
          set(ended ON)
        endif()
        continue()
      endif()
    endif()
    if(NOT path STREQUAL "-")
      if(NOT relative IN_LIST alone)
        set(joins ON)
      endif()
      if(relative IN_LIST breaks)
        set(starts ON)
      endif()
    endif()
    if(members AND (NOT joins OR starts OR ended OR NOT run_of_${path} STREQUAL current))
      list(LENGTH members size)
      if(size GREATER 1)
        set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}_unity/batch_${first}.cpp)
        file(CONFIGURE OUTPUT ${output} CONTENT "${content}")
        set_source_files_properties(${output} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
        list(APPEND result ${output})
      else()
        list(APPEND result ${members})
      endif()
      set(members "")
      set(content "")
      set(ended OFF)
    endif()
    if(joins)
      if(NOT members)
        get_filename_component(first ${path} NAME_WE)
      endif()
      list(APPEND members ${source})
      string(APPEND content "#include \"${relative}\"\n")
      set(current ${run_of_${path}})
      if(relative IN_LIST lasts)
        set(ended ON)
      endif()
    elseif(NOT source STREQUAL "-")
      list(APPEND result ${source})
    endif()
  endforeach()
  # GCC takes an included source for a header (-Wno-subobject-linkage above): its classes with
  # members of its own anonymous namespace's types would each be warned of, as a header's would.
  # The batches replace their sources in the target, not in the folder (another target of the
  # folder may compile one of them alone, as effectcheck does a source of the effects' tests).
  set_property(TARGET ${name} PROPERTY SOURCES ${result})
endfunction()

# The ASan flavour's UndefinedBehaviorSanitizer checks trap (top CMakeLists.txt) but in the sources
# of KESTOMAR_UBSAN_RUNTIME, and in the unity batches that hold one: GCC checks the dynamic type
# of a polymorphic object (a member call, a member read or a downcast) only through the runtime,
# in the code it parses in that mode.
include(${CMAKE_CURRENT_LIST_DIR}/UbsanRuntime.cmake)
function(kestomar_ubsan_runtime name)
  if(NOT KESTOMAR_SANITIZE OR KESTOMAR_UBSAN_MESSAGES)
    return()
  endif()
  set(pch kestomar_library_runtime_pch)
  if(name IN_LIST KESTOMAR_SANITIZE_O1)
    set(pch kestomar_library_o1_runtime_pch)
  endif()
  get_target_property(sources ${name} SOURCES)
  foreach(source ${sources})
    set(path ${source})
    if(NOT IS_ABSOLUTE ${path})
      set(path ${CMAKE_CURRENT_SOURCE_DIR}/${path})
    endif()
    set(members "")
    if(path MATCHES "_unity/batch_[^/]+\\.cpp$")
      file(STRINGS ${path} lines REGEX "^#include \"")
      foreach(line ${lines})
        string(REGEX REPLACE "^#include \"([^\"]+)\"$" "\\1" member "${line}")
        list(APPEND members ${member})
      endforeach()
    else()
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
      set(members ${relative})
    endif()
    foreach(member ${members})
      if(member IN_LIST KESTOMAR_UBSAN_RUNTIME)
        # With the precompiled header made in the same mode: the libraries' one was compiled in
        # trap mode, without the checks of its inline functions (such as a shared pointer's release).
        set_property(SOURCE ${path} APPEND PROPERTY COMPILE_OPTIONS -fno-sanitize-undefined-trap-on-error)
        kestomar_source_pch(${path} ${pch})
        break()
      endif()
    endforeach()
  endforeach()
endfunction()

# The standard headers most sources include, precompiled once for every library (the libraries
# share their compile flags): parsing them took a quarter of a typical source's compile time.
set(KESTOMAR_LIBRARY_PCH <algorithm> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <functional> <memory> <mutex> <string> <thread> <unordered_map> <utility> <vector>)

# GoogleTest's header and the rest that most test sources include.
set(KESTOMAR_TEST_PCH <gtest/gtest.h> <cmake/test_paths.h> <random> ${KESTOMAR_LIBRARY_PCH})

# kestomar_library_pch_variant(TARGET [OPTIONS...]): the libraries' precompiled header, compiled with
# OPTIONS beside the flavour's flags.
function(kestomar_library_pch_variant target)
  add_library(${target} OBJECT ${PROJECT_SOURCE_DIR}/cmake/library_pch.cpp)
  if(ARGN)
    target_compile_options(${target} PRIVATE ${ARGN})
  endif()
  target_precompile_headers(${target} PRIVATE ${KESTOMAR_LIBRARY_PCH})
endfunction()

# The precompiled headers: one for every library, one for every test program (the test programs
# differ only in definitions that GoogleTest's headers do not read).
function(kestomar_pch)
  kestomar_library_pch_variant(kestomar_library_pch)
  # The same in UndefinedBehaviorSanitizer's runtime mode, for the sources that keep it
  # (kestomar_ubsan_runtime).
  if(KESTOMAR_SANITIZE AND NOT KESTOMAR_UBSAN_MESSAGES)
    kestomar_library_pch_variant(kestomar_library_runtime_pch -fno-sanitize-undefined-trap-on-error)
  endif()
  # And at -O1, for the libraries of KESTOMAR_SANITIZE_O1 (GCC wants a precompiled header made
  # with the optimisation options of the source that reads it).
  if(KESTOMAR_SANITIZE)
    kestomar_library_pch_variant(kestomar_library_o1_pch -O1)
    if(NOT KESTOMAR_UBSAN_MESSAGES)
      kestomar_library_pch_variant(kestomar_library_o1_runtime_pch -O1 -fno-sanitize-undefined-trap-on-error)
    endif()
  endif()
  if(BUILD_TESTING)
    add_library(kestomar_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
    target_link_libraries(kestomar_test_pch PRIVATE GTest::gtest)
    target_compile_options(kestomar_test_pch PRIVATE ${KESTOMAR_TEST_OPTIONS})
    target_include_directories(kestomar_test_pch PRIVATE ${PROJECT_SOURCE_DIR})
    target_precompile_headers(kestomar_test_pch PRIVATE ${KESTOMAR_TEST_PCH})
    # The test programs' main (cmake/test_main.cpp) reads no program's own settings: compiled once
    # for all of them, where each program compiled a copy (about a second each under the sanitizers).
    add_library(kestomar_test_main OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_main.cpp)
    target_link_libraries(kestomar_test_main PRIVATE GTest::gtest)
    target_compile_options(kestomar_test_main PRIVATE ${KESTOMAR_TEST_OPTIONS})
    target_include_directories(kestomar_test_main PRIVATE ${PROJECT_SOURCE_DIR})
    target_precompile_headers(kestomar_test_main REUSE_FROM kestomar_test_pch)
  endif()
endfunction()

# kestomar_source_pch(SOURCE TARGET): SOURCE, compiled with settings of its own, takes the
# precompiled header of TARGET (made by kestomar_pch with those settings) in place of its target's:
# CMake gives a target one precompiled header, and this names TARGET's file as CMake does.
function(kestomar_source_pch source pch)
  set(header ${PROJECT_BINARY_DIR}/CMakeFiles/${pch}.dir/cmake_pch.hxx)
  set_property(SOURCE ${source} APPEND PROPERTY COMPILE_OPTIONS -Winvalid-pch -include ${header})
  set_property(SOURCE ${source} APPEND PROPERTY OBJECT_DEPENDS ${header}.gch)
  set_property(SOURCE ${source} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# After every folder. Every library's whole archive is linked into one program, kestomar_onelink:
# a global defined in two libraries (which a program pulling in only one of the two objects would
# not notice) fails the build. GoogleTest's header dominates the compile time of small test
# files: the test programs share one precompiled header, except those given GoogleTest settings of
# their own (GTEST_... definitions), which share one per set of definitions. Then the include check
# over the layers.
function(kestomar_finish)
  if(NOT KESTOMAR_SANITIZE AND NOT KESTOMAR_TSAN)
    get_property(libraries GLOBAL PROPERTY KESTOMAR_LIBS)
    set(archives "")
    foreach(library ${libraries})
      list(APPEND archives $<TARGET_FILE:${library}>)
    endforeach()
    add_executable(kestomar_onelink ${PROJECT_SOURCE_DIR}/cmake/linkcheck_main.cpp)
    # The archives whole first; then the libraries as usual, for their system libraries.
    target_link_options(kestomar_onelink PRIVATE -Wl,--whole-archive ${archives} -Wl,--no-whole-archive)
    target_link_libraries(kestomar_onelink PRIVATE ${libraries})
    add_dependencies(kestomar_onelink ${libraries})
  endif()
  if(NOT BUILD_TESTING)
    return()
  endif()
  get_property(programs GLOBAL PROPERTY KESTOMAR_TEST_PROGRAMS)
  foreach(program ${programs})
    get_target_property(definitions ${program} COMPILE_DEFINITIONS)
    if(definitions MATCHES "GTEST_")
      string(MD5 key "${definitions}")
      string(SUBSTRING ${key} 0 8 key)
      if(NOT TARGET kestomar_test_pch_${key})
        add_library(kestomar_test_pch_${key} OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_pch.cpp)
        target_link_libraries(kestomar_test_pch_${key} PRIVATE GTest::gtest)
        target_compile_options(kestomar_test_pch_${key} PRIVATE ${KESTOMAR_TEST_OPTIONS})
        target_compile_definitions(kestomar_test_pch_${key} PRIVATE ${definitions})
        target_include_directories(kestomar_test_pch_${key} PRIVATE ${PROJECT_SOURCE_DIR})
        target_precompile_headers(kestomar_test_pch_${key} PRIVATE ${KESTOMAR_TEST_PCH})
      endif()
      target_precompile_headers(${program} REUSE_FROM kestomar_test_pch_${key})
    else()
      target_precompile_headers(${program} REUSE_FROM kestomar_test_pch)
    endif()
  endforeach()
  # The include check reads the sources alone, the same in every flavour: the release flavour
  # runs it.
  if(KESTOMAR_SANITIZE OR KESTOMAR_TSAN)
    return()
  endif()
  # One line per library: its name, its folder, the libraries it may include from, "--" and the
  # further ones its tests may include from.
  get_property(layers GLOBAL PROPERTY KESTOMAR_LAYERS)
  string(REPLACE ";" "\n" text "${layers}")
  file(WRITE ${PROJECT_BINARY_DIR}/layers.txt "${text}\n")
  add_test(NAME Layering.Includes
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                   -DLAYERS=${PROJECT_BINARY_DIR}/layers.txt -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  set_tests_properties(Layering.Includes PROPERTIES LABELS "single;batch")
endfunction()

# kestomar_embed(TARGET OUTPUT INCLUDE ENTRIES...): compiles files of the checkout into TARGET as
# byte arrays (cmake/embed.py writes OUTPUT, a source in the build folder, when a file
# changes). Each entry is "DATA SIZE FAMILY FILE PATH" (see embed.py); INCLUDE ("" for none) is
# the header declaring the table of the entries that name a family.
function(kestomar_embed target output include)
  set(list ${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded.txt)
  set(lines "")
  set(paths "")
  foreach(entry ${ARGN})
    string(APPEND lines "${entry}\n")
    string(REPLACE " " ";" fields "${entry}")
    list(GET fields 4 path)
    list(APPEND paths ${path})
  endforeach()
  file(CONFIGURE OUTPUT ${list} CONTENT "${lines}")
  # A script of its own: the same text made by cmake's string functions took 1.6 s a flavour for the
  # editor's 2.2 MB, every build of a fresh checkout.
  find_program(KESTOMAR_PYTHON3 python3 REQUIRED)
  add_custom_command(OUTPUT ${output}
                     COMMAND ${KESTOMAR_PYTHON3} ${PROJECT_SOURCE_DIR}/cmake/embed.py ${list} ${output} ${include}
                     DEPENDS ${paths} ${list} ${PROJECT_SOURCE_DIR}/cmake/embed.py VERBATIM)
  target_sources(${target} PRIVATE ${output})
  set_source_files_properties(${output} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
