# The compiler cache, when ccache is installed (scripts/setup installs it).
# Included by the project and by the fuzz project with BC_CHECKOUT set to the
# top of the checkout.
#
# A clone in another folder should reuse what a build of the same sources
# made elsewhere, so the cache sees paths relative to the checkout: ccache
# rewrites absolute paths below it (base_dir), leaves the working folder out
# of its hash (hash_dir), and the debug information names files relative to
# the checkout (-fdebug-prefix-map), so that a hit does not carry the other
# folder into the binaries. Precompiled headers need the pch_defines and
# time_macros sloppiness; a header that was just written (the precompiled
# header itself) would otherwise turn the direct mode off for every file that
# includes it.
#
# BC_CCACHE=OFF builds without it.
option(BC_CCACHE "Compile through ccache when it is installed" ON)
add_compile_options(-fdebug-prefix-map=${BC_CHECKOUT}=.)
if(NOT BC_CCACHE OR CMAKE_CXX_COMPILER_LAUNCHER)
  return()
endif()
find_program(BC_CCACHE_PROGRAM ccache)
if(NOT BC_CCACHE_PROGRAM)
  return()
endif()
# The settings travel in the environment of each compile: a launcher script
# in the build folder sets them, so a build started by hand gets them too.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/ccache-launch @ONLY CONTENT [=[#!/bin/sh
# Written by cmake/ccache.cmake: compiles through ccache with the project's settings.
export CCACHE_BASEDIR='@BC_CHECKOUT@'
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-4G}
exec '@BC_CCACHE_PROGRAM@' "$@"
]=])
file(CHMOD ${CMAKE_BINARY_DIR}/ccache-launch PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_BINARY_DIR}/ccache-launch)
