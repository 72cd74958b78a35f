# The Debian package: `cpack -G DEB` in a build tree makes pellam_VERSION_ARCH.deb
# from what `cmake --install` installs. The shared libraries the programs link
# are found by dpkg-shlibdeps; what they load at run time is named here.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
# The README, the guide and the examples keep the layout of the source tree,
# so that the links between them work where they are installed.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/guide.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/images ${PROJECT_SOURCE_DIR}/docs/screenshots
    DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME pellam)
set(CPACK_PACKAGE_VENDOR "The Pellam developers")
set(CPACK_PACKAGE_CONTACT "The Pellam developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "evaluation licence file generator")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION
    "Pellam writes licence file entries (SERVER, DAEMON and FEATURE lines) for a
software vendor's customers: in a window, pellam, whose form composes one
entry at a time, and on the command line, pellam-cli, which composes them
from flags, JSON Lines or CSV, checks licence files and reads them back.")
if(PELLAM_BUILD_GUI)
    # Qt finds its window system plugin at run time, out of dpkg-shlibdeps' sight.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
endif()

include(CPack)
