# Run as the library is installed (install.cmake): writes a variant's
# pkg-config file with the prefix it goes to, so that pkg-config gives plain
# paths. An archive that CPack makes (the .tar.gz) is unpacked anywhere: its
# file finds the prefix from its own place instead.
#   console_pc_staged, console_pc_installed: the template and the file written
#   console_pc_to_prefix: the way up from the pkg-config folder to the prefix
if(CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/" AND "$ENV{DESTDIR}" STREQUAL "")
  set(console_pc_prefix "\${pcfiledir}/${console_pc_to_prefix}")
else()
  set(console_pc_prefix "${CMAKE_INSTALL_PREFIX}")
endif()
configure_file("${console_pc_staged}" "${console_pc_installed}" @ONLY)
