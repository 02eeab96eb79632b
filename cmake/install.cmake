# What `cmake --install` puts into a prefix, and the packages CPack makes of it:
# the programs and their manual pages, and the console library as a package for
# new programs (header, both variants, a CMake package and pkg-config files).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The library's folder: Debian's multiarch folder (lib/x86_64-linux-gnu) where
# the compiler names one, so that a cross build's pkg-config finds the right
# variant; find_package and pkg-config search it by themselves.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(console_libdir_default lib/${CMAKE_LIBRARY_ARCHITECTURE})
else()
  set(console_libdir_default ${CMAKE_INSTALL_LIBDIR})
endif()
set(CONSOLE_INSTALL_LIBDIR ${console_libdir_default} CACHE STRING
  "Where the console library, its CMake package and pkg-config files go, below the prefix")

# console_gzip(TARGET IN OUT): OUT is IN compressed by gzip -9n (the same bytes
# on every build), made by every build.
function(console_gzip target in out)
  add_custom_command(OUTPUT ${out}
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh ${in} ${out}
    DEPENDS ${in} VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()

# Manual pages are installed gzipped, as man reads them and Debian's policy
# asks.
function(console_install_manual_page page component)
  string(REGEX MATCH "[0-9]$" section ${page})
  string(REPLACE "." "_" target console_manual_page_${page})
  console_gzip(${target} ${PROJECT_SOURCE_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
    COMPONENT ${component})
endfunction()
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)

# --- the programs ---------------------------------------------------------

# Every program of the list that programs/CMakeLists.txt built, each with its
# manual page.
console_program_list(console_installed_programs)
foreach(name ${console_installed_programs})
  if(WIN32)
    # stripped, their debugging information apart (package_windows.cmake);
    # no manual pages on Windows: the README goes with the programs
    continue()
  endif()
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  if(EXISTS ${PROJECT_SOURCE_DIR}/man/${name}.1)
    console_install_manual_page(${name}.1 programs)
  else()
    message(AUTHOR_WARNING "program ${name} has no manual page man/${name}.1")
  endif()
endforeach()

# --- the library ----------------------------------------------------------

set(console_package_dir ${CONSOLE_INSTALL_LIBDIR}/cmake/console)

install(TARGETS console16 console32 EXPORT console-targets
  ARCHIVE DESTINATION ${CONSOLE_INSTALL_LIBDIR} COMPONENT library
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

# One pkg-config file per variant, written as it is installed, with the
# prefix it goes to (install_pc.cmake): pkg-config then gives plain paths
# (-I/usr/include, which it leaves out as a folder the compiler searches
# anyway). A tree moved after it was installed is named to pkg-config with
# --define-variable=prefix=DIR; the .tar.gz finds its prefix by itself.
set(console_pc_dir ${CONSOLE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH console_pc_to_prefix /${console_pc_dir} /)
string(REGEX REPLACE "/$" "" console_pc_to_prefix "${console_pc_to_prefix}")
set(console_pc_prefix "@console_pc_prefix@")  # left for install_pc.cmake
foreach(bits 16 32)
  set(CONSOLE_VARIANT ${bits})
  set(staged ${PROJECT_BINARY_DIR}/package/console${bits}.pc.in)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/console.pc.in ${staged} @ONLY)
  install(CODE "set(console_pc_staged \"${staged}\")
set(console_pc_dir \"${console_pc_dir}\")
set(console_pc_to_prefix \"${console_pc_to_prefix}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/install_pc.cmake\")" COMPONENT library)
endforeach()

# The guide and its example program, under the package's name.
set(console_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/console-programs)
console_install_manual_page(console.3 library)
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
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/man/check_pages.py
            --man ${PROJECT_SOURCE_DIR}/man --bin ${PROJECT_BINARY_DIR}/bin --groff ${CONSOLE_GROFF}
            --programs ${PROJECT_BINARY_DIR}/programs.json)
  # Installs into a temporary prefix and builds the example program against it.
  foreach(case InstalledTree CMakePackage PkgConfig)
    add_test(NAME install.${case}
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/examples/consumer_test.py
              --build ${PROJECT_BINARY_DIR} --source ${PROJECT_SOURCE_DIR}
              --libdir ${CONSOLE_INSTALL_LIBDIR} --generator ${CMAKE_GENERATOR}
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
list(JOIN console_installed_programs ", " console_program_names)
string(REGEX REPLACE ", ([^,]*)$" " and \\1" console_program_names "${console_program_names}")
set(CPACK_PACKAGE_DESCRIPTION
  "Small programs that talk to a person at a text console, byte for byte:
${console_program_names}.
Each has a manual page in section 1.

Also the console library they link, for writing new programs of the same kind:
its header, its 16-bit and 32-bit variants as static libraries, a CMake package
(find_package(console)) and pkg-config files (console16, console32), with the
manual page console(3) and a guide with an example program.")

# What a user may do with all of it: the license, as a machine-readable
# copyright file in the package's doc folder, where Debian looks for it.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE console_license_lines)
list(POP_FRONT console_license_lines console_license_title)  # "MIT License"
list(FILTER console_license_lines EXCLUDE REGEX "^Copyright \\(c\\)")
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE console_copyright_line REGEX "^Copyright \\(c\\) ")
string(REGEX REPLACE "^Copyright \\(c\\) " "" CONSOLE_COPYRIGHT "${console_copyright_line}")
# In the copyright file's form: every line indented, an empty line as " .".
set(CONSOLE_LICENSE_TEXT "")
foreach(line IN LISTS console_license_lines)
  if(line STREQUAL "")
    string(APPEND CONSOLE_LICENSE_TEXT " .\n")
  else()
    string(APPEND CONSOLE_LICENSE_TEXT " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^ \\.\n" "" CONSOLE_LICENSE_TEXT "${CONSOLE_LICENSE_TEXT}")
string(REGEX REPLACE "\n$" "" CONSOLE_LICENSE_TEXT "${CONSOLE_LICENSE_TEXT}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${PROJECT_BINARY_DIR}/package/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/copyright DESTINATION ${console_doc_dir} COMPONENT programs)

# The Debian package also holds a changelog and lintian overrides with their
# reasons (cmake/debian/lintian-overrides.in, with the tag of the programs'
# kind of static image filled in), which only it needs; its
# programs are stripped, with their debugging information in the package
# console-programs-dbgsym, under /usr/lib/debug/.build-id/, where addr2line
# and gdb find it for the installed program. cmake/debian/*-build.cmake put the
# files in and mend what CPack's debug package lacks.
set(CPACK_DEBIAN_PACKAGE_NAME ${CPACK_PACKAGE_NAME})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CONSOLE_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${PROJECT_BINARY_DIR}/package/changelog.Debian @ONLY)
console_gzip(console_debian_changelog ${PROJECT_BINARY_DIR}/package/changelog.Debian
  ${PROJECT_BINARY_DIR}/package/changelog.Debian.gz)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_CONSOLE_DEBIAN_DOC_DIR ${console_doc_dir})
set(CPACK_CONSOLE_DEBIAN_CHANGELOG ${PROJECT_BINARY_DIR}/package/changelog.Debian.gz)
# The programs are static images by design, of the kind the target's C
# library links (cmake/console.cmake); lintian's tag for that kind is
# overridden, with the reason.
if(CONSOLE_STATIC_PIE)
  set(CONSOLE_LINK_OVERRIDE "# The programs are static position-independent executables (static-pie): no interpreter and no needed library, by design, which lintian takes for a shared library.
console-programs: shared-library-lacks-prerequisites [usr/bin/*]")
else()
  set(CONSOLE_LINK_OVERRIDE "# The programs are static executables by design: a run maps no dynamic loader and no shared library (this C library links no static-pie).
console-programs: statically-linked-binary [usr/bin/*]")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides.in ${PROJECT_BINARY_DIR}/package/lintian-overrides @ONLY)
set(CPACK_CONSOLE_DEBIAN_OVERRIDES ${PROJECT_BINARY_DIR}/package/lintian-overrides)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/pre-build.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/post-build.cmake)

set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR "TGZ;DEB")
# Both packages carry the Debian architecture of what they hold: the cross
# builds' toolchain files name it, a native build asks dpkg.
if(NOT CONSOLE_DEBIAN_ARCHITECTURE)
  find_program(CONSOLE_DPKG dpkg)
  if(CONSOLE_DPKG)
    execute_process(COMMAND ${CONSOLE_DPKG} --print-architecture
      OUTPUT_VARIABLE CONSOLE_DEBIAN_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
endif()
if(CONSOLE_DEBIAN_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${CONSOLE_DEBIAN_ARCHITECTURE})
  set(console_package_architecture ${CONSOLE_DEBIAN_ARCHITECTURE})
else()
  set(console_package_architecture ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${console_package_architecture}")
# Unstripped in the .tar.gz, so addr2line reads a report's place from the
# program itself; the .deb strips them into its -dbgsym package (above).
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Static programs link no shared library, so there is nothing for
# dpkg-shlibdeps to find (and the test line does not install it).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "g++ | clang, cmake, pkg-config")
include(${CMAKE_CURRENT_LIST_DIR}/package_windows.cmake)
include(CPack)
