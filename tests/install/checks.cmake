# What the installation tests share: the files of the installed layout and a check that stops with a message.
set(LW_INSTALLED_FILES
  bin/lanternwell
  lib/lanternwell/lanternwell
  lib/lanternwell/sounds/reminder.wav
  share/applications/com.lanternwell.desktop.desktop
  share/icons/hicolor/32x32/apps/com.lanternwell.desktop.png
  share/icons/hicolor/128x128/apps/com.lanternwell.desktop.png
  share/icons/hicolor/256x256/apps/com.lanternwell.desktop.png)

function(lw_expect condition_text)
  message(FATAL_ERROR "${condition_text}")
endfunction()

# The desktop entry under `root` is valid and starts `command`.
function(lw_check_desktop_entry root command)
  set(entry ${root}/share/applications/com.lanternwell.desktop.desktop)
  execute_process(COMMAND desktop-file-validate ${entry} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    lw_expect("desktop-file-validate finds fault with the desktop entry:\n${out}${err}")
  endif()
  file(STRINGS ${entry} exec REGEX "^Exec=")
  if(NOT exec STREQUAL "Exec=${command}")
    lw_expect("the desktop entry starts '${exec}', not Exec=${command}")
  endif()
endfunction()
