# Helpers shared by the CMake files of the project.

# quorvel_expose(NAME PREFIX DIR)
# Lets NAME, and every library or program that links it, include the headers of DIR as
# "PREFIX/X.h", and nothing else: the library's include roots in the build tree hold one link
# per folder, so a library sees its own folders and those of the libraries it depends on
# (passed on through the link), never a sibling or a layer above it. Two folders of one library
# with the same prefix go to two roots.
function(quorvel_expose name prefix dir)
  set(i 1)
  while(EXISTS ${PROJECT_BINARY_DIR}/include/${name}/${i}/${prefix}
        OR IS_SYMLINK ${PROJECT_BINARY_DIR}/include/${name}/${i}/${prefix})
    math(EXPR i "${i} + 1")
  endwhile()
  set(root ${PROJECT_BINARY_DIR}/include/${name}/${i})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${dir} ${root}/${prefix} SYMBOLIC)
  get_target_property(kind ${name} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  else()
    set(scope PUBLIC)
  endif()
  get_target_property(roots ${name} INTERFACE_INCLUDE_DIRECTORIES)
  if(NOT "$<BUILD_INTERFACE:${root}>" IN_LIST roots)
    target_include_directories(${name} ${scope} $<BUILD_INTERFACE:${root}>)
  endif()
  # For the check of the layer order (scripts/house_check.py): which folder is which library's.
  set_property(GLOBAL APPEND PROPERTY QUORVEL_LAYER_FOLDERS "${name}|${prefix}|${dir}")
endfunction()

# quorvel_library(NAME DIRS dir... [EXCLUDE dir...] [PREFIX prefix] [DEPS lib...] [LINKS lib...])
# A static library of every .cpp below the given folders (globbed, so adding a unit needs no
# edit here). DEPS are the libraries whose headers its sources include (the house check refuses
# one that none includes); LINKS are libraries it only needs at link time, whose headers it does
# not see (a library that reaches another only through the foundation's class factory; none
# does today). A folder without sources yet gives an interface library, so later libraries can
# already name it. Each folder is included by its own name ("KDN/model" as "model/X.h"), or, for
# a library of one folder, by PREFIX. A folder named here must exist. A library's folder lies
# inside another library's folder only where that other library hands the sub-folder over with
# EXCLUDE (its sources and headers are then not the other library's); the house check holds this.
# quorvel_batches(<target> <size> <alone> <source>...): compiles the target's sources in batches of
# <size>; the sources named in the list <alone> (relative to this folder) compile on their own.
function(quorvel_batches target size alone)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${source})
    if(relative IN_LIST alone)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

function(quorvel_library name)
  cmake_parse_arguments(Q "" "PREFIX" "DIRS;EXCLUDE;DEPS;LINKS" ${ARGN})
  set(sources "")
  foreach(dir IN LISTS Q_DIRS Q_EXCLUDE)
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
      message(FATAL_ERROR "${name}: the folder ${dir} does not exist")
    endif()
  endforeach()
  foreach(dir IN LISTS Q_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "/_[^/]*\\.cpp$")
  set(excluded "")
  foreach(dir IN LISTS Q_EXCLUDE)
    list(APPEND excluded ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  endforeach()
  set(kept "")
  foreach(source IN LISTS sources)
    set(keep TRUE)
    foreach(dir IN LISTS excluded)
      string(FIND "${source}" "${dir}/" at)
      if(at EQUAL 0)
        set(keep FALSE)
      endif()
    endforeach()
    if(keep)
      list(APPEND kept ${source})
    endif()
  endforeach()
  set(sources ${kept})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC quorvel_includes ${Q_DEPS})
    foreach(lib IN LISTS Q_LINKS)
      target_link_libraries(${name} INTERFACE "$<LINK_ONLY:${lib}>")
    endforeach()
    if(QUORVEL_UNITY_LIBRARIES)
      quorvel_batches(${name} 8 "${QUORVEL_UNITY_LIBRARY_ALONE}" ${sources})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE quorvel_includes ${Q_DEPS})
    foreach(lib IN LISTS Q_LINKS)
      target_link_libraries(${name} INTERFACE "$<LINK_ONLY:${lib}>")
    endforeach()
  endif()
  list(LENGTH Q_DIRS count)
  if(Q_PREFIX AND NOT count EQUAL 1)
    message(FATAL_ERROR "${name}: PREFIX names the prefix of a library of one folder")
  endif()
  foreach(dir IN LISTS Q_DIRS)
    get_filename_component(prefix ${dir} NAME)
    if(Q_PREFIX)
      set(prefix ${Q_PREFIX})
    endif()
    quorvel_expose(${name} ${prefix} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QUORVEL_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY QUORVEL_DEPS_${name} ${Q_DEPS})
  set_property(GLOBAL PROPERTY QUORVEL_LINKS_${name} ${Q_LINKS})
  set_property(GLOBAL PROPERTY QUORVEL_EXCLUDED_${name} ${excluded})
endfunction()

