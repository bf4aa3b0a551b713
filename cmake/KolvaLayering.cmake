# The layering check (scripts/check-layers.sh) learns from the build which folders of src/ may
# use each other: a folder may include the headers of every folder whose library its own library
# links, directly or through others. Derived from the DEPS of kolva_add_library, the map cannot
# drift from the build. A circle among the libraries stops the configuration.

# kolva_write_layer_map(<output>)
# Writes <output> at generate time: a line per folder of src/ that holds a library, the folder
# first, then the folders it may use. Call it after src/ has been added.
function(kolva_write_layer_map output)
    set(folders platform/rtl platform/os platform/registry platform/signing platform/versioninfo
                platform/accounts platform/gui platform/http platform/ado
                foundation net updater xml objects database enums loader)
    set(targets "")
    foreach(folder IN LISTS folders)
        get_filename_component(name ${folder} NAME)
        if(NOT TARGET kolva_${name})
            message(FATAL_ERROR "kolva_write_layer_map: src/${folder} has no library kolva_${name}")
        endif()
        list(APPEND targets kolva_${name})
    endforeach()

    set(lines "")
    foreach(folder IN LISTS folders)
        get_filename_component(name ${folder} NAME)
        # Every library reachable over the link libraries, breadth first.
        set(reached "")
        set(pending kolva_${name})
        while(pending)
            list(POP_FRONT pending current)
            get_target_property(links ${current} LINK_LIBRARIES)
            foreach(link IN LISTS links)
                if(link IN_LIST targets AND NOT link IN_LIST reached)
                    list(APPEND reached ${link})
                    list(APPEND pending ${link})
                endif()
            endforeach()
        endwhile()
        # CMake links static libraries that use each other in a circle without a word; the
        # layering has none.
        if(kolva_${name} IN_LIST reached)
            message(FATAL_ERROR "kolva_write_layer_map: kolva_${name} reaches itself over its "
                                "link libraries; no library of src/ may use one that uses it")
        endif()
        set(line ${folder})
        foreach(link IN LISTS reached)
            list(FIND targets ${link} index)
            list(GET folders ${index} used)
            string(APPEND line " ${used}")
        endforeach()
        string(APPEND lines "${line}\n")
    endforeach()
    file(GENERATE OUTPUT ${output} CONTENT "${lines}")
endfunction()
