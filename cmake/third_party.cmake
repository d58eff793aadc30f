# Third-party code. Header-only libraries reach both builds through a folder of our own that holds
# only their folders, so the MinGW build never sees the host's /usr/include.

set(KES_THIRD_PARTY_INCLUDE ${CMAKE_BINARY_DIR}/third_party/include)
file(MAKE_DIRECTORY ${KES_THIRD_PARTY_INCLUDE})

function(kes_expose_header_dir name source)
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "Missing ${source}; run ./dev to install the build dependencies")
    endif()
    file(CREATE_LINK ${source} ${KES_THIRD_PARTY_INCLUDE}/${name} SYMBOLIC COPY_ON_ERROR)
endfunction()

kes_expose_header_dir(fmt /usr/include/fmt)
kes_expose_header_dir(rapidxml /usr/include/rapidxml)
kes_expose_header_dir(stb /usr/include/stb)

add_library(kes_third_party INTERFACE)
target_include_directories(kes_third_party SYSTEM INTERFACE ${KES_THIRD_PARTY_INCLUDE})
# The formatting library's compiled part, once for the whole program rather than inlined per source.
add_library(kes_fmt STATIC ${CMAKE_CURRENT_LIST_DIR}/fmt_library.cpp)
target_include_directories(kes_fmt SYSTEM PUBLIC ${KES_THIRD_PARTY_INCLUDE})
target_link_libraries(kes_third_party INTERFACE kes_fmt)

# GoogleTest from Debian's sources, compiled by whichever compiler this build uses.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Unicode tables generated from Debian's unicode-data, identical in both builds.
set(KES_UCD_DIR /usr/share/unicode CACHE PATH "Folder of the Unicode Character Database")
set(KES_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(
    OUTPUT ${KES_GENERATED_DIR}/unicode_tables.inc
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/gen_unicode_tables.py
            ${KES_UCD_DIR} ${KES_GENERATED_DIR}/unicode_tables.inc
    DEPENDS ${CMAKE_SOURCE_DIR}/scripts/gen_unicode_tables.py
            ${KES_UCD_DIR}/UnicodeData.txt ${KES_UCD_DIR}/SpecialCasing.txt
            ${KES_UCD_DIR}/DerivedCoreProperties.txt ${KES_UCD_DIR}/CaseFolding.txt
            ${KES_UCD_DIR}/EastAsianWidth.txt ${KES_UCD_DIR}/PropList.txt
    COMMENT "Generating Unicode tables"
    VERBATIM)
add_custom_target(kes_unicode_tables DEPENDS ${KES_GENERATED_DIR}/unicode_tables.inc)
