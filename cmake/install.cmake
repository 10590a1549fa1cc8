# What `cmake --install` puts under the prefix: the library with its header, CMake package and
# pkg-config file; the host tool with its manual page when it is built.
include(CMakePackageConfigHelpers)

install(TARGETS exifac exifac_static EXPORT exifacTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/exifac.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development)

set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/exifac)
install(EXPORT exifacTargets NAMESPACE exifac:: DESTINATION ${config_dir} COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/exifacConfig.cmake.in
  ${PROJECT_BINARY_DIR}/exifacConfig.cmake INSTALL_DESTINATION ${config_dir})
# Versions before 1.0.0 promise nothing to each other: only the same minor version matches.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/exifacConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/exifacConfig.cmake
              ${PROJECT_BINARY_DIR}/exifacConfigVersion.cmake
        DESTINATION ${config_dir} COMPONENT development)

# The pkg-config file finds the prefix from its own place, so that any install prefix works.
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH EXIFAC_PC_PREFIX ${CMAKE_INSTALL_PREFIX}/${pc_dir} ${CMAKE_INSTALL_PREFIX})
configure_file(${CMAKE_CURRENT_LIST_DIR}/exifac.pc.in ${PROJECT_BINARY_DIR}/exifac.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/exifac.pc DESTINATION ${pc_dir} COMPONENT development)

if(EXIFAC_HOST)
  install(TARGETS exifac_host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
  if(UNIX)
    # Manual pages are installed compressed, without a time stamp that would change the bytes.
    set(manual ${PROJECT_BINARY_DIR}/exifac.1.gz)
    add_custom_command(OUTPUT ${manual}
      COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/exifac.1 > ${manual}
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/exifac.1 VERBATIM)
    add_custom_target(exifac_manual ALL DEPENDS ${manual})
    install(FILES ${manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  endif()
endif()
