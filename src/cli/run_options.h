// The command line turned into the option values of each layer.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "cli/options.h"
#include "process/label_options.h"
#include "process/root_choice.h"
#include "process/table_options.h"
#include "render/output_setup.h"

struct RunOptions {
    TableOptions table;
    LabelOptions labels;
    Selection selection;
    OutputOptions output;
    bool compact = true;  // fold identical sibling subtrees
};

// The uid of the user of a name: the account's in a run (lookUpUser).
using UserLookup = std::function<uid_t(const std::string& name)>;

// The options of a run of `line`. In user mode the user's uid comes from
// `uidOf`, which is asked nothing in the other modes.
RunOptions runOptionsOf(const CommandLine& line, const UserLookup& uidOf);
