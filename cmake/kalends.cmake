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
