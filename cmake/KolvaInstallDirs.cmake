# Where an installation puts things (GNUInstallDirs, plus the loader's own folder).
#
# KOLVA_INSTALL_APPDIR holds the loader in the layout it expects: EXE/Kolva.exe with data/ beside
# EXE/, where the installers of the core application and the component put their files too.
# KOLVA_INSTALL_CONFDIR holds the default trust anchors and the NTLM account store,
# KOLVA_INSTALL_STATEDIR the machine registry hive (registry/machine.hive),
# KOLVA_INSTALL_SYSTEMDUNITDIR the service and timer that keep the component current.
#
# Installed for the system (CMAKE_INSTALL_PREFIX /usr, as the Debian package is), the places are
# the fixed ones of the file-system hierarchy: /opt/kolva, /etc/kolva and /var/lib/kolva, and the
# units go to /lib/systemd/system, where Debian 12's own packages keep theirs. Under any other
# prefix they are relative to it, so that `cmake --install --prefix <folder>` keeps a whole
# installation inside <folder>. The programs are built with the full paths of the configured
# prefix (KOLVA_CONFDIR_FULL, KOLVA_STATEDIR_FULL); KOLVA_REGISTRY_DIR and the settings under
# HKLM\SOFTWARE\tamsolve\kolva point an installation elsewhere.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(kolva_default_appdir "/opt/kolva")
    set(kolva_default_unitdir "/lib/systemd/system")
else()
    set(kolva_default_appdir "opt/kolva")
    set(kolva_default_unitdir "lib/systemd/system")
endif()
set(KOLVA_INSTALL_APPDIR "${kolva_default_appdir}" CACHE STRING
    "Folder of the loader's installation (EXE/ and data/), relative to the prefix unless absolute")
set(KOLVA_INSTALL_SYSTEMDUNITDIR "${kolva_default_unitdir}" CACHE STRING
    "Folder of the systemd system units, relative to the prefix unless absolute")

if(IS_ABSOLUTE "${CMAKE_INSTALL_SYSCONFDIR}" OR CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(KOLVA_INSTALL_CONFDIR "${CMAKE_INSTALL_FULL_SYSCONFDIR}/kolva")
    set(KOLVA_INSTALL_STATEDIR "${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/lib/kolva")
else()
    set(KOLVA_INSTALL_CONFDIR "${CMAKE_INSTALL_SYSCONFDIR}/kolva")
    set(KOLVA_INSTALL_STATEDIR "${CMAKE_INSTALL_LOCALSTATEDIR}/lib/kolva")
endif()
set(KOLVA_CONFDIR_FULL "${CMAKE_INSTALL_FULL_SYSCONFDIR}/kolva")
set(KOLVA_STATEDIR_FULL "${CMAKE_INSTALL_FULL_LOCALSTATEDIR}/lib/kolva")
message(STATUS "Kolva installs the loader in ${KOLVA_INSTALL_APPDIR}, its configuration in "
               "${KOLVA_CONFDIR_FULL} and the machine registry in ${KOLVA_STATEDIR_FULL}")
