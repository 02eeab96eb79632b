# Helpers shared by every target of the project.

# The warnings every target is built with; errors where CONSOLE_WERROR is on.
function(console_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wundef)
  if(CONSOLE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Where the code of the library and the programs places its loops: each
# begins a 64-byte line, so that a short loop (a row's minimum search, a
# digit loop) lies in one line of the processor's instruction fetch.
# Otherwise the compiler's placement, moved by any unrelated change before a
# loop, changes a whole run's time by about 5 % (docs/performance.md). Not
# for WebAssembly, whose code has no such lines.
include(CheckCXXCompilerFlag)
if(NOT CMAKE_SYSTEM_NAME STREQUAL "WASI")
  check_cxx_compiler_flag(-falign-loops=64 CONSOLE_ALIGN_LOOPS)
endif()
function(console_code_layout target)
  if(CONSOLE_ALIGN_LOOPS)
    target_compile_options(${target} PRIVATE -falign-loops=64)
    # With link-time optimisation the code is laid out as the program links.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE -falign-loops=64)
    endif()
  endif()
endfunction()

# What every Windows image of the project declares: Windows Vista (6.0) as
# the least system it runs on, which it is (the console host calls
# CancelSynchronousIo, which came with Vista), and no time stamp, so that two
# builds of the same sources give the same bytes.
set(CONSOLE_WINDOWS_IMAGE_OPTIONS
  LINKER:--major-subsystem-version,6 LINKER:--minor-subsystem-version,0
  LINKER:--major-os-version,6 LINKER:--minor-os-version,0
  LINKER:--no-insert-timestamp)

# console_windows_resources(NAME): a program's version resource and its
# application manifest (it runs as the user who starts it, on Vista and
# later), described by the NAME line of its manual page.
function(console_windows_resources name)
  file(STRINGS ${PROJECT_SOURCE_DIR}/man/${name}.1 line REGEX "^${name} \\\\- ")
  string(REGEX REPLACE "^${name} \\\\- " "" description "${line}")
  string(SUBSTRING "${description}" 0 1 first)
  string(TOUPPER "${first}" first)
  string(REGEX REPLACE "^." "${first}" description "${description}")
  set(dir ${PROJECT_BINARY_DIR}/programs/${name}/resources)
  set(manifest ${dir}/${name}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${manifest} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${dir}/${name}.rc @ONLY)
  target_sources(${name} PRIVATE ${dir}/${name}.rc)
  set_source_files_properties(${dir}/${name}.rc PROPERTIES OBJECT_DEPENDS ${manifest})
endfunction()
# Whether the compiler and C library link a static, position-independent
# image: every Linux target but those whose C library lacks its start code.
if(NOT WIN32 AND NOT CMAKE_SYSTEM_NAME STREQUAL "WASI" AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles("int main() { return 0; }" CONSOLE_STATIC_PIE)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
endif()

# console_program(NAME VARIANT 16|32 [SOURCE file] [DIRECTORY dir]): a program
# of programs/NAME linked with the chosen variant of the console library, built
# to <build dir>/bin/NAME. The benchmarks build their drivers alike from a
# SOURCE of their own into a DIRECTORY of their own.
function(console_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VARIANT;SOURCE;DIRECTORY" "")
  if(NOT arg_VARIANT MATCHES "^(16|32)$")
    message(FATAL_ERROR "console_program(${name}): VARIANT must be 16 or 32")
  endif()
  if(NOT arg_SOURCE)
    set(arg_SOURCE ${PROJECT_SOURCE_DIR}/programs/${name}/main.cpp)
  endif()
  if(NOT arg_DIRECTORY)
    set(arg_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  endif()
  add_executable(${name} ${arg_SOURCE})
  if(CONSOLE_PROGRAMS_LTO)
    target_link_libraries(${name} PRIVATE console${arg_VARIANT}_lto)
    set_target_properties(${name} PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON)
  else()
    target_link_libraries(${name} PRIVATE console${arg_VARIANT})
  endif()
  console_warnings(${name})
  console_code_layout(${name})
  # Most of a run is starting the process, so the program is one static,
  # position-independent image: no dynamic loader, no shared libraries to map,
  # and a report's place is an offset into the file that addr2line resolves.
  # Unused sections are dropped and code shares its segment with read-only
  # data, so a run maps and touches fewer pages.
  # A sanitizer's run-time library cannot live in a static image (the program
  # crashes before main), so a sanitized build links the programs dynamically.
  # On Windows the image is a static .exe that imports only KERNEL32 and
  # msvcrt; MinGW's linker knows no -z options, and its code is relocatable
  # without -fPIE.
  if(WIN32)
    target_link_options(${name} PRIVATE -static LINKER:--gc-sections ${CONSOLE_WINDOWS_IMAGE_OPTIONS})
    if(EXISTS ${PROJECT_SOURCE_DIR}/man/${name}.1)
      console_windows_resources(${name})
    endif()
  elseif(CMAKE_SYSTEM_NAME STREQUAL "WASI")
    # A module is what a page downloads: unused code dropped, no names kept
    # (a report's place is read off the source, not the module).
    target_link_options(${name} PRIVATE LINKER:--gc-sections LINKER:--strip-all)
  elseif(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    target_compile_options(${name} PRIVATE -fPIE)
    target_link_options(${name} PRIVATE -pie LINKER:--gc-sections)
  elseif(CONSOLE_STATIC_PIE)
    target_compile_options(${name} PRIVATE -fPIE)
    target_link_options(${name} PRIVATE -static-pie LINKER:--gc-sections LINKER:-z,noseparate-code)
  else()
    # A C library without a static-pie start (Debian's armhf glibc has no
    # rcrt1.o): a plain static image at the linker's fixed address, whose
    # report places are offsets all the same.
    target_link_options(${name} PRIVATE -static LINKER:--gc-sections LINKER:-z,noseparate-code)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${arg_DIRECTORY})
endfunction()

# console_programs(NAME BITS DOES ...): every program of the one list in
# programs/CMakeLists.txt, given as its name, its variant and what it does,
# that has its main.cpp. Each is built by console_program; the list is kept
# for the rest of the build (console_program_list) and written out as
# <build dir>/programs.json, an array of {"name", "bits", "does"}.
function(console_programs)
  set(entries ${ARGN})
  set(kept "")
  set(json "")
  while(entries)
    list(POP_FRONT entries name bits does)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/programs/${name}/main.cpp)
      continue()
    endif()
    console_program(${name} VARIANT ${bits})
    list(APPEND kept ${name} ${bits})
    string(REPLACE "\\" "\\\\" does "${does}")
    string(REPLACE "\"" "\\\"" does "${does}")
    if(json)
      string(APPEND json ",\n")
    endif()
    string(APPEND json "  {\"name\": \"${name}\", \"bits\": ${bits}, \"does\": \"${does}\"}")
  endwhile()
  set_property(GLOBAL PROPERTY CONSOLE_PROGRAMS ${kept})
  set_property(GLOBAL PROPERTY CONSOLE_PROGRAMS_JSON "[\n${json}\n]")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/programs.json CONTENT "[\n${json}\n]\n" @ONLY)
endfunction()

# console_program_list(OUT_VAR [VARIANT 16|32]): the names of the programs
# that console_programs built, in the list's order (of one variant only).
function(console_program_list out_var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VARIANT" "")
  get_property(entries GLOBAL PROPERTY CONSOLE_PROGRAMS)
  set(names "")
  while(entries)
    list(POP_FRONT entries name bits)
    if(NOT arg_VARIANT OR arg_VARIANT STREQUAL bits)
      list(APPEND names ${name})
    endif()
  endwhile()
  set(${out_var} ${names} PARENT_SCOPE)
endfunction()
