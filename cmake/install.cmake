# Installation in four components, one per audience: "game" (launcher, executable, data, desktop
# entry, icon, man page), "vtplay" (the terminal MIDI player, installed by tools/vtplay), "runtime"
# (the shared library) and "dev" (the library's headers, the shared library's link name, static
# libraries, CMake package, pkg-config files, API reference and examples).
# cmake/debian.cmake turns each into a Debian package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Directories the install makes itself are 755 whatever the umask, as packages want them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Man pages and the changelog go in compressed (gzip -9n: no name or time stamp, so reproducible).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
function(zq_gzip src out)
  add_custom_command(OUTPUT ${out}
    COMMAND ${GZIP_EXECUTABLE} -9n -c ${src} > ${out}
    DEPENDS ${src} VERBATIM)
endfunction()
set(zq_man_pages)
function(zq_man_page src section component)
  get_filename_component(name ${src} NAME)
  zq_gzip(${PROJECT_SOURCE_DIR}/${src} ${CMAKE_BINARY_DIR}/dist/${name}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/dist/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section}
          COMPONENT ${component})
  set(zq_man_pages ${zq_man_pages} ${CMAKE_BINARY_DIR}/dist/${name}.gz PARENT_SCOPE)
endfunction()

# Games keep their commands in games/ and their data in share/games/ (Debian policy 11.11).
set(ZQ_GAMES_BINDIR games)
set(ZQ_GAMES_DATADIR ${CMAKE_INSTALL_DATAROOTDIR}/games/zq2)
# The launcher finds the game and its data relative to itself, so any prefix works.
file(RELATIVE_PATH ZQ_BIN_TO_SHARE /${ZQ_GAMES_BINDIR} /${ZQ_GAMES_DATADIR})
file(RELATIVE_PATH ZQ_BIN_TO_GAME /${ZQ_GAMES_BINDIR} /${CMAKE_INSTALL_LIBEXECDIR}/zq2/zq2)

if(TARGET zq2)
  install(TARGETS zq2 RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zq2 COMPONENT game)
  configure_file(dist/zq2.in ${CMAKE_BINARY_DIR}/dist/zq2 @ONLY)
  install(PROGRAMS ${CMAKE_BINARY_DIR}/dist/zq2 DESTINATION ${ZQ_GAMES_BINDIR} COMPONENT game)
  install(DIRECTORY ${ZQ_RUN_DIR}/bmp ${ZQ_RUN_DIR}/wav DESTINATION ${ZQ_GAMES_DATADIR} COMPONENT game)
  install(FILES dist/zq2.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT game)
  install(FILES ${ZQ_RUN_DIR}/share/zq2.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps
          COMPONENT game OPTIONAL)
  zq_man_page(docs/man/zq2.6 6 game)
endif()
# The player's page is written apart from this file; it is installed once it is there.
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/man/vtplay.1)
  zq_man_page(docs/man/vtplay.1 1 vtplay)
endif()

# In the source tree the headers include one another from the include root
# ("library/midi/vtmidi_data.h"); installed, those includes are relative to the including file
# (cmake/relative_includes.cmake). Callers name the public ones directly (<vtmidi.h>). They include
# nothing of SDL or FluidSynth, so those reach callers only as libraries to link (CMakeLists.txt
# links them PRIVATE).
set(vt_include_dirs vantrel vantrel/library/midi vantrel/library/debug vantrel/library/support)
foreach(lib vantrel ${vt_libs})
  foreach(dir ${vt_include_dirs})
    target_include_directories(${lib} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/${dir}>)
  endforeach()
