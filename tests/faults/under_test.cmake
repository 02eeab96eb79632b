# Every program's main routine as a function over the scripted host, so that a
# whole run can be driven in-process: its `main` becomes `<name>_main`, and a
# table of the programs of each variant lists them by name: those of the list
# in programs/CMakeLists.txt that the build has.

# under_test_sources(BITS OUT_VAR [ONLY name]): the sources of the programs of
# that variant (or of one of them) and of their table.
function(under_test_sources bits out_var)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ONLY" "")
  set(dir ${PROJECT_BINARY_DIR}/under_test)
  set(sources)
  set(declarations "")
  set(entries "")
  console_program_list(programs VARIANT ${bits})
  foreach(name ${programs})
    if(arg_ONLY AND NOT arg_ONLY STREQUAL name)
      continue()
    endif()
    # The library's and the standard headers come first, so that the renaming
    # reaches only the routine itself.
    file(CONFIGURE OUTPUT ${dir}/${name}_main.cpp CONTENT
"#include <array>
#include <cmath>
#include <cstdint>

#include <console/console>

#define main ${name}_main
#include \"programs/${name}/main.cpp\"
")
    list(APPEND sources ${dir}/${name}_main.cpp)
    string(APPEND declarations "int ${name}_main();\n")
    string(APPEND entries "    {\"${name}\", ${name}_main},\n")
  endforeach()
  set(table ${dir}/programs${bits}${arg_ONLY}.cpp)
  file(CONFIGURE OUTPUT ${table} CONTENT
"#include \"under_test.hpp\"

${declarations}
const std::vector<program_under_test>& programs_under_test() {
  static const std::vector<program_under_test> table = {
${entries}  };
  return table;
}
")
  list(APPEND sources ${table})
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

# under_test_classes(PREFIX OUT_VAR NAME...): PREFIX<Name> for each of the
# programs named that the build has, the names of the end-to-end classes
# that cover them.
function(under_test_classes prefix out_var)
  console_program_list(built)
  set(classes)
  foreach(name ${ARGN})
    if(name IN_LIST built)
      string(SUBSTRING ${name} 0 1 first)
      string(TOUPPER ${first} first)
      string(SUBSTRING ${name} 1 -1 rest)
      list(APPEND classes ${prefix}${first}${rest})
    endif()
  endforeach()
  set(${out_var} ${classes} PARENT_SCOPE)
endfunction()
