# The packages that scripts/package.sh makes with CPack: on Linux a Debian package of all that is
# installed; for Windows a zip for host authors with the DLL, its export list, the header, a
# README and the licence, laid out flat as they are copied into a host's plug-in folder.
if(NOT PROJECT_IS_TOP_LEVEL)
  return()
endif()

set(EXIFAC_PACKAGE_MAINTAINER "exifac maintainers <maintainers@example.org>"
    CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_VENDOR "exifac maintainers")
set(CPACK_PACKAGE_CONTACT ${EXIFAC_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Exif attribute-generator plug-in for JPEG files")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)

if(WIN32)
  install(TARGETS exifac RUNTIME DESTINATION . COMPONENT host_kit EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/plugin/exifac.def ${PROJECT_SOURCE_DIR}/include/exifac.h
          DESTINATION . COMPONENT host_kit EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/README-windows.txt DESTINATION . RENAME README.txt
          COMPONENT host_kit EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt
          COMPONENT host_kit EXCLUDE_FROM_ALL)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL host_kit)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  math(EXPR bits "${CMAKE_SIZEOF_VOID_P} * 8")
  set(CPACK_PACKAGE_FILE_NAME exifac-${PROJECT_VERSION}-win${bits})
  set(CPACK_ARCHIVE_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
else()
  # What Debian asks of every package: the copyright and, compressed, the changelog.
  set(changelog ${PROJECT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/docs/changelog > ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/changelog VERBATIM)
  add_custom_target(exifac_changelog ALL DEPENDS ${changelog})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright ${changelog}
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documentation)
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_PACKAGE_DESCRIPTION
      "A small library that a host application loads into its own process: for
one JPEG file it reads the Exif data and answers with a record of attributes
in Japanese (code page 932), each with a category path, and a comment.
Includes the header, the static library, the CMake and pkg-config files, and
the command-line host exifac that shows what a plug-in gives.")
  # Depends from the libraries the binaries link; shlibs and the ldconfig trigger for the library.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
endif()

include(CPack)
