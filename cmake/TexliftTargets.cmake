# Compiler settings shared by every target of the project.
add_library(texlift_options INTERFACE)
target_compile_options(texlift_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  -Wno-sign-conversion)
if(TEXLIFT_WERROR)
  target_compile_options(texlift_options INTERFACE -Werror)
endif()

if(WIN32)
  # Windows XP SP3 is the oldest system the module meets; nothing newer may be imported.
  target_compile_definitions(texlift_options INTERFACE _WIN32_WINNT=0x0501 WINVER=0x0501
    WIN32_LEAN_AND_MEAN NOMINMAX)
  # No MinGW runtime DLL may have to sit beside the binaries.
  target_link_options(texlift_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()

if(TEXLIFT_SANITIZE)
  target_compile_options(texlift_options INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(texlift_options INTERFACE -fsanitize=address,undefined)
endif()

if(TEXLIFT_SANITIZE_THREADS)
  target_compile_options(texlift_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(texlift_options INTERFACE -fsanitize=thread)
endif()

# texlift_library(NAME SOURCES...): a static library of the project.
function(texlift_library name)
  add_library(${name} STATIC ${ARGN})
  target_link_libraries(${name} PUBLIC texlift_options)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# texlift_freestanding_dll(NAME FOLDER ENTRY SOURCES...): a ddraw.dll in FOLDER of the build,
# with no C runtime and no start-up code of the toolchain's: ENTRY, a stdcall DllMain, is
# its first code, so nothing runs before it and the image imports only what its sources
# call. Exports keep their undecorated names.
function(texlift_freestanding_dll name folder entry)
  add_library(${name} SHARED ${ARGN})
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ddraw PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${folder}
    # Its import library kept out of the folder the game's ddraw.dll is taken from.
    ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${name})
  target_compile_options(${name} PRIVATE
    $<$<COMPILE_LANGUAGE:C,CXX>:-ffreestanding -fno-asynchronous-unwind-tables>
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  target_link_options(${name} PRIVATE -nostartfiles -nostdlib -Wl,--kill-at
    -Wl,--entry=_${entry}@12)
endfunction()
