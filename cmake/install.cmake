# What `cmake --install` puts below the prefix: the executable (the page is
# inside it), what it loads at run time, and what the desktop needs to offer
# it: its entry and its icon at every size, in the hicolor theme.
#
#   bin/vamu
#   lib/vamu/vamu-shell.so                            the window module
#   lib/vamu/vamu-web-extensions/vamu-page-bridge.so  WebKit's web process loads it
#   share/applications/vamu.desktop
#   share/icons/hicolor/<n>x<n>/apps/vamu.png, scalable/apps/vamu.svg
#   share/man/man1/vamu.1                             its manual page
#
# Nothing of the checkout or the build folder is needed once installed; the
# executable finds its modules from its own path (start/shell_module.h).

install(TARGETS vamu RUNTIME DESTINATION bin)
install(TARGETS vamu-shell LIBRARY DESTINATION ${VAMU_INSTALL_MODULE_FOLDER})
install(TARGETS vamu-page-bridge LIBRARY DESTINATION ${VAMU_INSTALL_MODULE_FOLDER}/${VAMU_WEB_EXTENSIONS_FOLDER})

install(FILES ${VAMU_DESKTOP_ENTRY} DESTINATION share/applications)
# GIO offers a program for a type only through the folder's MIME cache. A
# package leaves that to the system (a trigger remakes it); an install into a
# prefix makes it itself.
install(CODE [[
  find_program(update_desktop_database update-desktop-database)
  if("$ENV{DESTDIR}" STREQUAL "" AND update_desktop_database)
    execute_process(COMMAND ${update_desktop_database} "${CMAKE_INSTALL_PREFIX}/share/applications")
  endif()
]])
foreach(size ${VAMU_ICON_SIZES})
  install(FILES ${VAMU_ICON_FOLDER}/${size}x${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
          RENAME vamu.png)
endforeach()
install(FILES ${VAMU_ICON_SVG} DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/resources/vamu.1 DESTINATION share/man/man1)

# What the install takes, and nothing else of the build (no tests): the
# package is made after building this alone.
add_custom_target(installed_files)
add_dependencies(installed_files vamu vamu-shell vamu-page-bridge desktop_entry)

# The package as Debian's checker sees it (tools/package-lint): made after
# the build, into a scratch folder.
if(VAMU_TESTS)
  add_test(NAME package/lintian COMMAND ${PROJECT_SOURCE_DIR}/tools/package-lint)
  set_tests_properties(package/lintian PROPERTIES LABELS "e2e" ENVIRONMENT "VAMU_BUILD_DIR=${PROJECT_BINARY_DIR}"
                       TIMEOUT 900)
endif()
