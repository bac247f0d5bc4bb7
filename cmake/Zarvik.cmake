# Helpers shared by the subsystem folders.
#
# zarvik_library(NAME [DEPS lib...] [SOURCES extra...])
#   Static library zarvik_NAME from every .cpp in the calling folder (plus
#   SOURCES). Headers are included as "NAME/file.h" from src/. A zarvik_* dep
#   must be a subsystem of an earlier layer and, when NAME stands in a tower,
#   of a tower NAME stands in.
# zarvik_tests(NAME [DEPS lib...])
#   One GoogleTest executable NAME_tests from every .cpp in the calling
#   folder, registered with CTest as NAME with a TIMEOUT of
#   ZARVIK_TEST_TIMEOUT seconds.
#
# Both expect ZARVIK_SUBSYSTEMS, the subsystems in layer order, and
# ZARVIK_TOWERS, the names of the variables that list each tower's members.

set(ZARVIK_TEST_TIMEOUT 300 CACHE STRING
    "Seconds a test may run before CTest stops it and counts it failed")

# Links `target` with each of `deps`. A zarvik_* name must be a subsystem; one
# that has no sources yet has no target and is left out quietly, anything
# else is a typing error and stops the configuration.
function(zarvik_link_existing target scope)
  foreach(dep IN LISTS ARGN)
    if(dep MATCHES "^zarvik_(.*)$")
      if(NOT CMAKE_MATCH_1 IN_LIST ZARVIK_SUBSYSTEMS)
        message(FATAL_ERROR "${target}: ${dep} names no subsystem (${ZARVIK_SUBSYSTEMS})")
      endif()
      if(TARGET ${dep})
        target_link_libraries(${target} ${scope} ${dep})
      endif()
    else()
      target_link_libraries(${target} ${scope} ${dep})
    endif()
  endforeach()
endfunction()

# Stops the configuration when subsystem `name` stands in a tower and `dep`
# stands in none of its towers.
function(zarvik_check_towers name dep)
  set(towered OFF)
  foreach(tower IN LISTS ZARVIK_TOWERS)
    if(name IN_LIST ${tower})
      set(towered ON)
      if(dep IN_LIST ${tower})
        return()
      endif()
    endif()
  endforeach()
  if(towered)
    message(FATAL_ERROR "zarvik_${name} must not depend on zarvik_${dep}: no tower holds both")
  endif()
endfunction()

function(zarvik_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  # A library may only use the layers below its own.
  list(FIND ZARVIK_SUBSYSTEMS ${name} own)
  if(own LESS 0)
    message(FATAL_ERROR "zarvik_library(${name}): not a subsystem (${ZARVIK_SUBSYSTEMS})")
  endif()
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^zarvik_(.*)$")
      list(FIND ZARVIK_SUBSYSTEMS ${CMAKE_MATCH_1} layer)
      if(layer LESS 0)
        message(FATAL_ERROR "zarvik_${name}: ${dep} names no subsystem (${ZARVIK_SUBSYSTEMS})")
      elseif(layer GREATER_EQUAL own)
        message(FATAL_ERROR "zarvik_${name} must not depend on ${dep}: same or later layer")
      endif()
      zarvik_check_towers(${name} ${CMAKE_MATCH_1})
    endif()
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND srcs ${ARG_SOURCES})
  if(NOT srcs)
    return()
  endif()
  add_library(zarvik_${name} STATIC ${srcs})
  target_include_directories(zarvik_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  zarvik_link_existing(zarvik_${name} PUBLIC ${ARG_DEPS})
endfunction()

# SHARDS n (optional) runs the executable as n CTest entries, NAME_1 to
# NAME_n, each with one GoogleTest shard, so that a long suite keeps well
# inside the per-test timeout on a slow or loaded machine.
function(zarvik_tests name)
  cmake_parse_arguments(ARG "" "SHARDS" "DEPS" ${ARGN})
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^zarvik_(.*)$" AND NOT CMAKE_MATCH_1 IN_LIST ZARVIK_SUBSYSTEMS)
      message(FATAL_ERROR "${name}_tests: ${dep} names no subsystem (${ZARVIK_SUBSYSTEMS})")
    endif()
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs OR NOT TARGET zarvik_${name})
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  zarvik_link_existing(${name}_tests PRIVATE ${ARG_DEPS})
  target_link_libraries(${name}_tests PRIVATE GTest::gtest GTest::gtest_main)
  if(NOT ARG_SHARDS OR ARG_SHARDS LESS 2)
    add_test(NAME ${name} COMMAND ${name}_tests)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ZARVIK_TEST_TIMEOUT})
    return()
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    math(EXPR number "${shard} + 1")
    add_test(NAME ${name}_${number} COMMAND ${name}_tests)
    set_tests_properties(${name}_${number} PROPERTIES TIMEOUT ${ZARVIK_TEST_TIMEOUT}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
