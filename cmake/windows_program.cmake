# The Windows program: shell and painter over the real Win32 headers, with the icon and manifest.
# Linked statically, so the exe needs nothing but system DLLs.
add_executable(ovenbell WIN32 ${OVENBELL_PROGRAM_SOURCES} ${CMAKE_SOURCE_DIR}/resources/ovenbell.rc)
target_include_directories(ovenbell PRIVATE
    ${CMAKE_SOURCE_DIR}/compat ${CMAKE_SOURCE_DIR}/shell ${CMAKE_SOURCE_DIR}/face)
target_link_libraries(ovenbell PRIVATE
    ovenbell_face_model ovenbell_core user32 gdi32 winmm ole32 uuid)
target_compile_options(ovenbell PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${OVENBELL_WARNINGS}>)
if(MSVC)
    # Our own manifest is in the resource script; the linker must not add a second one.
    target_link_options(ovenbell PRIVATE /MANIFEST:NO)
    set_target_properties(ovenbell PROPERTIES MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
else()
    # No link time in the header (TimeDateStamp 0, so the checksum follows the content alone):
    # the same sources link to the same bytes.
    target_link_options(ovenbell PRIVATE -static -static-libgcc -static-libstdc++
        -Wl,--gc-sections -Wl,--no-insert-timestamp $<$<CONFIG:Release,MinSizeRel>:-s>)
endif()
set_target_properties(ovenbell PROPERTIES OUTPUT_NAME ovenbell)
# The resource object is rebuilt when the icon or the manifest changes.
set_property(SOURCE ${CMAKE_SOURCE_DIR}/resources/ovenbell.rc APPEND PROPERTY
    OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/resources/ovenbell.ico
    ${CMAKE_SOURCE_DIR}/resources/ovenbell.manifest)

# What a Windows user downloads: a zip of the exe, a plain-text read-me and the licence, with
# Windows line ends so that any editor shows them as written.
configure_file(${CMAKE_SOURCE_DIR}/resources/windows/README.txt.in
               ${CMAKE_CURRENT_BINARY_DIR}/download/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_BINARY_DIR}/download/LICENSE.txt
               NEWLINE_STYLE CRLF)
install(TARGETS ovenbell RUNTIME DESTINATION .)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/download/README.txt
              ${CMAKE_CURRENT_BINARY_DIR}/download/LICENSE.txt DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME ovenbell)
set(CPACK_PACKAGE_VENDOR "The Ovenbell developers")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_PACKAGE_FILE_NAME ovenbell-${PROJECT_VERSION}-win32)
else()
    set(CPACK_PACKAGE_FILE_NAME ovenbell-${PROJECT_VERSION}-win64)
endif()
# The exe as built and tested: already stripped by the link, and not to be touched again.
set(CPACK_STRIP_FILES OFF)
include(CPack)
