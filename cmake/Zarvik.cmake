# Helpers shared by the subsystem folders.
#
# zarvik_library(NAME [DEPS lib...] [SOURCES extra...])
#   Static library zarvik_NAME from every .cpp in the calling folder (plus
#   SOURCES). Headers are included as "NAME/file.h" from src/.
# zarvik_tests(NAME [DEPS lib...])
#   One GoogleTest executable NAME_tests from every .cpp in the calling
#   folder, registered with CTest as NAME.
# Links `target` with each of `deps` that exists. Subsystems that have no
# sources yet have no target, so they are left out.
function(zarvik_link_existing target scope)
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep} OR NOT dep MATCHES "^zarvik_")
      target_link_libraries(${target} ${scope} ${dep})
    endif()
  endforeach()
endfunction()

function(zarvik_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(APPEND srcs ${ARG_SOURCES})
  if(NOT srcs)
    return()
  endif()
  add_library(zarvik_${name} STATIC ${srcs})
  target_include_directories(zarvik_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  zarvik_link_existing(zarvik_${name} PUBLIC ${ARG_DEPS})
endfunction()

function(zarvik_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs OR NOT TARGET zarvik_${name})
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  zarvik_link_existing(${name}_tests PRIVATE ${ARG_DEPS})
  target_link_libraries(${name}_tests PRIVATE GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name}_tests)
endfunction()
