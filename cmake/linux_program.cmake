# The Linux build of the program: the shell and the face painter over our Win32 stand-in
# (compat/linux), which draws with cairo and shows its windows through Xlib, with the scale and
# double-click the desktop's settings manager tells through libxsettings-client. SDL2 plays the
# tones, in a player program of their own that the timer starts (ovenbell-tones).
find_package(PkgConfig REQUIRED)
pkg_check_modules(OVENBELL_LINUX_DEPS REQUIRED IMPORTED_TARGET
    cairo cairo-ft cairo-xlib fontconfig freetype2 x11 xtst xext libxsettings-client)
pkg_check_modules(OVENBELL_SDL2 REQUIRED IMPORTED_TARGET sdl2)
# sd-bus, for the launcher progress and the accessibility question on the session bus; only the
# program speaks on the bus, through a module of its own (below).
pkg_check_modules(OVENBELL_SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)

set(OVENBELL_COMPAT_DIR ${CMAKE_CURRENT_LIST_DIR}/../compat)

# The icons of the resource script, compiled into the stand-in for LoadIconA.
set(OVENBELL_EMBEDDED_ICONS ${CMAKE_CURRENT_BINARY_DIR}/embedded_icons.cpp)
file(GLOB OVENBELL_ICON_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.ico)
add_custom_command(OUTPUT ${OVENBELL_EMBEDDED_ICONS}
    COMMAND ${CMAKE_COMMAND} -DRC=${CMAKE_SOURCE_DIR}/resources/ovenbell.rc
            -DOUT=${OVENBELL_EMBEDDED_ICONS} -P ${OVENBELL_COMPAT_DIR}/linux/embed_icons.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/ovenbell.rc ${OVENBELL_ICON_FILES}
            ${OVENBELL_COMPAT_DIR}/linux/embed_icons.cmake
    COMMENT "Embedding the program's icons"
    VERBATIM)

add_library(win32_compat STATIC
    ${OVENBELL_COMPAT_DIR}/linux/command_line.cpp
    ${OVENBELL_COMPAT_DIR}/linux/font_match.cpp
    ${OVENBELL_COMPAT_DIR}/linux/fonts.cpp
    ${OVENBELL_COMPAT_DIR}/linux/gdi32.cpp
    ${OVENBELL_COMPAT_DIR}/linux/gdi_drawing.cpp
    ${OVENBELL_COMPAT_DIR}/linux/gdi_objects.cpp
    ${OVENBELL_COMPAT_DIR}/linux/gdi_text.cpp
    ${OVENBELL_COMPAT_DIR}/linux/host.cpp
    ${OVENBELL_COMPAT_DIR}/linux/icons.cpp
    ${OVENBELL_COMPAT_DIR}/linux/message_box.cpp
    ${OVENBELL_COMPAT_DIR}/linux/sound.cpp
    ${OVENBELL_COMPAT_DIR}/linux/kernel32.cpp
    ${OVENBELL_COMPAT_DIR}/linux/trace.cpp
    ${OVENBELL_COMPAT_DIR}/linux/user32.cpp
    ${OVENBELL_COMPAT_DIR}/linux/window_input.cpp
    ${OVENBELL_COMPAT_DIR}/linux/window_system.cpp
    ${OVENBELL_COMPAT_DIR}/linux/x11/connect.cpp
    ${OVENBELL_COMPAT_DIR}/linux/x11/desktop_scale.cpp
    ${OVENBELL_COMPAT_DIR}/linux/x11/desktop_settings.cpp
    ${OVENBELL_COMPAT_DIR}/linux/x11/display_power.cpp
    ${OVENBELL_COMPAT_DIR}/linux/x11/display_host.cpp
    ${OVENBELL_COMPAT_DIR}/linux/x11/input.cpp
    ${OVENBELL_COMPAT_DIR}/linux/x11/keys.cpp
    ${OVENBELL_COMPAT_DIR}/linux/x11/present.cpp
    ${OVENBELL_COMPAT_DIR}/linux/x11/server_surface.cpp
    ${OVENBELL_COMPAT_DIR}/linux/x11/visual.cpp
    ${OVENBELL_COMPAT_DIR}/linux/x11/window_manager.cpp
    ${OVENBELL_COMPAT_DIR}/linux/x11/window_progress.cpp
    ${OVENBELL_EMBEDDED_ICONS})
# The program sees only win32.h; the stand-in's own headers stay private to it (and to the test
# rig, tests/standin_rig).
target_include_directories(win32_compat PUBLIC ${OVENBELL_COMPAT_DIR}
                                        PRIVATE ${OVENBELL_COMPAT_DIR}/linux)
target_link_libraries(win32_compat PUBLIC PkgConfig::OVENBELL_LINUX_DEPS)
target_compile_options(win32_compat PRIVATE ${OVENBELL_WARNINGS})
# The timer looks for its tone player beside its own program, then where an install puts it.
include(GNUInstallDirs)
file(RELATIVE_PATH OVENBELL_LIBEXEC_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR})
target_compile_definitions(win32_compat PRIVATE
    OVENBELL_LIBEXEC_FROM_BIN="${OVENBELL_LIBEXEC_FROM_BIN}")

