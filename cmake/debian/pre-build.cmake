# Run by CPack once the files are staged, before each package is made: puts
# into the Debian package what only it needs, its changelog and its lintian
# overrides.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/${CPACK_CONSOLE_DEBIAN_DOC_DIR})
set(overrides ${root}/share/lintian/overrides)
file(MAKE_DIRECTORY ${doc} ${overrides})
file(COPY_FILE ${CPACK_CONSOLE_DEBIAN_CHANGELOG} ${doc}/changelog.Debian.gz)
file(COPY_FILE ${CPACK_CONSOLE_DEBIAN_OVERRIDES} ${overrides}/${CPACK_DEBIAN_PACKAGE_NAME})
