# Headless tests of the Win32 stand-in and of the program's shell and painter running on it.
# Included from the tests directory on every build that is not for Windows.
if(NOT TARGET win32_compat)
    return()
endif()
find_package(GTest REQUIRED)
include(GoogleTest)

set(OVENBELL_LINUX_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR}/shell)
# The tests' programs find the tone player beside them, as the timer does.
file(CREATE_LINK ${CMAKE_BINARY_DIR}/ovenbell-tones ${CMAKE_CURRENT_BINARY_DIR}/ovenbell-tones
     SYMBOLIC)

# The test rig: the headless host, the recording taskbar and the refused calls, installed through
# the host seam. Only tests link it; the shipped program must not (checked below).
add_library(standin_rig STATIC ${CMAKE_CURRENT_LIST_DIR}/standin_rig/headless.cpp)
target_include_directories(standin_rig PUBLIC ${CMAKE_CURRENT_LIST_DIR}/standin_rig
                                              ${OVENBELL_COMPAT_DIR}/linux)
target_link_libraries(standin_rig PUBLIC win32_compat)
target_compile_options(standin_rig PRIVATE ${OVENBELL_WARNINGS})

function(ovenbell_linux_test name)
    add_executable(${name} ${ARGN})
    target_compile_options(${name} PRIVATE ${OVENBELL_WARNINGS})
    target_include_directories(${name} PRIVATE ${OVENBELL_LINUX_TESTS_DIR})
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS linux_headless
        ENVIRONMENT "LSAN_OPTIONS=suppressions=${OVENBELL_LINUX_TESTS_DIR}/lsan_suppressions.txt:print_suppressions=0"
        # Silent, unless a test names an audio driver of its own. (A property of its own: a list
        # in one property does not survive the discovery.)
        ENVIRONMENT_MODIFICATION "SDL_AUDIODRIVER=set:dummy")
endfunction()

ovenbell_linux_test(standin_tests
    ${OVENBELL_LINUX_TESTS_DIR}/standin_queue_test.cpp
    ${OVENBELL_LINUX_TESTS_DIR}/standin_gdi_test.cpp
    ${OVENBELL_LINUX_TESTS_DIR}/standin_input_test.cpp
    ${OVENBELL_LINUX_TESTS_DIR}/standin_misc_test.cpp
    ${OVENBELL_LINUX_TESTS_DIR}/standin_trace_test.cpp
    ${OVENBELL_LINUX_TESTS_DIR}/standin_capture_test.cpp
    ${OVENBELL_LINUX_TESTS_DIR}/standin_fonts_test.cpp
    ${OVENBELL_LINUX_TESTS_DIR}/standin_sound_test.cpp
    ${OVENBELL_LINUX_TESTS_DIR}/standin_scale_test.cpp
    ${OVENBELL_LINUX_TESTS_DIR}/standin_launcher_entry_test.cpp
    ${OVENBELL_LINUX_TESTS_DIR}/standin_window_progress_test.cpp
    ${OVENBELL_LINUX_TESTS_DIR}/standin_session_bus_test.cpp
    ${OVENBELL_LINUX_TESTS_DIR}/program_options_test.cpp)
target_link_libraries(standin_tests PRIVATE standin_rig PkgConfig::OVENBELL_SYSTEMD)
# The command-line rebuilding, the program's own options and the launcher entry are private to
# the stand-in and the program; the test compiles them in directly.
target_sources(standin_tests PRIVATE ${OVENBELL_COMPAT_DIR}/linux/command_line.cpp
                                     ${OVENBELL_COMPAT_DIR}/linux/program_options.cpp
                                     ${OVENBELL_COMPAT_DIR}/linux/launcher_entry.cpp
                                     ${OVENBELL_COMPAT_DIR}/linux/bus_turns.cpp)
target_compile_definitions(standin_tests PRIVATE OVENBELL_VERSION="${PROJECT_VERSION}")
target_include_directories(standin_tests PRIVATE ${OVENBELL_COMPAT_DIR}/linux)

if(TARGET ovenbell_program)
    ovenbell_linux_test(shell_tests
        ${OVENBELL_LINUX_TESTS_DIR}/shell_dispatch_test.cpp
        ${OVENBELL_LINUX_TESTS_DIR}/shell_startup_test.cpp
        ${OVENBELL_LINUX_TESTS_DIR}/shell_alert_test.cpp
        ${OVENBELL_LINUX_TESTS_DIR}/shell_hostile_input_test.cpp
        ${OVENBELL_LINUX_TESTS_DIR}/face_painter_test.cpp
        ${OVENBELL_LINUX_TESTS_DIR}/face_scale_test.cpp)
    target_link_libraries(shell_tests PRIVATE ovenbell_program standin_rig)

    # The windows drawn on an X server as the display host draws them, against their images in
    # memory; on an Xvfb of its own.
    add_executable(server_drawing_tests ${OVENBELL_LINUX_TESTS_DIR}/server_drawing_test.cpp)
    target_compile_options(server_drawing_tests PRIVATE ${OVENBELL_WARNINGS})
    target_include_directories(server_drawing_tests PRIVATE ${OVENBELL_LINUX_TESTS_DIR})
    target_link_libraries(server_drawing_tests PRIVATE ovenbell_program standin_rig
                                                       GTest::gtest_main)
    foreach(name OnTheServerNoTextIsDrawnInMemory TheFacesAndTheAboutBoxHaveTheirImagePixelsAtEveryScale)
        add_test(NAME ServerDrawing.${name}
            COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/e2e/with_display.py
                    $<TARGET_FILE:server_drawing_tests> --gtest_filter=ServerDrawing.${name})
        set_tests_properties(ServerDrawing.${name}
            PROPERTIES LABELS linux_headless TIMEOUT 600
            ENVIRONMENT "LSAN_OPTIONS=suppressions=${OVENBELL_LINUX_TESTS_DIR}/lsan_suppressions.txt:print_suppressions=0;SDL_AUDIODRIVER=dummy")
    endforeach()

    # Random input and a long run, each checked message by message.
    ovenbell_linux_test(shell_stress_tests
        ${OVENBELL_LINUX_TESTS_DIR}/shell_random_input_test.cpp
        ${OVENBELL_LINUX_TESTS_DIR}/shell_long_run_test.cpp)
    target_link_libraries(shell_stress_tests PRIVATE ovenbell_program standin_rig)

    # The rig is for tests: nothing of it may reach the program that ships.
    add_test(NAME ShippedProgram.LinksNoTestRig
        COMMAND sh -c "nm -C \"$1\" | grep -E 'headless::|HeadlessHost|RecordingTaskbar' && exit 1; exit 0"
                sh $<TARGET_FILE:ovenbell>)
    set_tests_properties(ShippedProgram.LinksNoTestRig PROPERTIES LABELS linux_headless)

    # Not a test: prints what a running second costs, painted headless.
    add_executable(frame_bench ${CMAKE_CURRENT_LIST_DIR}/bench/frame_bench.cpp)
    target_compile_options(frame_bench PRIVATE ${OVENBELL_WARNINGS})
    target_include_directories(frame_bench PRIVATE ${OVENBELL_LINUX_TESTS_DIR})
    target_link_libraries(frame_bench PRIVATE ovenbell_program standin_rig)
endif()
