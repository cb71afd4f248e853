# Installs Nudgekit like a desktop program (binary, manual page, hicolor icons, .desktop entry, AppStream
# metadata, the copyright file) and lets CPack build a Debian package whose dependencies are the Debian runtime packages of
# the libraries it links.
include(GNUInstallDirs)

install(TARGETS nudgekit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/nudgekit.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/resources/nudgekit.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/io.github.nudgekit.Nudgekit.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The licence and the history where Debian keeps them for every package: the copyright file in its
# machine-readable form, the changelog and the manual page compressed without a time stamp, so that two
# builds give one file.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/nudgekit.1.in ${PROJECT_BINARY_DIR}/nudgekit.1 @ONLY)
execute_process(COMMAND gzip -9nc INPUT_FILE ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9nc INPUT_FILE ${PROJECT_BINARY_DIR}/nudgekit.1
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/nudgekit.1.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/nudgekit)
install(FILES ${PROJECT_BINARY_DIR}/nudgekit.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
foreach(Size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/nudgekit-${Size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${Size}x${Size}/apps
            RENAME nudgekit.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nudgekit)
set(CPACK_PACKAGE_VENDOR "The Nudgekit developers")
set(CPACK_PACKAGE_CONTACT "The Nudgekit developers <hello@nudgekit.github.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The extended description; the summary above is the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Nudgekit watches the titles of other programs' windows. When a title comes to
contain your text (by default the title of the Cold Turkey Blocker block page),
it sends the stimulus you chose (vibrate, zap or beep) to your Pavlok, PiShock
or OpenShock shocker, within limits you set once: a cooldown, hourly and daily
caps, an intensity ceiling and a warning before a zap.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# What a Debian package ships: a program without its debugging symbols, files and folders with the
# permissions dpkg expects.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps finds the runtime packages of every shared library the program links (Qt, OpenSSL, xcb).
# libwayland-client is named too: it is linked on every system and only used where a Wayland display is set.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libsdbus-c++1: the session-bus library of the KDE Plasma and GNOME routes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ca-certificates, qt6-qpa-plugins, libwayland-client0, libsdbus-c++1")
include(CPack)

# Nudgekit's GNOME Shell extension. GNOME 43/44 and 45+ need different forms under one uuid, so the system
# extensions folder gets the form for the GNOME this is built for (the build machine's, unless set), and
# Nudgekit's own share folder keeps both: "Set up GNOME support..." copies from there the form the user's
# GNOME runs into the user's extensions folder, which takes precedence over the system one.
find_program(NUDGEKIT_GNOME_SHELL gnome-shell)
set(NudgekitDefaultGnomeForm modules)
if(NUDGEKIT_GNOME_SHELL)
    execute_process(COMMAND ${NUDGEKIT_GNOME_SHELL} --version OUTPUT_VARIABLE NudgekitGnomeVersion
                    ERROR_QUIET RESULT_VARIABLE NudgekitGnomeResult)
    if(NudgekitGnomeResult EQUAL 0 AND NudgekitGnomeVersion MATCHES "([0-9]+)\\." AND CMAKE_MATCH_1 LESS 45)
        set(NudgekitDefaultGnomeForm legacy)
    endif()
endif()
set(NUDGEKIT_GNOME_EXTENSION_FORM ${NudgekitDefaultGnomeForm} CACHE STRING
    "The GNOME Shell extension's form for the system extensions folder: legacy (GNOME 43/44) or modules (45+)")
install(DIRECTORY ${NUDGEKIT_GNOME_EXTENSION_BUILD_DIR}/${NUDGEKIT_GNOME_EXTENSION_FORM}/window-titles@nudgekit
        DESTINATION ${CMAKE_INSTALL_DATADIR}/gnome-shell/extensions)
install(DIRECTORY ${NUDGEKIT_GNOME_EXTENSION_BUILD_DIR}/legacy ${NUDGEKIT_GNOME_EXTENSION_BUILD_DIR}/modules
        DESTINATION ${CMAKE_INSTALL_DATADIR}/nudgekit/gnome-shell)
