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

# Debian wants a maintainer it can write to; the project's address is set when
# the package is built for publishing.
set(PELLAM_MAINTAINER "The Pellam developers <pellam@example.org>" CACHE STRING
    "The package's maintainer, a name and a mail address")
# The package's changelog, which Debian keeps in the documents of every
# package; one entry per release.
string(TIMESTAMP PELLAM_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
find_program(PELLAM_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
    COMMAND ${PELLAM_GZIP} -9nkf ${PROJECT_BINARY_DIR}/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/changelog
    COMMENT "Compressing the package's changelog")
add_custom_target(pellam_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME pellam)
set(CPACK_PACKAGE_VENDOR "The Pellam developers")
set(CPACK_PACKAGE_CONTACT "${PELLAM_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PELLAM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "evaluation licence file generator")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The bash completions need bash-completion's loader; zsh and fish load theirs.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
set(CPACK_PACKAGE_DESCRIPTION
    "Pellam writes licence file entries (SERVER, DAEMON and FEATURE lines) for a
software vendor's customers: in a window, pellam, whose form composes one
entry at a time, and on the command line, pellam-cli, which composes them
from flags, JSON Lines or CSV, checks licence files and reads them back.
Both keep a register of every licence issued (an SQLite file, or a team's
PostgreSQL database): what went to whom, what expires next, renewals linked
to what they renew, and whether a returned file is what was issued.")
# The PostgreSQL client library is loaded when a server register is first
# used, out of dpkg-shlibdeps' sight.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libpq5)
if(PELLAM_BUILD_GUI)
    # Qt finds its window system plugin at run time, out of dpkg-shlibdeps' sight.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, qt6-qpa-plugins")
endif()

include(CPack)
