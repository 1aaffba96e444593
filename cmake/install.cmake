# The installed layout (freedesktop): the program with its sound in its own folder, where it looks for the sound
# (the folder of the executable); a command on the PATH; the desktop entry that names the application to
# launchers and notification servers; the lantern at each size it is drawn. `cpack -G DEB` packs the same files.
set(LANTERNWELL_PROGRAM_DIR lib/lanternwell)
install(TARGETS lanternwell RUNTIME DESTINATION ${LANTERNWELL_PROGRAM_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/sounds/reminder.wav DESTINATION ${LANTERNWELL_PROGRAM_DIR}/sounds)

# The command is a relative link: the kernel resolves it for /proc/self/exe, so the program still finds its
# resource folder, and the installed tree can be moved (the package's staging folder, DESTDIR).
set(lw_command_link ${CMAKE_BINARY_DIR}/install/lanternwell)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
file(CREATE_LINK ../${LANTERNWELL_PROGRAM_DIR}/lanternwell ${lw_command_link} SYMBOLIC)
install(FILES ${lw_command_link} DESTINATION bin)

# The desktop entry starts the installed command by its full path, which is known only when installing: a
# package installs under another prefix than the one configured.
set(lw_desktop_entry ${CMAKE_BINARY_DIR}/install/com.lanternwell.desktop.desktop)
install(CODE "
  set(LANTERNWELL_COMMAND \"\${CMAKE_INSTALL_PREFIX}/bin/lanternwell\")
  configure_file(\"${PROJECT_SOURCE_DIR}/data/com.lanternwell.desktop.desktop\" \"${lw_desktop_entry}\" @ONLY)
")
install(FILES ${lw_desktop_entry} DESTINATION share/applications)

# The sizes the lantern is drawn at (icons/draw-lantern.sh); 128x128@2x is the 256 x 256 one.
foreach(entry "32x32.png|32x32" "128x128.png|128x128" "128x128@2x.png|256x256")
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 file)
  list(GET entry 1 size)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${file} DESTINATION share/icons/hicolor/${size}/apps
          RENAME com.lanternwell.desktop.png)
endforeach()

set(CPACK_PACKAGE_NAME lanternwell)
set(CPACK_PACKAGE_VENDOR "Lanternwell")
set(CPACK_PACKAGE_CONTACT "Lanternwell <desktop@lanternwell.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop shell of the Lanternwell Chinese course")
set(CPACK_PACKAGE_DESCRIPTION "The Lanternwell course in a window of its own, with a tray icon and study reminders.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_STRIP_FILES ON)
# The libraries the program links come from dpkg-shlibdeps; Mesa's DRI drivers are loaded at run time (without
# them the web view aborts at start), so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri")
include(CPack)
