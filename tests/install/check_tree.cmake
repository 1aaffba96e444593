# Installs the build into PREFIX and checks the layout: every file in place, the command a link that resolves to
# the program in its own folder (where it finds its sound), a valid desktop entry starting that command, and the
# icon at each size it is drawn at.
include(${CMAKE_CURRENT_LIST_DIR}/checks.cmake)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE result
                OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  lw_expect("cmake --install failed:\n${err}")
endif()
foreach(file ${LW_INSTALLED_FILES})
  if(NOT EXISTS ${PREFIX}/${file})
    lw_expect("not installed: ${file}")
  endif()
endforeach()

if(NOT IS_SYMLINK ${PREFIX}/bin/lanternwell)
  lw_expect("bin/lanternwell is not a link to the program")
endif()
file(REAL_PATH ${PREFIX}/bin/lanternwell command_target)
file(REAL_PATH ${PREFIX}/lib/lanternwell/lanternwell program)
if(NOT command_target STREQUAL program)
  lw_expect("bin/lanternwell resolves to ${command_target}, not to ${program}")
endif()

lw_check_desktop_entry(${PREFIX} ${PREFIX}/bin/lanternwell)

foreach(size 32x32 128x128 256x256)
  execute_process(COMMAND identify -format "%wx%h" ${PREFIX}/share/icons/hicolor/${size}/apps/com.lanternwell.desktop.png
                  OUTPUT_VARIABLE drawn RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT drawn STREQUAL size)
    lw_expect("the ${size} icon is ${drawn}")
  endif()
endforeach()
