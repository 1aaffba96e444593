# The desktop entry that names the application to notification servers (the "desktop-entry" hint) and to
# launchers, with the icon it points to. The entry gets the installed executable's full path.
set(LANTERNWELL_EXECUTABLE ${CMAKE_INSTALL_PREFIX}/lib/lanternwell/lanternwell)
configure_file(${PROJECT_SOURCE_DIR}/data/com.lanternwell.desktop.desktop
               ${CMAKE_BINARY_DIR}/data/com.lanternwell.desktop.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/data/com.lanternwell.desktop.desktop DESTINATION share/applications)
foreach(size 32 128)
  install(FILES ${PROJECT_SOURCE_DIR}/icons/${size}x${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME com.lanternwell.desktop.png OPTIONAL)
endforeach()
