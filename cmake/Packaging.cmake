# Installation and the Debian package (cpack -G DEB, or scripts/package.sh).
# The program runs through a launcher in bin/ that starts it in a per-user
# working folder, since it keeps all its files below its working directory.
include(GNUInstallDirs)

set(VOLTARYX_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/voltaryx)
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

# Debian's documentation files: copyright, the changelog and one manual page
# per command, written by help2man from the command's own --help.
set(VOLTARYX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/voltaryx)
set(VOLTARYX_PKG_BUILD ${PROJECT_BINARY_DIR}/packaging)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${VOLTARYX_DOC_DIR})
add_custom_command(OUTPUT ${VOLTARYX_PKG_BUILD}/changelog.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${VOLTARYX_PKG_BUILD}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
set(VOLTARYX_PKG_DOCS ${VOLTARYX_PKG_BUILD}/changelog.gz)
install(FILES ${VOLTARYX_PKG_BUILD}/changelog.gz DESTINATION ${VOLTARYX_DOC_DIR})
find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(voltaryx_summary "control program of the QB-RN47KT2W90 battery-cell tester")
  set(voltaryx-sim_summary "simulator of the QB-RN47KT2W90 battery-cell tester on a pseudo-terminal")
  set(voltaryx-export_summary "export recorded Voltaryx runs as Battery Data Format CSV")
  foreach(cmd voltaryx voltaryx-sim voltaryx-export)
    if(TARGET ${cmd})
      set(page ${VOLTARYX_PKG_BUILD}/${cmd}.1)
      add_custom_command(OUTPUT ${page}.gz
        COMMAND ${HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
                --name=${${cmd}_summary} --output=${page} $<TARGET_FILE:${cmd}>
        COMMAND gzip -9nf ${page}
        DEPENDS ${cmd} VERBATIM)
      list(APPEND VOLTARYX_PKG_DOCS ${page}.gz)
      install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endforeach()
else()
  message(STATUS "help2man not found: no manual pages")
endif()
add_custom_target(voltaryx_package_docs ALL DEPENDS ${VOLTARYX_PKG_DOCS})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME voltaryx)
set(CPACK_PACKAGE_VENDOR "Voltaryx")
set(CPACK_PACKAGE_CONTACT "Voltaryx maintainers <maintainers@users.noreply.c-seed-e82244d8.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control program of the QB-RN47KT2W90 battery-cell tester")
set(CPACK_PACKAGE_DESCRIPTION
    "Voltaryx polls up to 99 tester channels on one serial line, charges,\ndischarges, cycles and balances cells, records every run and exports\nrecorded runs as Battery Data Format CSV (voltaryx-export). The package\nalso holds the tester simulator (voltaryx-sim).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The install rules read CMAKE_STRIP from the cache when they are generated.
if(CMAKE_STRIP)
  if(NOT VOLTARYX_REAL_STRIP)
    set(VOLTARYX_REAL_STRIP ${CMAKE_STRIP} CACHE FILEPATH "The strip that packaging/strip wraps")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/strip.in ${PROJECT_BINARY_DIR}/packaging/strip @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_STRIP ${PROJECT_BINARY_DIR}/packaging/strip CACHE FILEPATH "Strip, as dh_strip does" FORCE)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Library dependencies are computed from the binaries by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The SQLite driver is a Qt plugin loaded at run time: no binary links it,
# so dpkg-shlibdeps cannot see it, and without it no history is recorded.
# The windows and reports show Chinese texts; without a CJK font every one
# of them is drawn as boxes.
if(VOLTARYX_QT_MAJOR EQUAL 6)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-wqy-microhei")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5sql5-sqlite, fonts-wqy-microhei")
endif()
# The lab broker that the stations publish to and that serves the lab page.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mosquitto")
include(CPack)
