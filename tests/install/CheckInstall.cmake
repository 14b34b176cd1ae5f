# cmake -DBUILD_DIR=... -DPREFIX=... -DEXPECTED=a,b,c -P CheckInstall.cmake
# Installs BUILD_DIR into an emptied PREFIX, lists every installed file and
# fails when one of EXPECTED (paths under PREFIX) is missing, when an
# executable cannot be run, or when the desktop entry names no icon or
# program that was installed.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE error)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}${error}")
endif()

file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
foreach(f ${installed})
  message(STATUS "installed: ${f}")
endforeach()

string(REPLACE "," ";" expected "${EXPECTED}")
set(missing "")
foreach(f ${expected})
  if(NOT EXISTS ${PREFIX}/${f})
    list(APPEND missing ${f})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()

# The companion runs from the installed tree.
execute_process(COMMAND ${PREFIX}/bin/orvella-cli --help RESULT_VARIABLE result
                OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "installed orvella-cli --help exited ${result}")
endif()

# The desktop entry starts a program and shows an icon that were installed.
if(EXISTS ${PREFIX}/share/applications/orvella.desktop)
  file(STRINGS ${PREFIX}/share/applications/orvella.desktop entry)
  list(FILTER entry INCLUDE REGEX "^(Exec|Icon)=")
  foreach(line ${entry})
    if(line MATCHES "^Exec=([^ ]+)")
      if(NOT EXISTS ${PREFIX}/bin/${CMAKE_MATCH_1})
        message(FATAL_ERROR "the desktop entry starts ${CMAKE_MATCH_1}, not installed in bin")
      endif()
    elseif(line MATCHES "^Icon=(.+)$")
      file(GLOB icons ${PREFIX}/share/icons/hicolor/*/apps/${CMAKE_MATCH_1}.*)
      if(NOT icons)
        message(FATAL_ERROR "the desktop entry's icon ${CMAKE_MATCH_1} is not installed")
      endif()
    endif()
  endforeach()
endif()

# Help opens the installed document, from the main window and from the
# toolkit alike: a probe copied beside the installed program asks for it
# and prints what would be opened.
if(HELP_PROBE)
  set(data ${PREFIX}-data)
  file(REMOVE_RECURSE ${data})
  file(MAKE_DIRECTORY ${data})
  file(COPY ${HELP_PROBE} DESTINATION ${PREFIX}/bin)
  get_filename_component(probe_name ${HELP_PROBE} NAME)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                          XDG_DATA_HOME=${data} HOME=${data} ${PREFIX}/bin/${probe_name}
                  RESULT_VARIABLE result OUTPUT_VARIABLE opened ERROR_VARIABLE messages)
  file(REMOVE ${PREFIX}/bin/${probe_name})
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the help probe exited ${result}:\n${messages}")
  endif()
  set(document ${PREFIX}/share/orvella/orvella.pdf)
  set(wanted "${document}\n${document}\n${document}\n")
  if(NOT opened STREQUAL wanted)
    message(FATAL_ERROR "Help opened:\n${opened}instead of ${document} three times "
                        "(main window, toolkit in it, toolkit alone); messages:\n${messages}")
  endif()
endif()
