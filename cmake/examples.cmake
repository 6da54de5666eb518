# The example programs of the development package, built with everything else so that they keep
# compiling; the package's copies build against the installed library with their own CMakeLists.
# They include the public headers by name (<vtmidi.h>), as the package's include folders allow.
pkg_check_modules(VT_EXAMPLE_SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
foreach(example playmidi sdl_callback sdl_mixer)
  add_executable(example_${example} examples/${example}/main.cpp)
  target_include_directories(example_${example} PRIVATE library/midi)
  target_link_libraries(example_${example} PRIVATE vantrel)
endforeach()
target_link_libraries(example_sdl_callback PRIVATE PkgConfig::SDL2)
target_link_libraries(example_sdl_mixer PRIVATE PkgConfig::VT_EXAMPLE_SDL2_MIXER)
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libvantrel-dev/examples
        COMPONENT dev)
