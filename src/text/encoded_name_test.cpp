/*
 * Checks where an EncodedName's text lives. A raw name and a view point into their source, and a
 * copy holds bytes that outlive it. encodeAsIs turns only a raw name into a view, and moving
 * leaves the source empty and raw.
 */
#include "text/encoded_name.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace {

TEST(EncodedNameTest, AViewSharesItsTextAndACopyOutlivesItsSource) {
    const std::string record = "sshd";
    const EncodedName view = EncodedName::viewOf(record);
    EXPECT_EQ(view.view(), "sshd");
    EXPECT_EQ(view.view().data(), record.data());

    auto source = std::make_unique<std::string>("a\\^Jb");
    const EncodedName copy = EncodedName::copyOf(*source);
    EXPECT_NE(copy.view().data(), source->data());
    // Freeing the source shows that the copy reads only its own bytes.
    source.reset();
    EXPECT_EQ(copy.view(), "a\\^Jb");
}

TEST(EncodedNameTest, MovingHandsOverTheTextAndLeavesAnEmptyName) {
    EncodedName first = EncodedName::copyOf("worker");
    EncodedName second = std::move(first);
    EXPECT_EQ(second.view(), "worker");
    // NOLINTNEXTLINE(bugprone-use-after-move): the moved-from state is defined
    EXPECT_FALSE(first.encoded());
    EXPECT_EQ(first.view(), "");

    // Assigning over an owned copy gives that copy back (the sanitizer
    // suite sees a leak or a double delete otherwise).
    EncodedName third = EncodedName::copyOf("other");
    // The owned copy "other" must be released here and "worker" handed over, not duplicated.
    third = std::move(second);
    EXPECT_EQ(third.view(), "worker");
    third = EncodedName::viewOf("init");
    EXPECT_EQ(third.view(), "init");

    EXPECT_FALSE(EncodedName().encoded());
    // An empty copy is encoded although nothing is allocated, since copyOf takes the view path for
    // it.
    EXPECT_TRUE(EncodedName::copyOf("").encoded());
    EXPECT_EQ(EncodedName::copyOf("").view(), "");
}

TEST(EncodedNameTest, ARawNameIsNotEncodedEvenWhenEmpty) {
    const char raw[] = "a\nb";
    const EncodedName name = EncodedName::rawOf(raw);
    EXPECT_FALSE(name.encoded());
    EXPECT_EQ(name.view().data(), raw);
    // Being empty does not make a name encoded: the form alone decides encoded().
    EXPECT_FALSE(EncodedName::rawOf("").encoded());
    EXPECT_TRUE(EncodedName::viewOf("").encoded());
}

TEST(EncodedNameTest, ARawNameEncodedAsItIsStaysWhereItIs) {
    const char raw[] = "init";
    EncodedName name = EncodedName::rawOf(raw);
    name.encodeAsIs();
    EXPECT_TRUE(name.encoded());
    EXPECT_EQ(name.view().data(), raw);
    EXPECT_EQ(name.view(), "init");
    EncodedName copy = EncodedName::copyOf("a\\012b");
    // The copy is in the owned form, so encodeAsIs leaves the form and the bytes alone.
    copy.encodeAsIs();  // encoded already: left as it is
    EXPECT_EQ(copy.view(), "a\\012b");
    EXPECT_NE(copy.view().data(), raw);
}

}  // namespace
