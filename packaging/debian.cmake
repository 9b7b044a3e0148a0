# The Debian package (`make package`): CPack's DEB generator over the install rules.
# Library dependencies come from dpkg-shlibdeps; the rest are what the program needs at
# run time without linking it.
set(QUORVIX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/quorvix)
install(FILES packaging/copyright DESTINATION ${QUORVIX_DOC_DIR})
set(changelog ${CMAKE_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog}
  COMMAND ${GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(debian-changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${QUORVIX_DOC_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "Quorvix maintainers <maintainers@quorvix.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "POP3 mail checker and spam killer")
set(CPACK_PACKAGE_DESCRIPTION "Quorvix checks every POP3 account on a schedule, reads just enough of each
new message and classifies it with the user's friends, rules, header tests,
a country block list and a plug-in rule module. Good mail stays on the
server, doubtful mail is marked and spam is deleted there, with a local index
of everything seen. The user interface is in Simplified Chinese.
.
The package holds the desktop program quorvix, the command-line program
quorvix-cli and a systemd user unit that checks mail without a window.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Run-time parts nothing links: SVG pictures and icons, Qt's Chinese texts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
