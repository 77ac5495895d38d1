# What `cmake --install` makes. The programs and liborn find each other and the document libraries
# by their places, so the tree can be moved as a whole, but its folders cannot be chosen.

include(CMakePackageConfigHelpers)

set(installed_programs orn_cli ornserver ornqzdem ornqzbck)
set_target_properties(${installed_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/../lib")
install(TARGETS ${installed_programs} DESTINATION bin)
install(TARGETS files_library DESTINATION lib/orn)

set_target_properties(orn_client PROPERTIES EXPORT_NAME client)
set_target_properties(orn_modules PROPERTIES EXPORT_NAME modules)
install(TARGETS orn orn_client orn_modules EXPORT orn DESTINATION lib
        INCLUDES DESTINATION include/orn)

install(DIRECTORY code platform DESTINATION include/orn
        FILES_MATCHING PATTERN "*.h" PATTERN "*.inc")
install(DIRECTORY programs/client/api programs/client/query DESTINATION include/orn/programs/client
        FILES_MATCHING PATTERN "*.h")
install(FILES modules/modules.h DESTINATION include/orn/modules)
install(FILES README.md DESTINATION share/doc/orn)
install(DIRECTORY docs DESTINATION share/doc/orn)

install(EXPORT orn NAMESPACE orn:: FILE ornTargets.cmake DESTINATION lib/cmake/orn)
write_basic_package_version_file(ornConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES cmake/ornConfig.cmake ${PROJECT_BINARY_DIR}/ornConfigVersion.cmake
        DESTINATION lib/cmake/orn)
