# Build helpers shared by every subsystem folder: one static library per folder (logic at
# the top or in layer sub-folders, windows in forms/ and its sub-folders) and one
# GoogleTest executable per test folder.
include(GoogleTest)

# vt_subsystem(<folder> [DEPS <libs>...] [FORMS_DEPS <libs>...] [OWN_LIBRARY <sub-folders>...])
# A sub-folder named in OWN_LIBRARY is a layer that builds a library of its own (its
# CMakeLists.txt says how), for a layer that sits above another subsystem's library.
function(vt_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;FORMS_DEPS;OWN_LIBRARY" ${ARGN})
  # The logic may sit in layer sub-folders; forms/ holds the windows.
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/forms/")
  foreach(layer ${ARG_OWN_LIBRARY})
    list(FILTER sources EXCLUDE REGEX "/${name}/${layer}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    # Includes name the path from src/ ("sl/text/Decoder.h").
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A subsystem with windows only so far: its logic library just passes its needs on.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
  # Windows may sit in sub-folders of forms/ by what they serve, as the logic does in layers.
  file(GLOB_RECURSE form_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/forms/*.cpp)
  if(form_sources)
    add_library(${name}_forms STATIC ${form_sources})
    target_link_libraries(${name}_forms PUBLIC ${name} ${ARG_FORMS_DEPS})
    # No fuzz target reaches a window: their coverage would only slow the compile.
    if(VT_FUZZ)
      target_compile_options(${name}_forms PRIVATE -fno-sanitize=fuzzer-no-link)
    endif()
  endif()
endfunction()

# vt_tests(<folder> DEPS <libs>...): every *.cpp of the folder and its sub-folders (which
# mirror the source layers) is one test executable test_<folder>; its cases are labelled
# with the folder's name (ctest -L <folder>). Folders named plugin/ and libfuzzer/ hold no tests.
# A soak/ folder holds runs of a minute or so: they are a program of their own,
# test_<folder>_soak, labelled soak (ctest -L soak), so that the sanitizer runs of the
# folder's label leave them out.
function(vt_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/(plugin|libfuzzer|soak)/")
  vt_test_program(test_${name} ${name} "${sources}" "${ARG_DEPS}")
  file(GLOB soak_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/soak/*.cpp)
  if(soak_sources)
    vt_test_program(test_${name}_soak soak "${soak_sources}" "${ARG_DEPS}")
  endif()
endfunction()

# With VT_TEST_SHARDS set to N, each program is N tests, shard I running every Nth case from
# the Ith in one process; with 0, each test case is a test of its own, in its own process.
function(vt_test_program target label sources deps)
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${deps} testcommon testmain GTest::gmock)
  if(VT_TEST_SHARDS)
    math(EXPR last "${VT_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${target}/${shard} COMMAND ${target})
      set_tests_properties(${target}/${shard} PROPERTIES LABELS ${label} ENVIRONMENT
        "GTEST_TOTAL_SHARDS=${VT_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(${target}
      PROPERTIES LABELS ${label}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
