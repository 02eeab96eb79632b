# Run by CPack after each package is made. CPack's debug package (-dbgsym)
# lists its files in md5sums by the absolute paths of CPack's staging folder,
# and has no documentation folder; it is made again here with md5sums of its
# own paths, and with its documentation folder a link to that of the package
# it depends on, as Debian's own debug packages have.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "-dbgsym_.*\\.ddeb$")
    continue()
  endif()
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE files RELATIVE ${tree} ${tree}/usr/*)
  list(SORT files)
  execute_process(COMMAND md5sum ${files} WORKING_DIRECTORY ${tree}
    OUTPUT_FILE ${tree}/DEBIAN/md5sums COMMAND_ERROR_IS_FATAL ANY)
  set(doc ${tree}/usr/share/doc)
  file(MAKE_DIRECTORY ${doc})
  file(CREATE_LINK ${CPACK_DEBIAN_PACKAGE_NAME} ${doc}/${CPACK_DEBIAN_PACKAGE_NAME}-dbgsym SYMBOLIC)
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${tree} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
