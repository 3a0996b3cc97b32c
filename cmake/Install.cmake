# What `cmake --install` lays out (the program, its desktop entry, metainfo,
# icons, man page) and the Debian package CPack makes of it (cpack -G DEB).
# The data files live in packaging/.
include(GNUInstallDirs)

set(ZELVANOR_APP_ID org.zelvanor.Zelvanor)
set(ZELVANOR_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(ZELVANOR_ICON_SIZES 16 32 48 64 128 256)

install(TARGETS zelvanor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZELVANOR_PACKAGING_DIR}/${ZELVANOR_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZELVANOR_PACKAGING_DIR}/${ZELVANOR_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ZELVANOR_PACKAGING_DIR}/icons/${ZELVANOR_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${ZELVANOR_ICON_SIZES})
  install(FILES ${ZELVANOR_PACKAGING_DIR}/icons/${size}x${size}/${ZELVANOR_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The man page is the program's own --help and --version, so the two never
# disagree; zelvanor.h2m only gives its NAME line the command's name. The help names the default paths under $HOME; HOME=~ writes them
# as a reader expects instead of as the build machine's home.
find_program(HELP2MAN_EXECUTABLE help2man REQUIRED)
set(ZELVANOR_MAN_PAGE ${CMAKE_BINARY_DIR}/man/zelvanor.1)
add_custom_command(OUTPUT ${ZELVANOR_MAN_PAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_CONFIG_HOME --unset=XDG_STATE_HOME HOME=~
    ${HELP2MAN_EXECUTABLE} --no-info --section=1 --include=${ZELVANOR_PACKAGING_DIR}/zelvanor.h2m
    --output=${ZELVANOR_MAN_PAGE} $<TARGET_FILE:zelvanor>
  DEPENDS zelvanor ${ZELVANOR_PACKAGING_DIR}/zelvanor.h2m
  COMMENT "Generating the man page from zelvanor --help"
  VERBATIM)
add_custom_target(zelvanor-man ALL DEPENDS ${ZELVANOR_MAN_PAGE})
install(FILES ${ZELVANOR_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The systemd user unit. Its ExecStart names the installed program, so it is
# written at install time, under the prefix of that install (the package's
# /usr for cpack, --prefix for cmake --install), not the configured one.
set(ZELVANOR_USER_UNIT ${CMAKE_BINARY_DIR}/packaging/zelvanor.service)
install(CODE "
  set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(\"${ZELVANOR_PACKAGING_DIR}/zelvanor.service.in\" \"${ZELVANOR_USER_UNIT}\" @ONLY)")
install(FILES ${ZELVANOR_USER_UNIT} DESTINATION lib/systemd/user)

# The Debian package. Its Depends are the shared libraries' packages
# (dpkg-shlibdeps) and what the program loads without linking it: the
# GStreamer elements of the capture pipelines and the fonts of the time stamp.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvanor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Zelvanor)
set(CPACK_PACKAGE_CONTACT "Zelvanor <support@zelvanor.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "webcam station for a hosted webcam service")
set(CPACK_PACKAGE_DESCRIPTION
  "Zelvanor turns the computer's camera into a broadcasting webcam for a hosted\n"
  "webcam service: it sends live frames while viewers watch, archives a frame\n"
  "every few minutes, answers the service's remote commands and runs a small\n"
  "web server of its own.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://zelvanor.example/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, fonts-urw-base35, fonts-dejavu-core")
# Cameras are shared with other programs through PipeWire where it runs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-pipewire")
include(CPack)
