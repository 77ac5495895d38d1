# find_package(orn) gives orn::orn (liborn), orn::client (the commands of a server as functions) and
# orn::modules (the index modules, for a program that indexes or searches by itself).

include(CMakeFindDependencyMacro)
find_dependency(Threads)
include(${CMAKE_CURRENT_LIST_DIR}/ornTargets.cmake)
