# Installing: `cmake --install build --prefix <prefix>` puts the program folder, as build/bin/ holds
# it (the programs, Res/ and help/ side by side), into <prefix>/lib/varnobis/, the command
# <prefix>/bin/varnobis, and the desktop's menu entry and the program's icon under <prefix>/share/.
#
# The program finds its folder from its own executable, symbolic links resolved, so the command on
# bin/ is a relative link into the program folder: the install works wherever the prefix is, and a
# copy of the prefix works as well.

set(VN_INSTALL_PROGRAM_DIR lib/varnobis)
set(_programs varnobis zelvorn meldran)
install(TARGETS ${_programs} RUNTIME DESTINATION ${VN_INSTALL_PROGRAM_DIR})
# The shared-library build (the test build) needs the project's libraries beside the programs; the
# programs then look for them there and nowhere in the build folder.
if(VN_SHARED_LIBS)
    set(_libraries vn_platform vn_widgets vn_xls vn_core vn_pricelist vn_addressbook vn_offers vn_exchange
                   vn_import vn_shell)
    install(TARGETS ${_libraries} LIBRARY DESTINATION ${VN_INSTALL_PROGRAM_DIR})
    set_target_properties(${_programs} ${_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()
install(DIRECTORY ${VN_BIN_DIR}/Res ${VN_BIN_DIR}/help DESTINATION ${VN_INSTALL_PROGRAM_DIR})

file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install)
file(CREATE_LINK ../${VN_INSTALL_PROGRAM_DIR}/varnobis ${CMAKE_BINARY_DIR}/install/varnobis SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/install/varnobis DESTINATION bin)
install(FILES ${CMAKE_SOURCE_DIR}/resources/varnobis.desktop DESTINATION share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/varnobis.svg DESTINATION share/icons/hicolor/scalable/apps)
