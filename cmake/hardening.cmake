# Debian's hardening for every optimised Linux build: stack protector (strong), FORTIFY, full
# RELRO with BIND_NOW, and PIE, with the flags dpkg-buildflags gives where it exists, so that the
# package is built as the distribution builds its own. Debug builds go without: FORTIFY needs
# optimisation, and the sanitizer build brings checks of its own.
if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR NOT CMAKE_BUILD_TYPE)
    return()
endif()

find_program(OVENBELL_DPKG_BUILDFLAGS dpkg-buildflags)
if(OVENBELL_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CFLAGS CXXFLAGS LDFLAGS)
        # Run from the source root, so that its path is mapped to "." in what the build records.
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                    ${OVENBELL_DPKG_BUILDFLAGS} --get ${kind}
            WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
            OUTPUT_VARIABLE OVENBELL_HARDENING_${kind}
            OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
else()
    set(OVENBELL_HARDENING_CPPFLAGS "-D_FORTIFY_SOURCE=2")
    set(OVENBELL_HARDENING_CFLAGS "-O2 -fstack-protector-strong -fstack-clash-protection -fPIE")
    set(OVENBELL_HARDENING_CXXFLAGS "${OVENBELL_HARDENING_CFLAGS}")
    set(OVENBELL_HARDENING_LDFLAGS "-Wl,-z,relro -Wl,-z,now -pie")
endif()

# The optimisation level is the distribution's too (-O2, or -O0 with DEB_BUILD_OPTIONS=noopt):
# the build type's own -O3 or -Os would come after it on the command line and win.
string(TOUPPER "${CMAKE_BUILD_TYPE}" OVENBELL_BUILD_TYPE)
foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-O[0-9sgz]*( |$)" " " CMAKE_${lang}_FLAGS_${OVENBELL_BUILD_TYPE}
           "${CMAKE_${lang}_FLAGS_${OVENBELL_BUILD_TYPE}}")
endforeach()

string(APPEND CMAKE_C_FLAGS " ${OVENBELL_HARDENING_CPPFLAGS} ${OVENBELL_HARDENING_CFLAGS}")
string(APPEND CMAKE_CXX_FLAGS " ${OVENBELL_HARDENING_CPPFLAGS} ${OVENBELL_HARDENING_CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${OVENBELL_HARDENING_LDFLAGS}")
# The accessibility module, which the program loads: the same, but it is no executable.
string(REPLACE "-pie" "" OVENBELL_HARDENING_MODULE_LDFLAGS "${OVENBELL_HARDENING_LDFLAGS}")
string(APPEND CMAKE_MODULE_LINKER_FLAGS " ${OVENBELL_HARDENING_MODULE_LDFLAGS}")
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