# Screen readers: ATK and its AT-SPI bridge, in a module that the timer loads only when the
# desktop's accessibility is on, so that without a reader none of their libraries is mapped.
# Built next to the timer; installed in a folder of the program's own under the library folder,
# one level deeper than CPack's packages call ldconfig for (a module is no shared library).
pkg_check_modules(OVENBELL_ATK REQUIRED IMPORTED_TARGET atk atk-bridge-2.0 atspi-2 dbus-1 glib-2.0
                  gobject-2.0)
set(OVENBELL_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/ovenbell/modules)
file(RELATIVE_PATH OVENBELL_LIBDIR_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${OVENBELL_MODULE_DIR})
add_library(ovenbell-accessibility MODULE
    ${OVENBELL_COMPAT_DIR}/linux/accessibility/atk_module.cpp)
set_target_properties(ovenbell-accessibility PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY
    ${CMAKE_BINARY_DIR} CXX_VISIBILITY_PRESET hidden)
target_include_directories(ovenbell-accessibility PRIVATE ${OVENBELL_COMPAT_DIR}/linux)
target_compile_definitions(ovenbell-accessibility PRIVATE OVENBELL_VERSION="${PROJECT_VERSION}")
target_link_libraries(ovenbell-accessibility PRIVATE PkgConfig::OVENBELL_ATK)
target_compile_options(ovenbell-accessibility PRIVATE ${OVENBELL_WARNINGS})

# The session bus: sd-bus and the libraries it pulls in, in a module that the timer loads once its
# first frame is shown, so that none of them is on the way to it. Built and installed as the
# accessibility module is; the package depends on libsystemd through it.
add_library(ovenbell-session-bus MODULE
    ${OVENBELL_COMPAT_DIR}/linux/session_bus/module.cpp
    ${OVENBELL_COMPAT_DIR}/linux/launcher_entry.cpp
    ${OVENBELL_COMPAT_DIR}/linux/bus_turns.cpp
    ${OVENBELL_COMPAT_DIR}/linux/accessibility/status_query.cpp)
set_target_properties(ovenbell-session-bus PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY
    ${CMAKE_BINARY_DIR} CXX_VISIBILITY_PRESET hidden)
target_include_directories(ovenbell-session-bus PRIVATE ${OVENBELL_COMPAT_DIR}
                                                        ${OVENBELL_COMPAT_DIR}/linux)
target_link_libraries(ovenbell-session-bus PRIVATE PkgConfig::OVENBELL_SYSTEMD)
target_compile_options(ovenbell-session-bus PRIVATE ${OVENBELL_WARNINGS})

# The tone player, started by the timer; built next to it.
add_executable(ovenbell-tones ${OVENBELL_COMPAT_DIR}/linux/tones/tone_player.cpp)
set_target_properties(ovenbell-tones PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_include_directories(ovenbell-tones PRIVATE ${OVENBELL_COMPAT_DIR}/linux)
target_link_libraries(ovenbell-tones PRIVATE PkgConfig::OVENBELL_SDL2)
target_compile_options(ovenbell-tones PRIVATE ${OVENBELL_WARNINGS})
add_dependencies(win32_compat ovenbell-tones)

if(OVENBELL_PROGRAM_SOURCES)
    # Everything but the process entry, so that tests can run WinMain themselves. Objects, not
    # an archive: the core's seam is defined here and only the core refers to it.
    add_library(ovenbell_program OBJECT ${OVENBELL_PROGRAM_SOURCES})
    target_include_directories(ovenbell_program PUBLIC ${CMAKE_SOURCE_DIR}/shell
                                                       ${CMAKE_SOURCE_DIR}/face)
    target_link_libraries(ovenbell_program PUBLIC ovenbell_core ovenbell_face_model win32_compat)
    target_compile_options(ovenbell_program PRIVATE ${OVENBELL_WARNINGS})

    add_executable(ovenbell ${OVENBELL_COMPAT_DIR}/linux/program_entry.cpp
                            ${OVENBELL_COMPAT_DIR}/linux/program_options.cpp
                            ${OVENBELL_COMPAT_DIR}/linux/program_modules.cpp
                            ${OVENBELL_COMPAT_DIR}/linux/session_bus/after_first_frame.cpp
                            ${OVENBELL_COMPAT_DIR}/linux/standard_descriptors.cpp
                            ${OVENBELL_COMPAT_DIR}/linux/accessibility/accessibility.cpp
                            ${OVENBELL_COMPAT_DIR}/linux/accessibility/face_describer.cpp)
    target_include_directories(ovenbell PRIVATE ${OVENBELL_COMPAT_DIR}/linux)
    target_compile_definitions(ovenbell PRIVATE OVENBELL_VERSION="${PROJECT_VERSION}"
        OVENBELL_LIBDIR_FROM_BIN="${OVENBELL_LIBDIR_FROM_BIN}")
    # dlopen of the accessibility and session bus modules.
    target_link_libraries(ovenbell PRIVATE ${CMAKE_DL_LIBS})
    add_dependencies(ovenbell ovenbell-accessibility ovenbell-session-bus)
    target_link_libraries(ovenbell PRIVATE ovenbell_program)
    target_compile_options(ovenbell PRIVATE ${OVENBELL_WARNINGS})

    include(${CMAKE_CURRENT_LIST_DIR}/linux_install.cmake)
endif()
