# 64-bit Windows from MinGW-w64, run under wine64. The posix flavour gives std::thread; -static
# keeps every program and the DLL free of MinGW's runtime DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# The host tool's header-only packages (CLI11, nlohmann_json) come from the build machine, through
# a root of links to them alone: their targets must not put the machine's /usr/include first.
set(header_root ${CMAKE_BINARY_DIR}/build-machine-headers)
if(NOT CMAKE_IN_TRY_COMPILE)
  foreach(link include/CLI include/nlohmann share/cmake/CLI11 share/cmake/nlohmann_json)
    get_filename_component(folder ${header_root}/usr/${link} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    if(NOT EXISTS ${header_root}/usr/${link})
      file(CREATE_LINK /usr/${link} ${header_root}/usr/${link} SYMBOLIC)
    endif()
  endforeach()
endif()

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${header_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
