# Installing: the programs in bin/, the game folder's data in share/orvex/ (where an installed
# orvex finds it, beside its bin/), the desktop entry, the icons and the AppStream metadata.
# `cmake --install` leaves install_manifest.txt in the build folder; the uninstall target
# (cmake/uninstall.cmake) removes what it lists.
include(GNUInstallDirs)
set(ORVEX_APP_ID "org.orvex.Orvex")

install(TARGETS orvex orvex-tool RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The data only: the programs are installed above, and a player's files left in a portable
# build folder are his, not the game's.
install(DIRECTORY "${ORVEX_GAME_DIR}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/orvex"
  PATTERN "orvex" EXCLUDE
  PATTERN "orvex-tool" EXCLUDE
  PATTERN "pilots.spt*" EXCLUDE
  PATTERN "camera.fli" EXCLUDE
  PATTERN "*.damaged*" EXCLUDE)

# The icon is the game's own fighter, drawn by its renderer at each size.
set(icon_dir "${CMAKE_BINARY_DIR}/icons")
set(icon_model "${icon_dir}/n9.spo")
add_custom_command(OUTPUT "${icon_model}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${icon_dir}"
  COMMAND orvex-tool store extract "${ORVEX_GAME_DIR}/orvex.sto" n9.spo "${icon_model}"
  DEPENDS orvex-tool content "${ORVEX_GAME_DIR}/orvex.sto"
  VERBATIM)
set(icon_files)
foreach(size 48 64 128 256)
  set(icon "${icon_dir}/${size}x${size}/${ORVEX_APP_ID}.png")
  add_custom_command(OUTPUT "${icon}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${icon_dir}/${size}x${size}"
    COMMAND orvex-tool obj render "${icon_model}" "${icon}" --size ${size}x${size} --angles 0 2000 6000
    DEPENDS orvex-tool "${icon_model}"
    VERBATIM)
  list(APPEND icon_files "${icon}")
  install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(icons ALL DEPENDS ${icon_files})

configure_file("${PROJECT_SOURCE_DIR}/dist/${ORVEX_APP_ID}.metainfo.xml"
               "${CMAKE_BINARY_DIR}/dist/${ORVEX_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${PROJECT_SOURCE_DIR}/dist/${ORVEX_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_BINARY_DIR}/dist/${ORVEX_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P "${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake"
  VERBATIM)
