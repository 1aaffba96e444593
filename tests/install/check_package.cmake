# Makes the Debian package of the build (cpack -G DEB) in SCRATCH and checks it: the installed layout under /usr,
# the command's link, the desktop entry starting /usr/bin/lanternwell, and the runtime dependencies listed.
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${SCRATCH}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB package ${SCRATCH}/*.deb)
if(NOT result EQUAL 0 OR NOT package)
  lw_expect("cpack -G DEB failed:\n${out}${err}")
endif()

execute_process(COMMAND dpkg-deb -c ${package} OUTPUT_VARIABLE contents)
message(STATUS "${contents}")
foreach(file ${LW_INSTALLED_FILES})
  string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${file}")
  if(NOT contents MATCHES " \\./usr/${pattern}[ \n]")
    lw_expect("the package lacks /usr/${file}:\n${contents}")
  endif()
endforeach()
if(NOT contents MATCHES " \\./usr/bin/lanternwell -> \\.\\./lib/lanternwell/lanternwell\n")
  lw_expect("/usr/bin/lanternwell is not a link to ../lib/lanternwell/lanternwell:\n${contents}")
endif()

execute_process(COMMAND dpkg-deb -f ${package} Depends OUTPUT_VARIABLE depends)
foreach(dependency libgtk-3-0 libwebkit2gtk-4.1-0 libsoup-3.0-0 libsndfile1 libasound2 libgl1-mesa-dri)
  if(NOT depends MATCHES "(^|, )${dependency}( |,|$)")
    lw_expect("the package does not depend on ${dependency}: ${depends}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -x ${package} ${SCRATCH}/root)
lw_check_desktop_entry(${SCRATCH}/root/usr /usr/bin/lanternwell)
file(REMOVE_RECURSE ${SCRATCH})
