# What `cmake --install` puts under the prefix (and what the Debian package holds):
#   bin/                                 OrvoImageConverter, orvo-convert
#   libexec/orvo-image-converter/        orvo-pdf-preview, which draws PDFs for the window
#   share/applications/                  the launcher
#   share/icons/hicolor/*/apps/          its icon, as SVG and as PNG at the usual sizes
#   share/metainfo/                      the AppStream metadata
#   share/doc/orvo-image-converter/      the window's screenshot, when the tests have made it
# The Japanese texts of Qt's own dialogs and buttons (qtbase_ja) are read from Qt's translations
# folder; the project has no translation files of its own.
include(GNUInstallDirs)

# The reverse-DNS id names the launcher, the icon and the metadata alike.
set(ORVO_APP_ID io.github.orvo.OrvoImageConverter)
set(ORVO_ICON_SIZES 16 24 32 48 64 128 256)
set(ORVO_DESKTOP_DIR ${PROJECT_SOURCE_DIR}/resources/desktop)

if(TARGET orvo-convert)
  install(TARGETS orvo-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(TARGET OrvoImageConverter)
  install(TARGETS OrvoImageConverter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS orvo-pdf-preview
    RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/orvo-image-converter)
  add_subdirectory(${ORVO_DESKTOP_DIR} ${CMAKE_BINARY_DIR}/resources/desktop)
  install(FILES ${ORVO_DESKTOP_DIR}/${ORVO_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${ORVO_DESKTOP_DIR}/${ORVO_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${ORVO_DESKTOP_DIR}/${ORVO_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size IN LISTS ORVO_ICON_SIZES)
    install(FILES ${ORVO_ICON_DIR}/${size}x${size}/apps/${ORVO_APP_ID}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  # AppStream wants screenshots as web addresses and the project has none, so the screenshot the
  # GUI tests take goes with the documentation instead of into the metadata. It is looked for
  # when installing (the tests take it after the build), and left out when there is none.
  set(screenshot ${CMAKE_BINARY_DIR}/screenshots/main-window.png)
  set(docdir ${CMAKE_INSTALL_DATADIR}/doc/orvo-image-converter)
  install(CODE "
    if(EXISTS \"${screenshot}\")
      file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${docdir}\" TYPE FILE
        FILES \"${screenshot}\")
    endif()")
endif()

if(NOT ORVO_BUILD_FUZZ)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/install ${CMAKE_BINARY_DIR}/tests/install)
endif()
