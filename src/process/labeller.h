// The text that stands for a process in the output: its name, its label,
// its title and its arguments, all made here from its node.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/argument_source.h"
#include "process/label_key.h"
#include "process/label_options.h"
#include "process/process_node.h"
#include "process/root_choice.h"
#include "text/visible_text.h"
#include "users/user_database.h"

// Makes the labels of one run and keeps what they need: the options that
// shape them, the source that argument vectors are read from, the last
// vector read and the names of users. Names, and the labels that compaction
// compares, are kept in the nodes; a label that is only printed is written
// as it is made and not kept. Text is encoded in the character-type locale
// in force when it is made.
class Labeller {
  public:
    // A root's label depends on its root flag and on the mode the roots
    // were chosen in: the labeller is made from the run's roots, once they
    // are chosen, so that no label can come before them. Argument vectors
    // come from `vectors`: the system's process table, which must stay open as long
    // as the labeller is used, or a test's.
    Labeller(const LabelOptions& options, ArgumentSource vectors, const Roots& roots);

    // The node's encoded command name, computed once: the key of the node in
    // an index by name. Needs nothing but the raw name, so that linking and
    // the root choice can key their indexes before any labeller exists.
    static std::string_view name(ProcessNode& node);

    // The node's label as compaction compares it, computed once and kept
    // in the node: its name or title, with the pid and user decorations.
    // A title longer than keptTitleBytes is not kept: its digest stands
    // for it.
    LabelKey label(ProcessNode& node);

    // Hands the node's label, encoded, to `sink` in pieces, until it ends or
    // the sink wants no more: only as much of a title is encoded as the sink
    // takes. A title that label() did not keep is read again. Answers what
    // the sink answered last.
    bool writeLabel(ProcessNode& node, const TextSink& sink);

    // The node's arguments after the first, raw, as the words of a vector;
    // none when its process has no argument vector. Valid until the next
    // read of a vector. Where the read of the vector was cut (a process may
    // have more arguments than any execve could pass), `cut` says that the
    // last one ends in the mark cutMark, or that the mark stands alone when
    // there is none.
    ArgumentVector arguments(const ProcessNode& node);

    // What ends a text that was read only in part.
    static constexpr std::string_view cutMark = "...";

    // The longest title, in raw bytes, that a label keeps.
    static constexpr std::size_t keptTitleBytes = 256;

  private:
    // The node's argument vector, read as far as `extent` needs it, or none
    // (gone, hidden from this user, or never had one); throws
    // the source's Failure when a resource ran out. The last vector read is
    // kept: with titles and arguments both shown, each process's is read
    // once, whole.
    ArgumentVector argumentVector(const ProcessNode& node, ArgumentExtent extent);

    // Whether the node's label carries its user's name: a known user other
    // than its parent's (a root's: other than the superuser's).
    bool showsUser(const ProcessNode& node) const;

    // Whether the label is the name alone.
    bool isNameAlone(const ProcessNode& node) const;

    // The node's title, raw: empty when the label shows none (titles not
    // asked for, no vector, an empty first word). `marked` says whether the
    // cut mark follows it.
    std::string_view titleOf(const ProcessNode& node, bool& marked);

    // What follows the name or title and its mark: the pid and user
    // decorations.
    std::string decorationsOf(const ProcessNode& node);

    LabelOptions options;
    ArgumentSource vectors;
    bool usersRoots;  // the roots are a user's topmost processes, which never show the user
    UserNames users;
    const ProcessNode* vectorOwner = nullptr;  // the node whose vector `vector` is
    ArgumentVector vector;
    ArgumentExtent vectorExtent = ArgumentExtent::title;  // how far it was read
};
