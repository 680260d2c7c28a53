# Run by CPack after it has made the Debian package. CPack adds maintainer scripts that call
# ldconfig whenever a shared object lies one folder below /usr/lib, as Kestrova.clap does in
# /usr/lib/clap; but no plug-in module is a library that the dynamic linker looks up, and the
# package needs no maintainer scripts at all. The package is rebuilt without them.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()

    get_filename_component(folder "${package}" DIRECTORY)
    set(tree "${folder}/without-scripts")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
    execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE_RECURSE "${tree}")
endforeach()
