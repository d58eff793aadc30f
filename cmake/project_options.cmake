# Options shared by every target of our own code.

function(kes_target_options target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

if(WIN32)
    add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
    # One self-contained .exe per program, so Wine needs no MinGW runtime DLLs.
    add_link_options(-static -static-libgcc -static-libstdc++)
endif()

if(NOT WIN32)
    # A section per function and object, so the linker drops what nothing uses and can lay the start's
    # code out together (the program's link, ui/CMakeLists.txt).
    add_compile_options(-ffunction-sections -fdata-sections)
    add_link_options(-fuse-ld=lld -Wl,--gc-sections)
endif()

# Failure locations name files relative to the tree, not the build machine's folders.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)

# The fuzz build: the core and the fuzz targets under libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer.
option(KES_FUZZ "Build the core for fuzzing, with its fuzz targets" OFF)
if(KES_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
