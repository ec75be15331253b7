# Installation and the Debian package: the program, its desktop entry and icon, the manual page,
# the settings (a conffile without password, readable by all) and the package's documents.
include(GNUInstallDirs)

set(RV_GENERATED ${CMAKE_BINARY_DIR}/packaging)
string(TIMESTAMP RV_MAN_DATE "%Y-%m-%d" UTC)
configure_file(${CMAKE_SOURCE_DIR}/packaging/rvimport.1.in ${RV_GENERATED}/rvimport.1 @ONLY)

# Debian wants manual pages and changelogs compressed, reproducibly (no name, no time stamp).
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${RV_GENERATED}/rvimport.1.gz
  COMMAND ${GZIP} -9n -c ${RV_GENERATED}/rvimport.1 > ${RV_GENERATED}/rvimport.1.gz
  DEPENDS ${RV_GENERATED}/rvimport.1)
add_custom_command(OUTPUT ${RV_GENERATED}/rvimport-package.5.gz
  COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/packaging/rvimport-package.5 > ${RV_GENERATED}/rvimport-package.5.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/rvimport-package.5)
add_custom_command(OUTPUT ${RV_GENERATED}/changelog.gz
  COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${RV_GENERATED}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
set(RV_ICON_SIZES 32 48 64 128 256)
add_custom_command(OUTPUT ${RV_GENERATED}/icons/128x128/apps/rvimport.png
  # In a sanitized build the tool runs at build time, where Qt's own allocations that live until
  # the end would fail the build; the tests' leak check is not about this tool.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 $<TARGET_FILE:rvmkicon> ${RV_GENERATED}/icons ${RV_ICON_SIZES}
  DEPENDS rvmkicon)
add_custom_target(rvpackagingfiles ALL
  DEPENDS ${RV_GENERATED}/rvimport.1.gz ${RV_GENERATED}/rvimport-package.5.gz ${RV_GENERATED}/changelog.gz ${RV_GENERATED}/icons/128x128/apps/rvimport.png)

install(TARGETS rvimport RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS rvimport-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/rvimport) # started by rvimport for its window
install(FILES packaging/rvimport.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/rvimport-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME rvimport.xml)
install(DIRECTORY ${RV_GENERATED}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${RV_GENERATED}/rvimport.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${RV_GENERATED}/rvimport-package.5.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES packaging/rvimport.conf.example packaging/copyright ${RV_GENERATED}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/rvimport)
# Scheduled runs: systemd units (the nightly update with its timer, a check for monitoring) and a cron line.
install(FILES packaging/examples/rvimport-update.service packaging/examples/rvimport-update.timer
              packaging/examples/rvimport-check.service packaging/examples/rvimport-failed@.service
              packaging/examples/rvimport.cron
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/rvimport/examples)
install(FILES packaging/rvimport.conf.example DESTINATION ${CMAKE_INSTALL_FULL_SYSCONFDIR}/ravendix
        RENAME rvimport.conf)
# The example units' system user and folders (made by the package's postinst), and the shell's completion.
install(FILES packaging/rvimport.sysusers DESTINATION lib/sysusers.d RENAME rvimport.conf)
install(FILES packaging/rvimport.tmpfiles DESTINATION lib/tmpfiles.d RENAME rvimport.conf)
install(FILES packaging/rvimport.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME rvimport)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rvimport)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "Virelon Software GmbH <support@virelon.example>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The first line is the synopsis; CPack indents the others as Debian wants them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "data-update wizard of Ravendix
rvimport applies the maker's update packages to the Firebird database of
Ravendix: articles, stock, spare-part numbers, vehicle codes and their links.
It connects to a local single-user database through the embedded engine or to
a server over TCP/IP, applies the pending data versions with an import log
that lets an interrupted run resume, runs the update scripts and reconciles
the stock links. A German six-page wizard window, or unattended from scripts;
it also checks a database (--check) and an update package (--validate-package).")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the linker cannot see: the embedded engine is a plug-in the client loads, and Qt's German
# translations are data files. nbackup fixes up a rehearsal's copy of the database's pages; without
# it the copy is a backup and a restore. The release is told by its client library: Debian 12's is
# Firebird 3's and has only that engine; Debian 13's is Firebird 4's, beside Firebird 3's engine
# (ODS 12, the files of every dealer who comes from Debian 12) and its own (ODS 13). Each local
# file opens with the engine of its structure.
get_filename_component(FBCLIENT_REAL "${FBCLIENT_LIB}" REALPATH)
if(FBCLIENT_REAL MATCHES "libfbclient\\.so\\.4\\.")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "firebird4.0-server-core, firebird3.0-server-core, qt6-translations-l10n")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird4.0-utils, firebird3.0-utils")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "firebird3.0-server-core, qt6-translations-l10n")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "firebird3.0-utils")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/conffiles ${CMAKE_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