# quorvel_header_check()
# Every header of the libraries compiles on its own: batches (QUORVEL_UNITY_LIBRARIES) put a header
# after others that declare what it names, which hides a missing include or declaration from every
# build but those without batches (the fuzz builds). One small source per header includes it and
# nothing else, in an object library per library (<library>_headers, all of them behind the target
# quorvel_headers) that sees what the library sees. Generated headers are their generator's.
function(quorvel_header_check)
  get_property(folders GLOBAL PROPERTY QUORVEL_LAYER_FOLDERS)
  set(libs "")
  foreach(entry IN LISTS folders)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 lib)
    list(GET entry 2 dir)
    string(FIND "${dir}/" "${PROJECT_SOURCE_DIR}/Src/" at)
    if(NOT at EQUAL 0)
      continue()
    endif()
    get_property(excluded GLOBAL PROPERTY QUORVEL_EXCLUDED_${lib})
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${dir}/*.h)
    foreach(header IN LISTS headers)
      set(handed FALSE)
      foreach(other IN LISTS excluded)
        string(FIND "${header}" "${other}/" at)
        if(at EQUAL 0)
          set(handed TRUE)
        endif()
      endforeach()
      if(handed)
        continue()
      endif()
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${header})
      set(source ${PROJECT_BINARY_DIR}/header_check/${relative}.cpp)
      # Written only when it changes, so a configure compiles nothing again.
      file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n")
      list(APPEND sources_${lib} ${source})
      list(APPEND libs ${lib})
    endforeach()
  endforeach()
  # The front doors, each with what its deliverable gives an application.
  set(doors quorvel quorvel-fmx)
  set(deliverables QuorvelVclPkg QuorvelFmxPkg)
  foreach(door lib IN ZIP_LISTS doors deliverables)
    set(source ${PROJECT_BINARY_DIR}/header_check/Src/frontdoor/quorvel/${door}.h.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "#include <quorvel/${door}.h>\n")
    list(APPEND sources_${lib} ${source})
    list(APPEND libs ${lib})
  endforeach()
  list(REMOVE_DUPLICATES libs)
  add_custom_target(quorvel_headers)
  foreach(lib IN LISTS libs)
    add_library(${lib}_headers OBJECT ${sources_${lib}})
    target_link_libraries(${lib}_headers PRIVATE ${lib})
    set_target_properties(${lib}_headers PROPERTIES UNITY_BUILD OFF)
    add_dependencies(quorvel_headers ${lib}_headers)
  endforeach()
endfunction()

# quorvel_write_layers(FILE)
# Writes the libraries in their order with their folders and dependencies, one line each:
# "library|dependency;...|prefix=folder;...|handed-over folder;...|link-only library;...". The
# layer check reads it.
function(quorvel_write_layers file)
  get_property(libs GLOBAL PROPERTY QUORVEL_LIBRARIES)
  get_property(folders GLOBAL PROPERTY QUORVEL_LAYER_FOLDERS)
  set(text "")
  foreach(lib IN LISTS libs)
    get_property(deps GLOBAL PROPERTY QUORVEL_DEPS_${lib})
    set(own "")
    foreach(entry IN LISTS folders)
      string(REPLACE "|" ";" entry "${entry}")
      list(GET entry 0 owner)
      if(owner STREQUAL lib)
        list(GET entry 1 prefix)
        list(GET entry 2 dir)
        list(APPEND own "${prefix}=${dir}")
      endif()
    endforeach()
    get_property(excluded GLOBAL PROPERTY QUORVEL_EXCLUDED_${lib})
    get_property(links GLOBAL PROPERTY QUORVEL_LINKS_${lib})
    string(APPEND text "${lib}|${deps}|${own}|${excluded}|${links}\n")
  endforeach()
  file(WRITE ${file}.tmp "${text}")
  file(COPY_FILE ${file}.tmp ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.tmp)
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
  # Every test runs in a process of its own: at a fixed address a test program starts without
  # two million relocations of its data (half its start-up under the sanitizers).
  target_link_options(${name} PRIVATE -no-pie)
  if(QUORVEL_UNITY_TESTS)
    quorvel_batches(${name} ${QUORVEL_UNITY_BATCH} "${QUORVEL_UNITY_ALONE}" ${sources})
    # Fixtures in a file's anonymous namespace are fine in a batch too.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  # The tests keep the font cache of the build tree, never the user's.
  set(environment "QUORVEL_TEST_DATA=${PROJECT_SOURCE_DIR}/Tests/data;QUORVEL_SHARED=${QUORVEL_SHARED_DIR};XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/test-cache")
  if(QUORVEL_TEST_SUITES)
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
    file(GENERATE OUTPUT ${include_file} CONTENT
"include([==[${PROJECT_SOURCE_DIR}/cmake/QuorvelSuites.cmake]==])
quorvel_add_suites([==[$<TARGET_FILE:${name}>]==] [==[${CMAKE_CURRENT_SOURCE_DIR}/${dir}]==] [==[${environment}]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
    return()
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir}
    DISCOVERY_MODE PRE_TEST
    # Listing the tests of a large binary takes seconds on a busy machine.
    DISCOVERY_TIMEOUT 60
    # A discovered test takes one value per property (a list comes apart): the data folder (the
    # shared folder's default is the one set above) and the font cache's folder.
    PROPERTIES ENVIRONMENT "QUORVEL_TEST_DATA=${PROJECT_SOURCE_DIR}/Tests/data"
               ENVIRONMENT_MODIFICATION "XDG_CACHE_HOME=set:${PROJECT_BINARY_DIR}/test-cache")
endfunction()

# The tests this directory has added keep the font cache of the build tree (the library keeps its
# font lookups under XDG_CACHE_HOME), never the user's. Called at the end of a directory's tests.
function(quorvel_test_caches)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT "XDG_CACHE_HOME=${PROJECT_BINARY_DIR}/test-cache")
  endif()
endfunction()
