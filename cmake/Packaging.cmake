# Installation and the Debian package (cpack -G DEB, or scripts/package.sh).
# The program runs through a launcher in bin/ that starts it in a per-user
# working folder, since it keeps all its files below its working directory.
include(GNUInstallDirs)

set(VOLTARYX_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/voltaryx)
if(TARGET voltaryx)
  install(TARGETS voltaryx RUNTIME DESTINATION ${VOLTARYX_PROGRAM_DIR})
  file(RELATIVE_PATH VOLTARYX_PROGRAM_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${VOLTARYX_PROGRAM_DIR}/voltaryx)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/voltaryx.in ${PROJECT_BINARY_DIR}/packaging/voltaryx @ONLY)
  install(PROGRAMS ${PROJECT_BINARY_DIR}/packaging/voltaryx DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/voltaryx.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/voltaryx.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
endif()
# The lab page with its MQTT client for browsers (installed by
# scripts/install-deps.sh) and a sample broker configuration serving it.
set(VOLTARYX_LABPAGE_DIR ${CMAKE_INSTALL_DATADIR}/voltaryx/labpage)
install(FILES ${PROJECT_SOURCE_DIR}/labpage/index.html ${PROJECT_SOURCE_DIR}/labpage/lab.css
              ${PROJECT_SOURCE_DIR}/labpage/lab.js ${PROJECT_SOURCE_DIR}/labpage/mosquitto.conf
        DESTINATION ${VOLTARYX_LABPAGE_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/labpage/node_modules/mqtt/dist/mqtt.min.js
              ${PROJECT_SOURCE_DIR}/labpage/node_modules/mqtt/LICENSE.md
        DESTINATION ${VOLTARYX_LABPAGE_DIR}/node_modules/mqtt/dist OPTIONAL)
foreach(tool voltaryx-sim voltaryx-export)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME voltaryx)
set(CPACK_PACKAGE_VENDOR "Voltaryx")
set(CPACK_PACKAGE_CONTACT "Voltaryx developers <voltaryx@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control program of the QB-RN47KT2W90 battery-cell tester")
set(CPACK_PACKAGE_DESCRIPTION
    "Voltaryx polls up to 99 tester channels on one serial line, charges, discharges,\n cycles and balances cells, records every run and exports recorded runs as\n Battery Data Format CSV (voltaryx-export). The package also holds the tester\n simulator (voltaryx-sim).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Library dependencies are computed from the binaries by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SQLite driver is a Qt plugin loaded at run time: no binary links it,
# so dpkg-shlibdeps cannot see it, and without it no history is recorded.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5sql5-sqlite")
# The windows and reports show Chinese texts; without a CJK font they are boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei")
# The lab broker that the stations publish to and that serves the lab page.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mosquitto")
include(CPack)
