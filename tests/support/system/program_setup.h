// Steps that a child takes between fork and exec when a test runs a program
// in a particular environment; each uses only calls that are safe there.
#pragma once

// Puts the calling process in a mount namespace of its own, with a new proc
// filesystem mounted on /proc with `options` (e.g. "hidepid=1"). Nothing it
// mounts shows outside that namespace, also in a chroot whose root is not a
// mount point: there the chroot's own /proc mount is made private and the
// new one goes on top of it. Returns null when done; otherwise what could
// not be done, as a fixed text ("a /proc of its own: ..."), with errno set.
// On a system without such namespaces it always fails.
const char* enterPrivateProc(const char* options);

// Marks every descriptor from `lowest` up as closed on exec.
void closeOnExecFrom(unsigned int lowest);
