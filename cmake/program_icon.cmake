# The program's icon, rendered at build time from the header mark's drawing (ui/icons/kestrune.svg):
# PNGs at the sizes Windows and the desktops ask for and, in the Windows build, a multi-size .ico that
# the object library kes_program_icon links into a program as icon resource 1.
set(KES_ICON_SOURCE ${CMAKE_SOURCE_DIR}/ui/icons/kestrune.svg)
set(KES_ICON_SIZES 16 20 24 32 40 48 64 256)
set(KES_ICON_DIR ${CMAKE_BINARY_DIR}/icon)
file(MAKE_DIRECTORY ${KES_ICON_DIR})

find_program(KES_RSVG rsvg-convert)
if(NOT KES_RSVG)
    message(FATAL_ERROR
            "rsvg-convert is needed to render the program icon; run ./dev to install the build dependencies")
endif()
set(KES_ICON_PNGS)
foreach(size ${KES_ICON_SIZES})
    set(png ${KES_ICON_DIR}/kestrune-${size}.png)
    add_custom_command(OUTPUT ${png}
                       COMMAND ${KES_RSVG} --width ${size} --height ${size} --output ${png}
                               ${KES_ICON_SOURCE}
                       DEPENDS ${KES_ICON_SOURCE}
                       COMMENT "Rendering the program icon at ${size} px"
                       VERBATIM)
    list(APPEND KES_ICON_PNGS ${png})
endforeach()

if(WIN32)
    find_program(KES_ICOTOOL icotool)
    if(NOT KES_ICOTOOL)
        message(FATAL_ERROR
                "icotool is needed to pack the program icon; run ./dev to install the build dependencies")
    endif()
    set(ico ${KES_ICON_DIR}/kestrune.ico)
    set(rc ${KES_ICON_DIR}/kestrune.rc)
    # The small images are bitmaps, as every Windows reads them; the 256 px one stays PNG.
    set(small ${KES_ICON_PNGS})
    list(FILTER small EXCLUDE REGEX "-256\\.png$")
    add_custom_command(OUTPUT ${ico}
                       COMMAND ${KES_ICOTOOL} --create --output=${ico} ${small}
                               --raw=${KES_ICON_DIR}/kestrune-256.png
                       DEPENDS ${KES_ICON_PNGS}
                       COMMENT "Packing the program icon"
                       VERBATIM)
    file(WRITE ${rc} "1 ICON \"${ico}\"\n")
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${ico})
    add_library(kes_program_icon OBJECT ${rc})
endif()
