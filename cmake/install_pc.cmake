# Run as the library is installed (install.cmake): writes a variant's
# pkg-config file with the prefix it goes to, so that pkg-config gives plain
# paths. An archive that CPack makes (the .tar.gz) is unpacked anywhere: its
# file finds the prefix from its own place instead. The file is written
# straight into the destination, never through the build tree, so that two
# installs of one build at once (the install checks run side by side) cannot
# write over each other's file.
#   console_pc_staged: the template, with the variant filled in
#   console_pc_dir: the pkg-config folder under the prefix
#   console_pc_to_prefix: the way up from the pkg-config folder to the prefix
if(CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/" AND "$ENV{DESTDIR}" STREQUAL "")
  set(console_pc_prefix "\${pcfiledir}/${console_pc_to_prefix}")
else()
  set(console_pc_prefix "${CMAKE_INSTALL_PREFIX}")
endif()
get_filename_component(console_pc_name "${console_pc_staged}" NAME)
string(REGEX REPLACE "\\.in$" "" console_pc_name "${console_pc_name}")
set(console_pc_file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${console_pc_dir}/${console_pc_name}")
message(STATUS "Installing: ${console_pc_file}")
configure_file("${console_pc_staged}" "${console_pc_file}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${console_pc_file}")
