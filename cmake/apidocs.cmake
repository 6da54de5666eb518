# The API reference: HTML made by Doxygen from the public headers, built with everything else when
# Doxygen is there and installed with the development files. Doxygen's warnings (an undocumented
# class, member or parameter) go to a log that the apidocs_warnings test wants empty.
find_package(Doxygen)
if(NOT DOXYGEN_FOUND)
  message(STATUS "Doxygen not found: no API reference")
  return()
endif()
# Every installed header a program includes or meets in the component's interface: the component
# and its options, the message pump its events arrive through, the MIDI port, the offline render,
# diagnostics, the counted pointer and errors, and the framework types they are written in.
set(vt_api_headers
  library/midi/vtmidi.h library/midi/vtmidi_data.h library/midi/vtmidi_options.h
  library/midi/vtmidi_render.h library/midi/vtmidi_song_info.h
  library/debug/vtdebug.h library/debug/vtsjis.h
  library/support/vtautoptr.h library/support/vterrors.h
  platform/audio/midiout.h
  platform/core/messages.h platform/core/classes.h platform/core/sysutils.h)
set(DOXYGEN_PROJECT_NAME Vantrel)
set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_PROJECT_BRIEF "MIDI sequencer component, diagnostics and counted pointer")
set(DOXYGEN_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/apidocs)
set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR})
set(DOXYGEN_STRIP_FROM_INC_PATH ${PROJECT_SOURCE_DIR})
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/docs/api/mainpage.md)
set(DOXYGEN_INPUT_ENCODING UTF-8)
set(DOXYGEN_EXTRACT_ALL NO)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_IF_DOC_ERROR YES)
set(DOXYGEN_WARN_LOGFILE ${CMAKE_BINARY_DIR}/apidocs/warnings.log)
set(DOXYGEN_QUIET YES)
# Plain pages: no search box or tree, so the installed reference carries as little script as it can.
set(DOXYGEN_SEARCHENGINE NO)
set(DOXYGEN_GENERATE_TREEVIEW NO)
set(DOXYGEN_HTML_TIMESTAMP NO)
set(DOXYGEN_HAVE_DOT NO)
list(TRANSFORM vt_api_headers PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE vt_api_inputs)
doxygen_add_docs(apidocs ${vt_api_inputs} ${DOXYGEN_USE_MDFILE_AS_MAINPAGE} ALL
  COMMENT "API reference (Doxygen)")
install(DIRECTORY ${CMAKE_BINARY_DIR}/apidocs/html/
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libvantrel-dev/html COMPONENT dev)
if(BUILD_TESTING)
  add_test(NAME apidocs_warnings
           COMMAND sh -c "if [ -s \"$1\" ]; then cat \"$1\"; exit 1; fi" sh ${DOXYGEN_WARN_LOGFILE})
endif()
