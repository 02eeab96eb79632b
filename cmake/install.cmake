# What `cmake --install` puts into a prefix, and the packages CPack makes of it:
# the programs and their manual pages, and the console library as a package for
# new programs (header, both variants, a CMake package and pkg-config files).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# --- the programs ---------------------------------------------------------

# Every program that programs/CMakeLists.txt built, each with its manual page.
get_property(console_program_targets DIRECTORY ${PROJECT_SOURCE_DIR}/programs PROPERTY BUILDSYSTEM_TARGETS)
set(console_installed_programs "")
foreach(name ${console_program_targets})
  get_target_property(type ${name} TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    continue()
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  if(WIN32)
    # no manual pages on Windows: the README goes with the programs
  elseif(EXISTS ${PROJECT_SOURCE_DIR}/man/${name}.1)
    install(FILES ${PROJECT_SOURCE_DIR}/man/${name}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
  else()
    message(AUTHOR_WARNING "program ${name} has no manual page man/${name}.1")
  endif()
  list(APPEND console_installed_programs ${name})
endforeach()

# --- the library ----------------------------------------------------------

set(console_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/console)

install(TARGETS console16 console32 EXPORT console-targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/console/console
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/console COMPONENT library)
install(EXPORT console-targets NAMESPACE console::
  DESTINATION ${console_package_dir} FILE console-targets.cmake COMPONENT library)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/console-config.cmake.in
  ${PROJECT_BINARY_DIR}/package/console-config.cmake
  INSTALL_DESTINATION ${console_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/console-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/package/console-config.cmake
  ${PROJECT_BINARY_DIR}/package/console-config-version.cmake
  DESTINATION ${console_package_dir} COMPONENT library)

# One pkg-config file per variant. It finds the prefix from its own place, so
# an installed tree may be moved or unpacked anywhere.
set(console_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH console_pc_to_prefix /${console_pc_dir} /)
string(REGEX REPLACE "/$" "" console_pc_to_prefix "${console_pc_to_prefix}")
foreach(bits 16 32)
  set(CONSOLE_VARIANT ${bits})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/console.pc.in ${PROJECT_BINARY_DIR}/package/console${bits}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/package/console${bits}.pc DESTINATION ${console_pc_dir} COMPONENT library)
endforeach()

# The guide and its example program, under the package's name.
set(console_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/console-programs)
install(FILES ${PROJECT_SOURCE_DIR}/man/console.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT library)
install(FILES ${PROJECT_SOURCE_DIR}/docs/console.md DESTINATION ${console_doc_dir} COMPONENT library)
install(FILES ${PROJECT_SOURCE_DIR}/examples/greeting.cpp ${PROJECT_SOURCE_DIR}/examples/CMakeLists.txt
  DESTINATION ${console_doc_dir}/examples COMPONENT library)

# --- checks of what is installed ------------------------------------------

# (Not in a cross build: they build and run programs for this machine.)
if(CONSOLE_TESTS AND NOT CMAKE_CROSSCOMPILING)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  find_program(CONSOLE_GROFF groff)
  find_program(CONSOLE_PKG_CONFIG NAMES pkg-config pkgconf)
  find_program(CONSOLE_ADDR2LINE addr2line)
  # The man pages: free of any warning of the formatter, every section there,
  # and every transcript what the program really writes.
  add_test(NAME man.pages
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/man/check_pages.py
            --man ${PROJECT_SOURCE_DIR}/man --bin ${PROJECT_BINARY_DIR}/bin --groff ${CONSOLE_GROFF})
  # Installs into a temporary prefix and builds the example program against it.
  foreach(case InstalledTree CMakePackage PkgConfig)
    add_test(NAME install.${case}
      COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/examples/consumer_test.py
              --build ${PROJECT_BINARY_DIR} --source ${PROJECT_SOURCE_DIR}
              --libdir ${CMAKE_INSTALL_LIBDIR} --generator ${CMAKE_GENERATOR}
              --cxx ${CMAKE_CXX_COMPILER} "--cxx-flags=${CMAKE_CXX_FLAGS}" --pkg-config ${CONSOLE_PKG_CONFIG}
              --addr2line ${CONSOLE_ADDR2LINE} --cmake ${CMAKE_COMMAND} --version ${PROJECT_VERSION}
              --programs ${console_installed_programs} -- ${case})
    set_tests_properties(install.${case} PROPERTIES
      ENVIRONMENT "PYTHONDONTWRITEBYTECODE=1" TIMEOUT 300)
  endforeach()
endif()

# --- packages -------------------------------------------------------------

set(CPACK_PACKAGE_NAME console-programs)
set(CPACK_PACKAGE_VENDOR "Console programs team")
set(CONSOLE_PACKAGE_CONTACT "Console programs team <console-programs@example.org>"
  CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_CONTACT "${CONSOLE_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "classic console exercise programs and their console library")
set(CPACK_PACKAGE_DESCRIPTION
  "Seven small programs that talk to a person at a text console, byte for byte:
rowsort, divisors, primediv, primecheck, zigzag, spiral and firstlast. Each has
a manual page in section 1.

Also the console library they link, for writing new programs of the same kind:
its header, its 16-bit and 32-bit variants as static libraries, a CMake package
(find_package(console)) and pkg-config files (console16, console32), with the
manual page console(3) and a guide with an example program.")
set(CPACK_GENERATOR "TGZ;DEB")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_STRIP_FILES OFF)  # keep the line table, so addr2line can read a report's place
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "g++ | clang, cmake, pkg-config")
include(${CMAKE_CURRENT_LIST_DIR}/package_windows.cmake)
include(CPack)
