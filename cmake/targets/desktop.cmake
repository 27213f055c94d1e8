# What the desktop needs to list the program: a desktop entry and an icon.
# The icon is made at build time from the desktop's icon theme (never copied
# from anywhere else); a missing theme picture gives a drawn one.
if(ORV_APP)
  add_executable(orv_make_icon ${CMAKE_SOURCE_DIR}/tools/MakeDesktopIcon.cpp)
  target_compile_options(orv_make_icon PRIVATE -Wall -Wextra)
  target_link_libraries(orv_make_icon PRIVATE orv_model)

  find_file(ORV_THEME_ICON NAMES applications-graphics.png
            PATHS /usr/share/icons/Adwaita/48x48/legacy /usr/share/icons/Adwaita/48x48/apps
                  /usr/share/icons/hicolor/48x48/apps
            NO_DEFAULT_PATH)
  if(NOT ORV_THEME_ICON)
    set(ORV_THEME_ICON "")
  endif()
  set(ORV_ICON_FILE ${CMAKE_BINARY_DIR}/desktop/orvelstrand.png)
  add_custom_command(
    OUTPUT ${ORV_ICON_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/desktop
    COMMAND orv_make_icon "${ORV_THEME_ICON}" ${ORV_ICON_FILE}
    DEPENDS orv_make_icon
    COMMENT "Making the desktop icon from the icon theme")
  add_custom_target(orv_desktop_icon ALL DEPENDS ${ORV_ICON_FILE})

  configure_file(${CMAKE_SOURCE_DIR}/resources/desktop/orvelstrand.desktop.in
                 ${CMAKE_BINARY_DIR}/desktop/orvelstrand.desktop @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/desktop/orvelstrand.desktop DESTINATION share/applications)
  install(FILES ${ORV_ICON_FILE} DESTINATION share/icons/hicolor/96x96/apps)
endif()
