# Build functions shared by every subsystem and deliverable.

# kalends_subsystem_exports(<target> <dir>): the names listed in <dir>/*.txt
# (one C name per line, # comments allowed) are what <target> exports from a
# deliverable that carries it.
function(kalends_subsystem_exports target dir)
  file(GLOB files CONFIGURE_DEPENDS ${dir}/*.txt)
  set(names)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[A-Za-z_][A-Za-z0-9_]*$")
    list(APPEND names ${lines})
  endforeach()
  set_property(TARGET ${target} PROPERTY KALENDS_EXPORTS ${names})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
endfunction()

# kalends_add_deliverable(...) is defined below by the shell.

# kalends_add_deliverable(<module> ROWS <row>... [SUBSYSTEMS <lib>...]
#                         [EXPORTS <lib>...] [SOURCES <file>...])
#
# Adds the plug-in <module>.so in KALENDS_PLUGIN_DIR. A row is
# "NAME|min|max|result|types|implementation": result N (numeric) or
# C (character), types one letter per argument, N numeric, C character,
# E either; e.g. "INTTEST|1|1|N|C|qekintte". The module records, the function
# items and the module entry are generated from cmake/module.cpp.in. The
# library carries the SUBSYSTEMS and exports exactly the shell's names,
# pcn_<MODULE>, the module entry and the KALENDS_EXPORTS of the subsystems
# named under EXPORTS (built in and exported); everything else stays local and
# bound inside the library.
set(KALENDS_MODULE_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/module.cpp.in)

function(kalends_add_deliverable module)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "ROWS;SUBSYSTEMS;EXPORTS;SOURCES")
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kalends_add_deliverable(${module}): unexpected arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT module MATCHES "^[a-z][a-z0-9_]*$")
    message(FATAL_ERROR "kalends_add_deliverable: module name '${module}' must be lower case letters and digits")
  endif()
  string(LENGTH "${module}" module_length)
  if(module_length GREATER 15)
    message(FATAL_ERROR "kalends_add_deliverable: module name '${module}' is longer than 15 characters")
  endif()
  if(NOT ARG_ROWS)
    message(FATAL_ERROR "kalends_add_deliverable(${module}): no ROWS")
  endif()
  string(TOUPPER "${module}" MODULE_UPPER)
  set(MODULE ${module})

  # Function items and implementations.
  set(KALENDS_ITEMS "")
  set(KALENDS_IMPLS "")
  set(KALENDS_IMPL_DECLS "")
  set(declared)
  foreach(row IN LISTS ARG_ROWS)
    string(REPLACE "|" ";" fields "${row}")
    list(LENGTH fields nfields)
    if(NOT nfields EQUAL 6)
      message(FATAL_ERROR "kalends_add_deliverable(${module}): row '${row}' needs six fields NAME|min|max|N or C|types|implementation")
    endif()
    list(GET fields 0 name)
    list(GET fields 1 min_args)
    list(GET fields 2 max_args)
    list(GET fields 3 result)
    list(GET fields 4 types)
    list(GET fields 5 impl)
    string(LENGTH "${name}" name_length)
    string(LENGTH "${types}" types_length)
    if(NOT name MATCHES "^[A-Z][A-Z0-9_]*$" OR name_length GREATER 23)
      message(FATAL_ERROR "kalends_add_deliverable(${module}): function name '${name}' must be upper case, at most 23 characters")
    endif()
    if(NOT min_args MATCHES "^[0-9]+$" OR NOT max_args MATCHES "^[0-9]+$"
       OR min_args GREATER max_args OR max_args GREATER 21)
      message(FATAL_ERROR "kalends_add_deliverable(${module}): ${name}: argument counts ${min_args}-${max_args} must satisfy min <= max <= 21")
    endif()
    if(NOT result MATCHES "^[NC]$")
      message(FATAL_ERROR "kalends_add_deliverable(${module}): ${name}: result '${result}' must be N or C")
    endif()
    if(NOT types MATCHES "^[NCE]*$" OR NOT types_length EQUAL max_args)
      message(FATAL_ERROR "kalends_add_deliverable(${module}): ${name}: types '${types}' must be ${max_args} letters N, C or E")
    endif()
    if(NOT impl MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "kalends_add_deliverable(${module}): ${name}: '${impl}' is not a C name")
    endif()
    if(result STREQUAL "C")
      set(result_type "CharValue")
      set(character "true")
    else()
      set(result_type "double")
      set(character "false")
    endif()
    list(FIND declared "${impl}" seen)
    if(seen EQUAL -1)
      list(APPEND declared "${impl}")
      string(APPEND KALENDS_IMPL_DECLS "int32_t ${impl}(ArgumentBlock* args, ${result_type}* result);\n")
    endif()
    string(APPEND KALENDS_ITEMS "    item(\"${name}\", ${min_args}, ${max_args}, ${character}, \"${types}\"),\n")
    string(APPEND KALENDS_IMPLS "reinterpret_cast<void*>(&${impl}), ")
  endforeach()

  # Build information.
  string(SHA1 module_hash "kalends:${module}")
  string(SUBSTRING "${module_hash}" 0 15 module_hash)
  set(KALENDS_MODULE_WORD "0x${module_hash}ull")
  # The build date and time come from the compiler (module.cpp.in), so that
  # configuring again leaves the generated source as it is.
  set(KALENDS_RELEASE "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
  set(KALENDS_VERSION "${PROJECT_VERSION}")
  set(KALENDS_PLATFORM "${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}")

  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${module}.records)
  set(source ${dir}/${module}_records.cpp)
  configure_file(${KALENDS_MODULE_TEMPLATE} ${source} @ONLY)

  add_library(${module} SHARED ${source} ${ARG_SOURCES})
  set(subsystems ${ARG_SUBSYSTEMS})
  list(REMOVE_ITEM subsystems kalends_shell)
  list(PREPEND subsystems kalends_shell)
  foreach(lib IN LISTS ARG_EXPORTS)
    if(NOT lib IN_LIST subsystems)
      message(FATAL_ERROR "kalends_add_deliverable(${module}): exported '${lib}' is not among SUBSYSTEMS")
    endif()
  endforeach()
  set(exported kalends_shell ${ARG_EXPORTS})
  target_link_libraries(${module} PRIVATE ${subsystems})
  set_target_properties(${module} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${module}
    LIBRARY_OUTPUT_DIRECTORY ${KALENDS_PLUGIN_DIR}
    KALENDS_DELIVERABLE_EXPORTED "${exported}"
    KALENDS_DELIVERABLE_DIR ${dir}
    LINK_DEPENDS "${dir}/exports.map;${dir}/require.ld")
  # require.ld (a linker script given as input) pulls every exported name out
  # of the subsystem archives and fails the link when one is not defined.
  # Clang links the sanitizer runtimes into programs only: a sanitized
  # deliverable takes them from the program that loads it.
  set(no_undefined -Wl,--no-undefined)
  if(KALENDS_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(no_undefined)
  endif()
  target_link_options(${module} PRIVATE
    ${no_undefined} -Wl,-Bsymbolic
    -Wl,--version-script=${dir}/exports.map
    ${dir}/require.ld)
  set_property(GLOBAL APPEND PROPERTY KALENDS_DELIVERABLES ${module})
  # The export lists are complete once every directory is configured.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _kalends_write_exports [[${module}]])")
endfunction()

function(_kalends_write_exports module)
  get_target_property(subsystems ${module} KALENDS_DELIVERABLE_EXPORTED)
  get_target_property(dir ${module} KALENDS_DELIVERABLE_DIR)
  string(TOUPPER "${module}" upper)
  set(names pcn_${upper} ${module})
  foreach(lib IN LISTS subsystems)
    if(NOT TARGET ${lib})
      message(FATAL_ERROR "deliverable ${module}: subsystem '${lib}' is not a target")
    endif()
    get_target_property(exports ${lib} KALENDS_EXPORTS)
    if(exports)
      list(APPEND names ${exports})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(map "/* Generated: the names deliverable ${module} exports. */\n{\n  global:\n")
  set(require "/* Generated: every name deliverable ${module} exports must be defined. */\n")
  foreach(name IN LISTS names)
    string(APPEND map "    ${name};\n")
    string(APPEND require "EXTERN(${name})\nASSERT(DEFINED(${name}), \"${module} exports ${name}, which nothing defines\")\n")
  endforeach()
  string(APPEND map "  local:\n    *;\n};\n")
  file(CONFIGURE OUTPUT ${dir}/exports.map CONTENT "${map}" @ONLY)
  file(CONFIGURE OUTPUT ${dir}/require.ld CONTENT "${require}" @ONLY)
endfunction()

# kalends_add_subfolders(<first>): adds <first>, which the others use, then
# every other subfolder of the current folder that has a CMakeLists.txt.
function(kalends_add_subfolders first)
  add_subdirectory(${first})
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(REMOVE_ITEM children ${CMAKE_CURRENT_SOURCE_DIR}/${first})
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# kalends_add_main_target(<name>): a target that builds the kalends command
# and every deliverable that lands in KALENDS_PLUGIN_DIR (what the main job
# needs), bound once every directory is configured.
function(kalends_add_main_target name)
  add_custom_target(${name})
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _kalends_bind_main_target [[${name}]])")
endfunction()

function(_kalends_bind_main_target name)
  if(TARGET kalends)
    add_dependencies(${name} kalends)
  endif()
  get_property(modules GLOBAL PROPERTY KALENDS_DELIVERABLES)
  foreach(module IN LISTS modules)
    get_target_property(dir ${module} LIBRARY_OUTPUT_DIRECTORY)
    if(dir STREQUAL KALENDS_PLUGIN_DIR)
      add_dependencies(${name} ${module})
    endif()
  endforeach()
endfunction()

# kalends_limit_test_time(<seconds>): every test that gtest_discover_tests
# finds in the folders below the current one (once they are added) gets the
# TIMEOUT <seconds>, so that a test that hangs fails within that time instead
# of ctest's default of 1,500 s. A folder's discovered tests are known only
# when ctest runs: a file ctest reads after the folder's discovery sets the
# property on the lists it leaves, one <target>_TESTS per test program.
# Tests made by add_test set their TIMEOUT themselves (KALENDS_TEST_TIMEOUT).
function(kalends_limit_test_time seconds)
  get_property(folders DIRECTORY PROPERTY SUBDIRECTORIES)
  while(folders)
    list(POP_FRONT folders folder)
    get_property(below DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${below})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    set(lists)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        list(APPEND lists ${target}_TESTS)
      endif()
    endforeach()
    if(NOT lists)
      continue()
    endif()
    get_property(binary DIRECTORY ${folder} PROPERTY BINARY_DIR)
    set(file ${binary}/kalends_test_timeout.cmake)
    file(CONFIGURE OUTPUT ${file} CONTENT
      "# Generated: the TIMEOUT of the tests gtest_discover_tests found here.\nforeach(list IN ITEMS @lists@)\n  if(NOT \"\${\${list}}\" STREQUAL \"\")\n    set_tests_properties(\${\${list}} PROPERTIES TIMEOUT @seconds@)\n  endif()\nendforeach()\n"
      @ONLY)
    set_property(DIRECTORY ${folder} APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  endwhile()
endfunction()
