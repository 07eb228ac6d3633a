// Object keys: stable per object and kind, never reused, refused for another kind or once
// forgotten.
#include "chartkit/object_keys.h"

#include <gtest/gtest.h>

namespace {

using chartkit::ForgetObjectKey;
using chartkit::ObjectKey;
using chartkit::ObjectOfKey;

// Hands out keys for two addresses under two kind names and turns them back. A key leads to its
// object only together with the kind it was made for; null gives key 0, and key 0 gives null.
TEST(ObjectKeysTest, KeysTurnBackOnlyIntoTheirObjectAndKind) {
    int a = 0, b = 0;
    const auto keyA = ObjectKey(&a, "A");
    EXPECT_NE(keyA, 0u);
    EXPECT_EQ(ObjectKey(&a, "A"), keyA);
    const auto keyB = ObjectKey(&b, "A");
    const auto keyAOther = ObjectKey(&a, "B");
    EXPECT_NE(keyB, keyA);
    EXPECT_NE(keyAOther, keyA);
    EXPECT_EQ(ObjectOfKey(keyA, "A"), &a);
    EXPECT_EQ(ObjectOfKey(keyA, "B"), nullptr);
    EXPECT_EQ(ObjectOfKey(keyAOther, "B"), &a);
    EXPECT_EQ(ObjectOfKey(0, "A"), nullptr);
    EXPECT_EQ(ObjectKey(nullptr, "A"), 0u);

    // Drops the keys of both kinds held for a, while the key of b stays valid.
    ForgetObjectKey(&a);
    EXPECT_EQ(ObjectOfKey(keyA, "A"), nullptr);
    EXPECT_EQ(ObjectOfKey(keyAOther, "B"), nullptr);
    EXPECT_EQ(ObjectOfKey(keyB, "A"), &b);
    // The same address now gets a new number, so an old key kept elsewhere cannot reach whatever
    // is registered there later.
    const auto again = ObjectKey(&a, "A");
    EXPECT_NE(again, keyA);  // never reused
    ForgetObjectKey(&a);
    ForgetObjectKey(&b);
}

}  // namespace
