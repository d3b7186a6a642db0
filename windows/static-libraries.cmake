# Included at the end of every project() of the cross build (the toolchain
# sets CMAKE_PROJECT_INCLUDE): library look-ups, pkg-config's included, take
# static archives only, so nothing links against an import library such as
# the sysroot's libz.dll.a and the programs need no DLL beyond the system's.
set(CMAKE_FIND_LIBRARY_SUFFIXES ".a")
