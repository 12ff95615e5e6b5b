# Helpers shared by the CMake files of the project.

# quorvel_library(NAME DIRS dir... [DEPS lib...] [PUBLIC_LIBS lib...])
# A static library of every .cpp below the given folders (globbed, so adding a unit needs no
# edit here). A folder without sources yet gives an interface library, so later libraries can
# already name it.
function(quorvel_library name)
  cmake_parse_arguments(Q "" "" "DIRS;DEPS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS Q_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/_[^/]*\\.cpp$")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC quorvel_includes ${Q_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE quorvel_includes ${Q_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY QUORVEL_LIBRARIES ${name})
endfunction()

# quorvel_tests(NAME DIR LIBS lib...)
# One GoogleTest binary of every .cpp in DIR (not below it), registered with ctest.
function(quorvel_tests name dir)
  cmake_parse_arguments(Q "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${Q_LIBS} quorvel_testsupport GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QUORVEL_TEST_DATA=${PROJECT_SOURCE_DIR}/Tests/data;QUORVEL_SHARED=${QUORVEL_SHARED_DIR}")
endfunction()
