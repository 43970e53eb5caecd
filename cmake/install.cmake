# Installing: `vornelia` on the PATH, the edit helper, the desktop entry, the MIME type
# of .vorn files (running them on a double-click, editing them as the entry's action),
# the icon, the guide and the examples; and the Debian package (cpack -G DEB).
include(GNUInstallDirs)
# Debian names the documentation folder after the package, not the project.
set(VORNELIA_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/vornelia)

set(VORNELIA_PACKAGING ${PROJECT_SOURCE_DIR}/packaging/linux)
install(TARGETS vornelia_exe RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${VORNELIA_PACKAGING}/vornelia-edit DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VORNELIA_PACKAGING}/vornelia.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VORNELIA_PACKAGING}/vornelia.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
# The application's icon and the icon of its files.
install(FILES ${VORNELIA_PACKAGING}/vornelia.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${VORNELIA_PACKAGING}/vornelia.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes
    RENAME text-x-vornelia.svg)
install(FILES README.md DESTINATION ${VORNELIA_DOCDIR})
install(DIRECTORY docs/guide DESTINATION ${VORNELIA_DOCDIR})
install(FILES examples/hello.vorn DESTINATION ${VORNELIA_DOCDIR}/examples)

# The desktop learns of the new type, entry and icon from its caches. Installing into a
# staging folder (DESTDIR, a package) leaves them alone: the caches belong to the
# system the files end up on, whose package triggers rebuild them.
install(CODE [[
    if("$ENV{DESTDIR}" STREQUAL "" AND NOT CMAKE_INSTALL_PREFIX MATCHES "/_CPack_Packages/")
        set(share "${CMAKE_INSTALL_PREFIX}/share")
        foreach(step
                "update-mime-database;${share}/mime"
                "update-desktop-database;-q;${share}/applications"
                "gtk-update-icon-cache;-q;-t;-f;${share}/icons/hicolor")
            list(GET step 0 tool)
            find_program(found_${tool} ${tool})
            if(found_${tool})
                list(SUBLIST step 1 -1 arguments)
                execute_process(COMMAND ${found_${tool}} ${arguments} RESULT_VARIABLE status)
                if(NOT status EQUAL 0)
                    message(WARNING "${tool} failed (${status}); the desktop may not know .vorn files yet")
                endif()
            endif()
        endforeach()
    endif()
]])

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornelia)
set(CPACK_PACKAGE_VENDOR "Vornelia")
set(CPACK_PACKAGE_CONTACT "Vornelia maintainers <maintainers@vornelia.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "runtime of a programming language written as Japanese sentences")
set(CPACK_PACKAGE_DESCRIPTION "Vornelia runs programs written as Japanese sentences (.vorn files),
with message boxes, windows, files and more. Double-clicking a .vorn file
runs it, and vornelia --repl runs statements as they are typed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package carries the program, not the debugging information of the build.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
# The libraries it links come from dpkg-shlibdeps; the rest is what it uses at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "shared-mime-info, desktop-file-utils, hicolor-icon-theme, xdg-utils, fonts-ipafont-gothic, mecab-ipadic-utf8")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sensible-utils")
# Only what this file installs: the tests and the host example install nothing.
include(CPack)
