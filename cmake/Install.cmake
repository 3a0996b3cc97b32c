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
# disagree; zelvanor.h2m gives its NAME line the command's name and adds the
# sections --help has no room for (masks, pause and schedule, the live stream,
# files, cameras, environment). The help names the default paths under $HOME;
# HOME=~ writes them as a reader expects instead of as the build machine's home.
# Installed gzip-compressed, as Debian wants its manual pages and changelogs:
# at the highest level, without a time stamp (-n), so a rebuild gives the same bytes.
find_program(HELP2MAN_EXECUTABLE help2man REQUIRED)
find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(ZELVANOR_MAN_PAGE ${CMAKE_BINARY_DIR}/man/zelvanor.1)
add_custom_command(OUTPUT ${ZELVANOR_MAN_PAGE} ${ZELVANOR_MAN_PAGE}.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
  COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_CONFIG_HOME --unset=XDG_STATE_HOME --unset=LANGUAGE LC_ALL=C.UTF-8 HOME=~
    ${HELP2MAN_EXECUTABLE} --no-info --section=1 --include=${ZELVANOR_PACKAGING_DIR}/zelvanor.h2m
    --output=${ZELVANOR_MAN_PAGE} $<TARGET_FILE:zelvanor>
  COMMAND ${GZIP_EXECUTABLE} -9nkf ${ZELVANOR_MAN_PAGE}
  DEPENDS zelvanor ${ZELVANOR_PACKAGING_DIR}/zelvanor.h2m
  COMMENT "Generating the man page from zelvanor --help"
  VERBATIM)
add_custom_target(zelvanor-man ALL DEPENDS ${ZELVANOR_MAN_PAGE} ${ZELVANOR_MAN_PAGE}.gz)
install(FILES ${ZELVANOR_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's changelog and copyright, where Debian keeps them for each package.
set(ZELVANOR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/zelvanor)
set(ZELVANOR_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(OUTPUT ${ZELVANOR_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${GZIP_EXECUTABLE} -9nc ${ZELVANOR_PACKAGING_DIR}/changelog.Debian > ${ZELVANOR_CHANGELOG}
  DEPENDS ${ZELVANOR_PACKAGING_DIR}/changelog.Debian
  COMMENT "Compressing the package's changelog")
add_custom_target(zelvanor-changelog ALL DEPENDS ${ZELVANOR_CHANGELOG})
install(FILES ${ZELVANOR_CHANGELOG} ${ZELVANOR_PACKAGING_DIR}/copyright DESTINATION ${ZELVANOR_DOC_DIR})
# What lintian reports that does not apply to this package, each with its reason.
install(FILES ${ZELVANOR_PACKAGING_DIR}/zelvanor.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zelvanor)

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
# The package's own revision of this version; packaging/changelog.Debian's
# newest entry names the two together.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(ZELVANOR_DEB_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
file(STRINGS ${ZELVANOR_PACKAGING_DIR}/changelog.Debian ZELVANOR_NEWEST_CHANGE LIMIT_COUNT 1)
if(NOT ZELVANOR_NEWEST_CHANGE MATCHES "^zelvanor \\(${ZELVANOR_DEB_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.Debian: the newest entry is not for ${ZELVANOR_DEB_VERSION}")
endif()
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
# Qt's own translations (standard buttons and dialogs) beside the program's;
# cameras shared with other programs through PipeWire where it runs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qttranslations5-l10n, gstreamer1.0-pipewire")
include(CPack)
