# Run at install time over the installed headers (VT_HEADER_ROOT, below the install prefix): their
# includes of one another ("platform/core/classes.h") become paths relative to the including file
# ("../../platform/core/classes.h"). A quoted include is looked up beside the including file
# before any -I folder, so a program's own platform/ or library/ folders cannot stand in for them.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${VT_HEADER_ROOT}")
file(GLOB_RECURSE headers "${root}/*.h")
foreach(header ${headers})
  get_filename_component(dir "${header}" DIRECTORY)
  file(READ "${header}" text)
  # Only the quoted form is looked up beside the including file first.
  if(text MATCHES "#include <(library|platform)/")
    message(FATAL_ERROR "${header} includes a header of the library with <>")
  endif()
  string(REGEX MATCHALL "#include \"(library|platform)/[^\"]+\"" includes "${text}")
  list(REMOVE_DUPLICATES includes)
  foreach(include ${includes})
    string(REGEX REPLACE "^#include \"(.+)\"$" "\\1" target "${include}")
    if(NOT EXISTS "${root}/${target}")
      message(FATAL_ERROR "${header} includes ${target}, which is not installed")
    endif()
    file(RELATIVE_PATH relative "${dir}" "${root}/${target}")
    string(REPLACE "${include}" "#include \"${relative}\"" text "${text}")
  endforeach()
  file(WRITE "${header}" "${text}")
endforeach()
