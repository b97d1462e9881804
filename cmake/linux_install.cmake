# Installing the Linux build as a desktop application (cmake --install; the prefix is /usr/local
# unless given): the program, its tone player (which only the program runs), its desktop entry,
# the icon at the icon theme's sizes, AppStream metainfo and a manual page. CPack packs the same
# files as a Debian package under /usr, with its dependencies found by dpkg-shlibdeps.
include(GNUInstallDirs)
set(OVENBELL_LINUX_RESOURCES ${CMAKE_SOURCE_DIR}/resources/linux)

install(TARGETS ovenbell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ovenbell-tones RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR})
install(TARGETS ovenbell-accessibility ovenbell-session-bus
        LIBRARY DESTINATION ${OVENBELL_MODULE_DIR})
# A stripped install (and so the package) also drops the compilers' version notes in .comment, as
# Debian's own packages do; plain strip keeps them.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(binary \"${CMAKE_INSTALL_BINDIR}/ovenbell\" \"${CMAKE_INSTALL_LIBEXECDIR}/ovenbell-tones\"
                \"${OVENBELL_MODULE_DIR}/ovenbell-accessibility.so\"
                \"${OVENBELL_MODULE_DIR}/ovenbell-session-bus.so\")
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${binary}\" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")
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

# The licence and the Debian documentation every package carries: a machine-readable copyright
# file, the changelog and lintian's overrides, each with its reason in the file itself.
set(OVENBELL_PACKAGE_MAINTAINER "The Ovenbell developers"
    CACHE STRING "The package's maintainer, as \"Name <address>\"")
set(OVENBELL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ovenbell)
install(FILES ${OVENBELL_LINUX_RESOURCES}/copyright DESTINATION ${OVENBELL_DOC_DIR})
configure_file(${OVENBELL_LINUX_RESOURCES}/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
               @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz
    COMMAND ${OVENBELL_GZIP} -9nkf ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(ovenbell_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog.gz DESTINATION ${OVENBELL_DOC_DIR})
# Without an address in the maintainer, lintian's overrides for it stay in the package, each
# naming exactly what lintian names, so that no other fault of the same tag hides behind them.
if(OVENBELL_PACKAGE_MAINTAINER MATCHES "<.+@.+>")
    set(OVENBELL_MAINTAINER_OVERRIDE "")
else()
    # lintian reads the field as a list of addresses and names the first one that is not: the
    # whole "Name <...>", or, of a bare name, its first word.
    if(OVENBELL_PACKAGE_MAINTAINER MATCHES "<")
        set(contact "${OVENBELL_PACKAGE_MAINTAINER}")
    else()
        string(REGEX MATCH "^[^ ]+" contact "${OVENBELL_PACKAGE_MAINTAINER}")
    endif()
    set(OVENBELL_MAINTAINER_OVERRIDE
        "# The project has no contact address yet; a packager sets OVENBELL_PACKAGE_MAINTAINER.\n\
ovenbell: malformed-contact Maintainer ${contact}\n")
    # Each closing line of the changelog names the maintainer too, and wants the address as well;
    # none of them read, lintian's parser reaches the end still looking for one. Lines counted
    # from 1, a list of them with no ";" of their own.
    file(READ ${CMAKE_CURRENT_BINARY_DIR}/doc/changelog changelog)
    string(REGEX REPLACE "\n$" "" changelog "${changelog}")
    string(REPLACE ";" "," changelog "${changelog}")
    string(REPLACE "\n" ";" changelog_lines "${changelog}")
    list(LENGTH changelog_lines line_count)
    set(line 0)
    set(where "usr/share/doc/ovenbell/changelog.gz")
    foreach(text IN LISTS changelog_lines)
        math(EXPR line "${line} + 1")
        if(text MATCHES "^ -- ")
            string(APPEND OVENBELL_MAINTAINER_OVERRIDE "ovenbell: syntax-error-in-debian-changelog \
\"badly formatted trailer line\" [${where}:${line}]\n")
        endif()
    endforeach()
    math(EXPR line "${line_count} + 1")
    string(APPEND OVENBELL_MAINTAINER_OVERRIDE "ovenbell: syntax-error-in-debian-changelog \
\"found eof where expected more change data or trailer\" [${where}:${line}]\n")
endif()
configure_file(${OVENBELL_LINUX_RESOURCES}/lintian-overrides.in
               ${CMAKE_CURRENT_BINARY_DIR}/lintian/ovenbell @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lintian/ovenbell
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ovenbell)
set(CPACK_PACKAGE_VENDOR "The Ovenbell developers")
set(CPACK_PACKAGE_CONTACT "${OVENBELL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${OVENBELL_PACKAGE_MAINTAINER}")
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
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_installed_size.cmake)
include(CPack)
