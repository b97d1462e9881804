# CPack post-build script for the Debian package: CPack counts each folder as 4 KiB in the
# Installed-Size field, so the package is unpacked, given the size that dpkg-gencontrol's rule
# gives (each regular file or symlink rounded up to whole KiB, 1 KiB for any other entry, the
# package's root folder included) and packed again with dpkg-deb, which also writes ar members
# with fixed modes and, when SOURCE_DATE_EPOCH is set, no time later than it.
find_program(OVENBELL_DPKG_DEB dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
    if(NOT deb MATCHES "\\.deb$")
        continue()
    endif()
    set(tree "${deb}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND ${OVENBELL_DPKG_DEB} --raw-extract "${deb}" "${tree}"
                    COMMAND_ERROR_IS_FATAL ANY)

    set(kib 1)
    file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
    foreach(entry IN LISTS entries)
        if(entry MATCHES "^DEBIAN(/|$)")
            continue()
        endif()
        if(IS_SYMLINK "${tree}/${entry}")
            file(READ_SYMLINK "${tree}/${entry}" target)
            string(LENGTH "${target}" bytes)
        elseif(IS_DIRECTORY "${tree}/${entry}")
            math(EXPR kib "${kib} + 1")
            continue()
        else()
            file(SIZE "${tree}/${entry}" bytes)
        endif()
        math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
    endforeach()

    file(READ "${tree}/DEBIAN/control" control)
    string(REGEX REPLACE "Installed-Size: [0-9]+" "Installed-Size: ${kib}" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
    # Modes as Debian wants them, whatever the umask did to what was written or made here.
    file(CHMOD "${tree}" "${tree}/DEBIAN" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE
         OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    file(CHMOD "${tree}/DEBIAN/control" "${tree}/DEBIAN/md5sums"
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    execute_process(COMMAND ${OVENBELL_DPKG_DEB} --root-owner-group -Zgzip --build "${tree}" "${deb}"
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
    message(STATUS "${deb}: Installed-Size ${kib} KiB")
endforeach()
