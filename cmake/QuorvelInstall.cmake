# Installation: the public headers under one root, include/quorvel/<prefix>/ (consumers write
# <quorvel/model/KDNDocProps.h>; headers private to an implementation, ...Priv.h, stay out), the
# static libraries, the two shared deliverables, a CMake package (find_package(Quorvel) ->
# Quorvel::QuorvelVclPkg, Quorvel::kdn_rtl, ...) and pkg-config files (quorvel, quorvel-fmx).
include(CMakePackageConfigHelpers)

set(QUORVEL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/quorvel)
set(QUORVEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvel)

# <include> serves the <quorvel/...> form; <include>/quorvel lets the installed headers find each
# other by the spellings they use inside the library ("rtl/X.h").
target_include_directories(quorvel_includes INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
  $<INSTALL_INTERFACE:${QUORVEL_INCLUDE_DIR}>)

get_property(quorvel_folders GLOBAL PROPERTY QUORVEL_LAYER_FOLDERS)
foreach(entry IN LISTS quorvel_folders)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 1 prefix)
  list(GET entry 2 dir)
  install(DIRECTORY ${dir}/ DESTINATION ${QUORVEL_INCLUDE_DIR}/${prefix} OPTIONAL
    FILES_MATCHING PATTERN "*.h" PATTERN "*.inc" PATTERN "*Priv.h" EXCLUDE)
endforeach()

get_property(quorvel_libs GLOBAL PROPERTY QUORVEL_LIBRARIES)
install(TARGETS quorvel_includes ${quorvel_libs} QuorvelVclPkg QuorvelFmxPkg
  EXPORT QuorvelTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT QuorvelTargets NAMESPACE Quorvel:: DESTINATION ${QUORVEL_CMAKE_DIR})

# The package finds again what the static libraries link: every pkg-config module set the build
# looked up, and the packages of other imported targets (ZLIB::ZLIB -> find_dependency(ZLIB)).
set(QUORVEL_CONFIG_DEPENDENCIES "")
get_cmake_property(cache_vars CACHE_VARIABLES)
foreach(var IN LISTS cache_vars)
  if(var MATCHES "^__pkg_config_arguments_(.+)$")
    string(APPEND QUORVEL_CONFIG_DEPENDENCIES "pkg_check_modules(${CMAKE_MATCH_1} ${${var}})\n")
  endif()
endforeach()
set(packages "")
foreach(lib IN LISTS quorvel_libs)
  get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
  foreach(dep IN LISTS deps)
    if(dep MATCHES "^(\\$<LINK_ONLY:)?([A-Za-z0-9_]+)::" AND NOT CMAKE_MATCH_2 STREQUAL "PkgConfig")
      list(APPEND packages ${CMAKE_MATCH_2})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES packages)
foreach(pkg IN LISTS packages)
  string(APPEND QUORVEL_CONFIG_DEPENDENCIES "find_dependency(${pkg})\n")
endforeach()

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QuorvelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuorvelConfig.cmake INSTALL_DESTINATION ${QUORVEL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QuorvelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QuorvelConfig.cmake ${PROJECT_BINARY_DIR}/QuorvelConfigVersion.cmake
  DESTINATION ${QUORVEL_CMAKE_DIR})

# The pkg-config files find the prefix relative to themselves, so the tree may move.
string(REGEX MATCHALL "[^/]+" parts "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
set(QUORVEL_PC_PREFIX "\${pcfiledir}")
foreach(part IN LISTS parts)
  string(APPEND QUORVEL_PC_PREFIX "/..")
endforeach()
foreach(pc IN ITEMS quorvel:QuorvelVclPkg quorvel-fmx:QuorvelFmxPkg)
  string(REPLACE ":" ";" pc ${pc})
  list(GET pc 0 QUORVEL_PC_NAME)
  list(GET pc 1 QUORVEL_PC_LIB)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/quorvel.pc.in ${PROJECT_BINARY_DIR}/${QUORVEL_PC_NAME}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${QUORVEL_PC_NAME}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()
