# Install rules and the two Debian packages (CPack): `korvel`, the desktop client, and
# `korvel-server`, the server as a systemd service. tools/package.sh builds them.
include(GNUInstallDirs)

set(KORVEL_PACKAGE_RELEASE 1)
set(KORVEL_DEB_VERSION "${PROJECT_VERSION}-${KORVEL_PACKAGE_RELEASE}")
set(pkg ${PROJECT_SOURCE_DIR}/packaging)

# The description's first line is the synopsis; CPack indents the further lines itself.

# Per package: the copyright file, the changelog and the manual page, compressed as Debian wants.
find_program(KORVEL_GZIP gzip REQUIRED)
function(korvel_package_docs package component)
  set(PACKAGE ${package})
  set(VERSION ${KORVEL_DEB_VERSION})
  set(dir ${PROJECT_BINARY_DIR}/packaging/${package})
  configure_file(${pkg}/changelog.in ${dir}/changelog.Debian @ONLY)
  configure_file(${pkg}/man/${package}.1 ${dir}/${package}.1 COPYONLY)
  foreach(file changelog.Debian ${package}.1)
    execute_process(COMMAND ${KORVEL_GZIP} -9nf ${dir}/${file} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip failed for ${dir}/${file}")
    endif()
  endforeach()
  set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  install(FILES ${pkg}/copyright ${dir}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
    PERMISSIONS ${mode} COMPONENT ${component})
  install(FILES ${dir}/${package}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 PERMISSIONS ${mode} COMPONENT ${component})
endfunction()

set(doc_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

if(TARGET korvel-server)
  install(TARGETS korvel-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(FILES ${pkg}/server/korvel-server.service DESTINATION lib/systemd/system
    PERMISSIONS ${doc_permissions} COMPONENT server)
  install(FILES ${pkg}/server/korvel-server.conf DESTINATION /etc/korvel-server
    PERMISSIONS ${doc_permissions} COMPONENT server)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/server.md ${PROJECT_SOURCE_DIR}/docs/protocol.md
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/korvel-server PERMISSIONS ${doc_permissions} COMPONENT server)
  korvel_package_docs(korvel-server server)
endif()

if(TARGET korvel)
  install(TARGETS korvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)
  install(FILES ${pkg}/korvel.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications
    PERMISSIONS ${doc_permissions} COMPONENT client)
  foreach(size 48 64 96)
    install(FILES ${pkg}/icons/korvel-${size}.png DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
      RENAME korvel.png PERMISSIONS ${doc_permissions} COMPONENT client)
  endforeach()
  # Where the client finds its server: every key commented out with the built-in value.
  configure_file(${pkg}/client/korvel.conf.in ${PROJECT_BINARY_DIR}/packaging/korvel/korvel.conf @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/korvel/korvel.conf DESTINATION /etc/korvel
    PERMISSIONS ${doc_permissions} COMPONENT client)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/client.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/korvel
    PERMISSIONS ${doc_permissions} COMPONENT client)
  korvel_package_docs(korvel client)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_VENDOR "Korvel Otomotiv")
set(CPACK_PACKAGE_CONTACT "Korvel Otomotiv <b2b@korvel.com.tr>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL)
if(TARGET korvel)
  list(APPEND CPACK_COMPONENTS_ALL client)
endif()
if(TARGET korvel-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KORVEL_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.korvel.com.tr/")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME korvel)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION misc)
# Qt's own Turkish texts and the stand-ins for the Windows fonts the windows are drawn with.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-liberation2")
set(CPACK_DEBIAN_CLIENT_PACKAGE_CONTROL_EXTRA ${pkg}/client/conffiles)
set(CPACK_COMPONENT_CLIENT_DESCRIPTION "B2B ordering client for automotive spare parts
Korvel B2B is the desktop ordering client of Korvel Otomotiv, a wholesaler of
automotive spare parts: dealers and workshops search the parts catalogue with
their own prices, keep a cart held on the server, send orders, follow earlier
orders and open balances, read their account statement and pay on the card
payment page. Sales staff work on behalf of the customer they pick.
.
It talks to korvel-server over TCP; /etc/korvel/korvel.conf names the server.
The user interface is in Turkish.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME korvel-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${pkg}/server/conffiles ${pkg}/server/postinst ${pkg}/server/prerm ${pkg}/server/postrm)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "application server of the Korvel B2B ordering client
korvel-server answers the remote methods of the Korvel B2B client over TCP
(port 9090) and serves its web side over HTTP (port 8080): product pictures,
the access-request form, the card payment page and the signed client
installer. The data lives in one SQLite file.
.
This package runs it as the systemd service korvel-server under a system user
of its own, with the database under /var/lib/korvel-server and its options in
/etc/korvel-server/korvel-server.conf; it logs to the journal.")

include(CPack)
