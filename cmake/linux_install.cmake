# Installing the Linux build as a desktop application (cmake --install; the prefix is /usr/local
# unless given): the program, its tone player (which only the program runs), its desktop entry,
# the icon at the icon theme's sizes, AppStream metainfo and a manual page. CPack packs the same
# files as a Debian package under /usr, with its dependencies found by dpkg-shlibdeps.
include(GNUInstallDirs)
set(OVENBELL_LINUX_RESOURCES ${CMAKE_SOURCE_DIR}/resources/linux)

install(TARGETS ovenbell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ovenbell-tones RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR})
install(FILES ${OVENBELL_LINUX_RESOURCES}/ovenbell.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${OVENBELL_LINUX_RESOURCES}/org.ovenbell.Ovenbell.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# Manual pages are installed compressed.
find_program(OVENBELL_GZIP gzip REQUIRED)
set(OVENBELL_MAN_PAGE ${CMAKE_CURRENT_BINARY_DIR}/man/ovenbell.1)
add_custom_command(OUTPUT ${OVENBELL_MAN_PAGE}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${OVENBELL_LINUX_RESOURCES}/ovenbell.1 ${OVENBELL_MAN_PAGE}
    COMMAND ${OVENBELL_GZIP} -9nf ${OVENBELL_MAN_PAGE}
    DEPENDS ${OVENBELL_LINUX_RESOURCES}/ovenbell.1
    COMMENT "Compressing the manual page"
    VERBATIM)
add_custom_target(ovenbell_man_page ALL DEPENDS ${OVENBELL_MAN_PAGE}.gz)
install(FILES ${OVENBELL_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ovenbell)
set(CPACK_PACKAGE_VENDOR "The Ovenbell team")
set(CPACK_PACKAGE_CONTACT "The Ovenbell team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "countdown timer in a small window that stays on top")
# The package's long description; the summary above is its first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "One small window stays on top of the others and shows the time left, with a
ring for the seconds, a sector for the minutes, a shrinking bar and the clock
time at which the countdown ends. At the end it comes to the front, wakes the
screen, beeps and counts on into red overtime. Docks that show progress on a
launcher icon show the countdown there.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Found at run time, so no linker dependency names them: the face's fonts are whatever fontconfig
# finds (DejaVu Sans stands in for Verdana).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core")
set(CPACK_STRIP_FILES ON)
include(CPack)