endforeach()
install(TARGETS ${vt_libs} EXPORT VantrelTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
# The shared object and its soname link go to the runtime package, the link name to the -dev one.
install(TARGETS vantrel EXPORT VantrelTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)
# A stripped install (cpack with CPACK_STRIP_FILES) leaves static libraries alone; their debug
# sections are most of their size, so drop those as Debian's own tools do.
list(TRANSFORM vt_libs REPLACE "(.+)" "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/lib\\1.a"
     OUTPUT_VARIABLE vt_archives)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(archive ${vt_archives})
      execute_process(COMMAND ${CMAKE_STRIP} --strip-debug --enable-deterministic-archives
                              --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${archive}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()" COMPONENT dev)
# The sequencer and the playback state behind the component are the library's own business.
foreach(dir library/support library/debug library/midi platform/core platform/audio)
  install(DIRECTORY ${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vantrel/${dir}
          COMPONENT dev FILES_MATCHING PATTERN "*.h"
          PATTERN "vtmidi_sequencer.h" EXCLUDE PATTERN "vtmidi_playback.h" EXCLUDE
          PATTERN "vtmidi_chase.h" EXCLUDE PATTERN "vtmidi_song_map.h" EXCLUDE
          PATTERN "vtmidi_convert.h" EXCLUDE PATTERN "vtmidi_cue_walk.h" EXCLUDE
          PATTERN "vtmidi_text_events.h" EXCLUDE
          PATTERN "vtmidi_transpose.h" EXCLUDE PATTERN "vtmidi_synth_path.h" EXCLUDE)
endforeach()
install(CODE "set(VT_HEADER_ROOT ${CMAKE_INSTALL_INCLUDEDIR}/vantrel)" COMPONENT dev)
install(SCRIPT cmake/relative_includes.cmake COMPONENT dev)
install(EXPORT VantrelTargets NAMESPACE Vantrel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vantrel
        COMPONENT dev)
configure_package_config_file(dist/VantrelConfig.cmake.in ${CMAKE_BINARY_DIR}/dist/VantrelConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vantrel)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/dist/VantrelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/dist/VantrelConfig.cmake ${CMAKE_BINARY_DIR}/dist/VantrelConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vantrel COMPONENT dev)

# pkg-config: "vantrel" links the shared library, which brings SDL2 and FluidSynth itself;
# "vantrel-static" links the static parts, whose own link dependencies go in Libs.private as plain
# -l flags, not as Requires.private, because pkgconf adds a required package's Cflags to every
# caller's --cflags. Paths are absolute from the prefix, as Debian's own .pc files are.
list(TRANSFORM SDL2_LIBRARIES PREPEND -l OUTPUT_VARIABLE vt_pc_sdl2)
list(TRANSFORM FLUIDSYNTH_LIBRARIES PREPEND -l OUTPUT_VARIABLE vt_pc_fluidsynth)
string(JOIN " " VT_PC_LIBS_PRIVATE ${vt_pc_sdl2} ${vt_pc_fluidsynth})
list(TRANSFORM vt_libs PREPEND -l OUTPUT_VARIABLE vt_pc_static)
list(JOIN vt_pc_static " " VT_PC_STATIC_LIBS)
list(TRANSFORM vt_include_dirs REPLACE "^vantrel" "-I\${includedir}" OUTPUT_VARIABLE vt_pc_cflags)
list(JOIN vt_pc_cflags " " VT_PC_CFLAGS)
# The prefix is only known at install time (cpack, --prefix), so it is filled in then.
set(VT_PC_PREFIX @VT_PC_PREFIX@)
foreach(pc vantrel vantrel-static)
  configure_file(dist/${pc}.pc.in ${CMAKE_BINARY_DIR}/dist/${pc}.pc.in @ONLY)
  install(CODE "
    set(VT_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    configure_file(${CMAKE_BINARY_DIR}/dist/${pc}.pc.in ${CMAKE_BINARY_DIR}/dist/${pc}.pc @ONLY)"
    COMPONENT dev)
  install(FILES ${CMAKE_BINARY_DIR}/dist/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
          COMPONENT dev)
endforeach()

include(cmake/apidocs.cmake)
include(cmake/examples.cmake)
include(cmake/debian.cmake)
add_custom_target(install_docs ALL DEPENDS ${zq_man_pages} ${zq_package_docs})
