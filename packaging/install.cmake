# What `cmake --install` lays down, and so what the Debian package holds.
include(GNUInstallDirs)

# The package's own library folder (not the multiarch one): the programs are run from
# here through links in bin/, and load the two modules from beside themselves.
set(QUORVIX_PROGRAM_DIR lib/quorvix)
set(QUORVIX_DATA_DIR ${CMAKE_INSTALL_DATADIR}/quorvix)
install(TARGETS quorvix quorvix-cli Filters quorvix-sound
        RUNTIME DESTINATION ${QUORVIX_PROGRAM_DIR}
        LIBRARY DESTINATION ${QUORVIX_PROGRAM_DIR})
foreach(program quorvix quorvix-cli)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK ../${QUORVIX_PROGRAM_DIR}/${program}
         \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\" SYMBOLIC)")
endforeach()

# Shipped data, as files beside the copies compiled into the programs: the countries
# list, the templates, the HTML mail form, the sounds and the Chinese user's guide.
install(FILES resources/countries.txt resources/HtmlFormatMail.txt DESTINATION ${QUORVIX_DATA_DIR})
install(DIRECTORY resources/Complaints resources/help DESTINATION ${QUORVIX_DATA_DIR})
file(GLOB QUORVIX_SOUND_FOLDERS LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/resources/[Ss]ounds)
foreach(folder ${QUORVIX_SOUND_FOLDERS})
  install(DIRECTORY ${folder} DESTINATION ${QUORVIX_DATA_DIR})
endforeach()

# Desktop entry, AppStream metadata, and the icon in every size the menus use, each
# drawn from the one logo at build time.
install(FILES packaging/invalid.quorvix.Quorvix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/invalid.quorvix.Quorvix.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(QUORVIX_LOGO ${CMAKE_SOURCE_DIR}/resources/pictures/logo.svg)
install(FILES ${QUORVIX_LOGO} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME quorvix.svg)
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(QUORVIX_ICONS)
foreach(size 16 22 24 32 48 64 128 256)
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/quorvix.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${icon} ${QUORVIX_LOGO}
    DEPENDS ${QUORVIX_LOGO})
  list(APPEND QUORVIX_ICONS ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(icons ALL DEPENDS ${QUORVIX_ICONS})

# Manual pages (compressed, as Debian keeps them) and the shell completion.
find_program(GZIP gzip REQUIRED)
foreach(page quorvix.1 quorvix-cli.1)
  set(out ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/${page} > ${out}
    DEPENDS ${CMAKE_SOURCE_DIR}/packaging/${page})
  list(APPEND QUORVIX_MAN_PAGES ${out})
endforeach()
add_custom_target(man-pages ALL DEPENDS ${QUORVIX_MAN_PAGES})
install(FILES ${QUORVIX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/quorvix-cli.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME quorvix-cli)

# The check service for a user without a desktop; shipped, not enabled.
configure_file(packaging/quorvix-check.service.in ${CMAKE_BINARY_DIR}/quorvix-check.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/quorvix-check.service DESTINATION lib/systemd/user)

include(packaging/debian.cmake)
