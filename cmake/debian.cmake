# Debian packages through CPack, one per install component:
#   zq2             the game (section games)
#   vtplay          the terminal MIDI player (section sound). It has a package of its own: it is
#                   for people who want to play MIDI files, needs none of the game's data, fonts
#                   or display, and belongs to another section than the game.
#   libvantrel0     the shared library (section libs), which vtplay and the -dev package use
#   libvantrel-dev  the library's development files and API reference (section libdevel)
# Each carries a machine-readable copyright file and the Debian changelog in its doc folder.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(zq_deb_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

# The changelog's newest entry must name the version being packaged.
file(STRINGS dist/changelog zq_changelog_head LIMIT_COUNT 1)
if(NOT zq_changelog_head MATCHES "^zq2 \\(${zq_deb_version}\\) ")
  message(FATAL_ERROR "dist/changelog does not start with an entry for zq2 ${zq_deb_version}")
endif()
zq_gzip(${PROJECT_SOURCE_DIR}/dist/changelog ${CMAKE_BINARY_DIR}/dist/changelog.Debian.gz)
set(zq_package_docs ${CMAKE_BINARY_DIR}/dist/changelog.Debian.gz)

set(zq_deb_components game vtplay runtime dev)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME zq2)
set(CPACK_DEBIAN_VTPLAY_PACKAGE_NAME vtplay)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvantrel0)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libvantrel-dev)
foreach(component ${zq_deb_components})
  string(TOUPPER ${component} upper)
  set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  install(FILES dist/copyright ${CMAKE_BINARY_DIR}/dist/changelog.Debian.gz DESTINATION ${doc}
          COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${zq_deb_components})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE zq2)
set(CPACK_PACKAGE_CONTACT "ZQ-2 developers <zq2@example.org>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The player links the shared library of this same build: dpkg-shlibdeps finds it there, and the
# dependency on its package is written out below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
set(zq_runtime_dep "libvantrel0 (= ${zq_deb_version})")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The soundfont is read at run time, so no library names it; the fonts likewise.
set(zq_soundfont "timgm6mb-soundfont | fluid-soundfont-gm")

# Before 0.1.0-1 one package named zq2 held everything; the player and the development files
# moved out of it (Debian policy 7.6.1).
set(zq_moved_from "zq2 (<< ${zq_deb_version})")
foreach(component VTPLAY DEV)
  set(CPACK_DEBIAN_${component}_PACKAGE_BREAKS "${zq_moved_from}")
  set(CPACK_DEBIAN_${component}_PACKAGE_REPLACES "${zq_moved_from}")
endforeach()

set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS "fonts-vlgothic, fonts-liberation, ${zq_soundfont}")
set(CPACK_COMPONENT_GAME_DESCRIPTION "arcade shooter in a scrolling star field
ZQ-2 is a small arcade shooter. Your ship slides along the bottom of a
scrolling star field and fires a single shot at five enemies patrolling
the top half of the screen; most of them answer a hit with a ring of
bullets, and the saucer is worth a bonus. A timer falls every frame and
with every hit you take, and the best seven scores are kept.
Music and sound come from the game itself through an embedded General
MIDI synthesizer. Keyboard or gamepad; window or full screen.")

set(CPACK_DEBIAN_VTPLAY_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_VTPLAY_PACKAGE_DEPENDS "${zq_runtime_dep}, ${zq_soundfont}")
set(CPACK_COMPONENT_VTPLAY_DESCRIPTION "terminal MIDI file player with a live channel display
vtplay plays Standard MIDI Files through an embedded General MIDI
synthesizer (FluidSynth), so no MIDI hardware is needed. While it plays,
the terminal shows each channel's instrument, note level, volume and
pan, the position in time and in bars, the tempo, and the song's
markers and lyrics. Songs can loop at their RepeatStart/RepeatEnd
markers and fade out; keys pause, seek, change the tempo, mute or solo
channels, move to the next file, fade, stop and play again. vtplay can
also render a song to a WAV file instead of playing it.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# A shlibs file for the packages that link it; only this package holds a shared library.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The linker cache is rebuilt through dpkg's trigger, as Debian's library packages do.
configure_file(dist/libvantrel0.triggers ${CMAKE_BINARY_DIR}/dist/libvantrel0/triggers COPYONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/dist/libvantrel0/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "${zq_soundfont}")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Vantrel game library - shared library
Vantrel is the library beneath the ZQ-2 game: a MIDI sequencer component
that loads Standard MIDI Files and plays them on its own thread through
an embedded synthesizer (tempo changes, loop markers, fade-out, GS
effects, a per-channel monitor) or renders them to WAV files,
diagnostics (trace file, cycle-counting profiler, processor report) and
a counted pointer.
This package holds the shared library programs built on Vantrel run on.")

set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
# Its static libraries want SDL2 and FluidSynth linked by the caller, and the CMake package
# finds those through pkg-config; the shared library needs neither.
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "${zq_runtime_dep}, libsdl2-dev, libfluidsynth-dev, pkgconf | pkg-config")
set(CPACK_DEBIAN_DEV_PACKAGE_RECOMMENDS "${zq_soundfont}")
# One example plays its music through SDL_mixer.
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "libsdl2-mixer-dev")
set(CPACK_COMPONENT_DEV_DESCRIPTION "Vantrel game library - development files
Vantrel is the library beneath the ZQ-2 game: a MIDI sequencer component
that loads Standard MIDI Files and plays them on its own thread through
an embedded synthesizer (tempo changes, loop markers, fade-out, GS
effects, a per-channel monitor), diagnostics (trace file, cycle-counting
profiler, processor report) and a counted pointer.
This package holds the headers, the link name of the shared library,
the static libraries, a CMake package (find_package(Vantrel)),
pkg-config files (vantrel, vantrel-static), the API reference in HTML
and examples.")

include(CPack)
