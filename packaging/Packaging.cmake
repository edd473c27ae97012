# Install layout and the Debian package. The program itself goes to libexec: people start it
# through the start script, which enters the data directory where the database lives.
include(GNUInstallDirs)

set(PACKAGE_NAME cold-storage-supervisor)
set(PACKAGE_LIBEXEC_DIR ${CMAKE_INSTALL_LIBEXECDIR}/${PACKAGE_NAME})
set(PACKAGE_DATA_DIR ${CMAKE_INSTALL_DATADIR}/${PACKAGE_NAME})
set(PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${PACKAGE_NAME})
# Installing must not rebuild the whole tree (the package test runs beside the other tests).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

file(RELATIVE_PATH BIN_TO_LIBEXEC /${CMAKE_INSTALL_BINDIR} /${PACKAGE_LIBEXEC_DIR})
file(RELATIVE_PATH BIN_TO_DATA /${CMAKE_INSTALL_BINDIR} /${PACKAGE_DATA_DIR})
configure_file(${CMAKE_CURRENT_LIST_DIR}/${PACKAGE_NAME}.in ${CMAKE_BINARY_DIR}/packaging/${PACKAGE_NAME} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)

# Debian wants the changelog and the manual page compressed, without a time stamp.
foreach(doc changelog ${PACKAGE_NAME}.1 cold-storage-supervisord.8)
  if(doc STREQUAL "changelog")
    set(doc_src ${CMAKE_BINARY_DIR}/packaging/changelog)
  else()
    set(doc_src ${CMAKE_CURRENT_LIST_DIR}/${doc})
  endif()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${doc}.gz
    COMMAND gzip -9nc ${doc_src} > ${CMAKE_BINARY_DIR}/packaging/${doc}.gz
    DEPENDS ${doc_src} VERBATIM)
  list(APPEND PACKAGE_COMPRESSED_DOCS ${CMAKE_BINARY_DIR}/packaging/${doc}.gz)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${PACKAGE_COMPRESSED_DOCS})

install(TARGETS Monitoring_Kq7 RUNTIME DESTINATION ${PACKAGE_LIBEXEC_DIR})
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/${PACKAGE_NAME} DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${PACKAGE_NAME}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${PACKAGE_NAME}-autostart.desktop DESTINATION ${PACKAGE_DATA_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${PACKAGE_NAME}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/cold-storage-supervisord.8.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man8)
# The service: installed disabled, run by a system user of its own on /var/lib/cold-storage-supervisor.
install(TARGETS cold-storage-supervisord RUNTIME DESTINATION ${CMAKE_INSTALL_SBINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/cold-storage-supervisord.service DESTINATION lib/systemd/system)
# The central side, for the machine that runs the broker and PostgreSQL: installed disabled too.
install(TARGETS cold-storage-ingest RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/cold-storage-ingest.service DESTINATION lib/systemd/system)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/${PACKAGE_NAME}.sysusers DESTINATION lib/sysusers.d
        RENAME ${PACKAGE_NAME}.conf)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_CURRENT_LIST_DIR}/copyright
        DESTINATION ${PACKAGE_DOC_DIR})

set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Cold-Storage Supervisor Developers <supervisor@coldstorage.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop supervisor for refrigerators, freezers and probes")
set(CPACK_PACKAGE_DESCRIPTION
"Polls refrigerators, freezers, blood-bank refrigerators, devices behind an
RS485-to-Ethernet gateway and temperature probes over Modbus TCP. It shows
rooms and devices with live temperatures, doors and alarms, keeps trend
charts, records every sample in a local SQLite database, sounds and blinks on
alarm, and mails alarms, offline warnings and a daily report.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Qt platform plugins, the SQLite driver and Qt's own translations are loaded at run time, so
# shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt5sql5-sqlite, qttranslations5-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt5multimedia5-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/postinst ${CMAKE_CURRENT_LIST_DIR}/postrm)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_GENERATOR DEB)
include(CPack)
