# Installs the files that name the installed display mode by its full path:
# the MATE and Xfce screensavers' entry (applications/screensavers/, its base
# name the settings app XML's) and xsecurelock's saver. Included by the
# install script, which sets HOSTS_SOURCE, HOSTS_STAGING, BINDIR, LIBEXECDIR
# and DATADIR; CMAKE_INSTALL_PREFIX is the prefix of this install.
set(PROGRAM "${CMAKE_INSTALL_PREFIX}/${BINDIR}/marbleflow")
set(DISPLAY_MODE "${CMAKE_INSTALL_PREFIX}/${LIBEXECDIR}/xscreensaver/marbleflow")
# One staging folder per destination: installs into different prefixes may run at once.
string(MD5 destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(staging "${HOSTS_STAGING}/${destination}")
configure_file("${HOSTS_SOURCE}/marbleflow.desktop.in" "${staging}/marbleflow.desktop" @ONLY)
configure_file("${HOSTS_SOURCE}/saver_marbleflow.in" "${staging}/saver_marbleflow" @ONLY)
# file(INSTALL) adds DESTDIR and lists the files in the install manifest.
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${DATADIR}/applications/screensavers" TYPE FILE
     FILES "${staging}/marbleflow.desktop")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${LIBEXECDIR}/xsecurelock" TYPE PROGRAM
     FILES "${staging}/saver_marbleflow")
