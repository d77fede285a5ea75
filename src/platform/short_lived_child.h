// What a short-lived child process does so that it cannot outlive its
// parent or keep the parent's descriptors: each system's directory
// implements the parent-death part, the closing is shared.
#pragma once

#include <sys/types.h>

#include <initializer_list>

// Has the calling process, a child of `parent` just forked, killed when
// that parent ends. False when the parent has ended already (the child then
// has a new parent and should end at once) or the system refused.
bool dieWithParent(pid_t parent);

// Closes every descriptor of the calling process except those of `kept`.
void closeDescriptorsExcept(std::initializer_list<int> kept);
