# The packages for Windows, two .zip files: the seven programs, stripped, with
# the README and the license; and their debugging information, one NAME.debug
# beside each NAME.exe, which each stripped program names (its
# .gnu_debuglink), so that MinGW's addr2line, given the program, reads a
# report's place once both .zip files are unpacked into one folder. Nothing of
# the library (its archives and CMake files are of no use without MinGW).
# Included by install.cmake before CPack.
if(NOT WIN32)
  return()
endif()
if(NOT CONSOLE_OBJCOPY)
  set(CONSOLE_OBJCOPY ${CMAKE_OBJCOPY})
endif()
set(console_windows_dir ${PROJECT_BINARY_DIR}/package/windows)
set(console_windows_files "")
foreach(name ${console_installed_programs})
  set(stripped ${console_windows_dir}/${name}.exe)
  set(debug ${console_windows_dir}/${name}.debug)
  # (objcopy stamps a PE image it writes with the time, unless SOURCE_DATE_EPOCH
  # gives one: 0 is no time stamp, as the linker leaves it.)
  add_custom_command(OUTPUT ${stripped} ${debug}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
            ${CONSOLE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${name}> ${debug}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0
            ${CONSOLE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug} $<TARGET_FILE:${name}> ${stripped}
    DEPENDS ${name} VERBATIM)
  list(APPEND console_windows_files ${stripped} ${debug})
  install(PROGRAMS ${stripped} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  install(FILES ${debug} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT debug)
endforeach()
add_custom_target(console_windows_package_files ALL DEPENDS ${console_windows_files})

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . COMPONENT programs)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT programs)
set(CPACK_GENERATOR ZIP)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs debug)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64")
set(CPACK_ARCHIVE_PROGRAMS_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
set(CPACK_ARCHIVE_DEBUG_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-debug")
