# The Debian package: `cmake --build build --target package` (or
# scripts/package) makes plova-temperature_<version>_<arch>.deb from the
# install rules. Its version is the project's, the one --version shows.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plova-temperature)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Plova Temperature developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "watch temperature and humidity RFID tags through a tag reader")
set(CPACK_PACKAGE_DESCRIPTION
    "Plova Temperature watches active RFID tags that measure temperature and
humidity through a tag reader on a serial port or over TCP: a live grid and
charts against adjustable limits with alarms, and a data log of every reading
that can be browsed, charted and printed. plova-monitor logs a reader
without any window, as a systemd user service. plova-web shows every
station of a central PostgreSQL database in the browser, as a system
service. The simulated reader plova-reader-sim lets it run without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Library dependencies come from the binaries, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Plugins Qt loads at run time do not show up there: the windows need a
# platform plugin (libqt6gui6 only recommends it, so an install without
# recommends could open no window). plova-web serves the chart script of
# libjs-chart.js to its pages.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libjs-chart.js")

include(CPack)
