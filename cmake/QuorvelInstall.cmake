# Installation: the front doors include/quorvel/quorvel.h (VCL) and quorvel-fmx.h and the public
# headers under
# include/quorvel/<prefix>/ (consumers write <quorvel/quorvel.h> or <quorvel/model/KDNDocProps.h>;
# headers private to an implementation, ...Priv.h, stay out), the two shared deliverables, a CMake
# package (find_package(Quorvel) -> Quorvel::QuorvelVclPkg, Quorvel::QuorvelFmxPkg) and pkg-config
# files (quorvel, quorvel-fmx).
include(CMakePackageConfigHelpers)

set(QUORVEL_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/quorvel)
set(QUORVEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Quorvel)

# Consumers put only the install root on their include path and write <quorvel/...>.
target_include_directories(quorvel_includes INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

get_property(quorvel_folders GLOBAL PROPERTY QUORVEL_LAYER_FOLDERS)
set(entries "")
foreach(entry IN LISTS quorvel_folders)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 1 prefix)
  list(GET entry 2 dir)
  list(APPEND entries "${prefix}=${dir}")
endforeach()
install(CODE "set(ENTRIES \"${entries}\")
  set(FRONT_DOORS \"${PROJECT_SOURCE_DIR}/Src/frontdoor/quorvel\")
  set(DEST \"\${CMAKE_INSTALL_PREFIX}/${QUORVEL_INCLUDE_DIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallHeaders.cmake\")")

# Only the two shared deliverables are exported: they carry the static libraries whole and link
# their own dependencies privately, so linking an installed Quorvel needs none of their -dev
# packages and the exported targets name no library of this machine.
install(TARGETS quorvel_includes QuorvelVclPkg QuorvelFmxPkg
  EXPORT QuorvelTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT QuorvelTargets NAMESPACE Quorvel:: DESTINATION ${QUORVEL_CMAKE_DIR})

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
