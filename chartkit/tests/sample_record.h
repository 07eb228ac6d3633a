// A persistent class holding a field of every kind and nested groups two levels deep, saved and
// loaded by one OnPermancence routine; the tests and the fuzz targets share it.
#pragma once

#include "chartkit/permancence.h"
#include "chartkit/system_error_codes.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace chartkit_test {

using namespace chartkit;

// CodeField gets this table without a length, so the row with the null text has to stay last.
inline const SCodeText kSampleCodes[] = {
    {kCodeTextOwnText, 1, "Alpha"},
    {kCodeTextOwnText, 2, "16 bit(signed)"},
    {kCodeTextOwnText, 3, "Gamma, <3> & 'so' on"},
    {0, 0, nullptr},
};

// The kinds without a field operation, registered and written the way their owners would.
inline DWORD hexByteField(CPermancence* a, const char* key, BYTE* values, BYTE def, int count) {
    // Saving writes nothing while every value equals the default; one that differs writes the
    // whole array. With default 0, {0, 5} goes out as both bytes and {0, 0} leaves no entry.
    if (a->IsSaving()) {
        for (int i = 0; i < count; ++i) {
            if (values[i] != def) return a->WriteHexBytes(key, values, static_cast<DWORD>(count));
        }
        return 0;
    }
    // An entry left out when saving cannot be read back, so the defaults are set before the array
    // is registered. AddEntry gets the caller's own array to fill, which must therefore outlive
    // the load.
    for (int i = 0; i < count; ++i) values[i] = def;
    return a->AddEntry(EPermancenceKind::HexByte, key, values, static_cast<DWORD>(count), nullptr);
}

inline DWORD doubleField(CPermancence* a, const char* key, double* values, double def, int count) {
    if (a->IsSaving()) {
        for (int i = 0; i < count; ++i) {
            // Comparing bytes rather than using != means that -0.0 against a default of 0.0 counts
            // as changed and is written.
            if (std::memcmp(&values[i], &def, sizeof(def)) != 0) {
                return a->WriteQWords(key, reinterpret_cast<const uint64_t*>(values),
                                      static_cast<DWORD>(count));
            }
        }
        return 0;
    }
    for (int i = 0; i < count; ++i) values[i] = def;
    return a->AddEntry(EPermancenceKind::QWord, key, values, static_cast<DWORD>(count), nullptr);
}

struct SampleLeaf {
    DWORD depth = 0;

    // alreadyOpen is false when a parent saves the leaf and true when OnLoadClass calls this for a
    // group met while loading.
    DWORD OnPermancence(CPermancence* a, bool alreadyOpen) {
        SPermancenceGroup group;
        a->BeginGroup(&group, alreadyOpen, "3Leaf");
        DWORD r = a->DWordField("1Depth", &depth, 0);
        DWORD end = a->EndGroup();
        return r != 0 ? r : end;
    }
};

struct SampleChild : CPermancenceCallBack {
    std::string name;
    DWORD value = 0;
    std::vector<SampleLeaf> leaves;

    // One routine serves both directions, so keys and defaults cannot drift apart. After a failure
    // the r == 0 checks skip the remaining fields.
    DWORD OnPermancence(CPermancence* a, bool alreadyOpen) {
        SPermancenceGroup group;
        DWORD r = a->BeginGroup(&group, alreadyOpen, "jChild");
        if (r == 0) r = a->StringField("1Name", &name, "");
        if (r == 0) r = a->DWordField("2Value", &value, 0);
        if (a->IsSaving()) {
            for (SampleLeaf& leaf : leaves) {
                if (r == 0) r = leaf.OnPermancence(a, false);
            }
        } else {
            // Old leaves are dropped first, or loading into a used object would append to them.
            // ClassField names this object as the callback, and OnLoadClass then adds the leaves.
            leaves.clear();
            if (r == 0) r = a->ClassField("3Leaf", this);
        }
        // EndGroup runs even after an error, to pair with BeginGroup; its own result counts only
        // if nothing failed earlier.
        DWORD end = a->EndGroup();
        return r != 0 ? r : end;
    }

    DWORD OnLoadClass(CPermancence* a, const char* key) override {
        if (std::strcmp(key, "3Leaf") != 0) return kErrorUnsupportedParameter;
        // The leaf is loaded in its place in the vector. A later emplace_back may move it, so its
        // field addresses must not be used once its group has ended.
        leaves.emplace_back();
        return leaves.back().OnPermancence(a, true);
    }
};

// The initial values repeat the defaults passed in OnPermancence (7, 'x', "default"), so an
// untouched record differs from none of them. Change both together.
struct SampleRecord : CPermancenceCallBack {
    DWORD codes[2] = {0, 0};
    DWORD dwords[3] = {7, 7, 7};
    WORD word = 0;
    char chars[2] = {'x', 'x'};
    BYTE flag = 0;
    BYTE hex[2] = {0, 0};
    double doubles[2] = {0.0, 0.0};
    char text[32] = "default";
    std::string string;
    std::vector<SampleChild> children;

    DWORD OnPermancence(CPermancence* a) {
        SPermancenceGroup group;
        DWORD r = a->BeginGroup(&group, false, "1Sample");
        // step keeps the first non-zero result. Its argument is evaluated before the call, so
        // later fields are still processed after a failure, unlike in SampleChild, where they are
        // skipped.
        auto step = [&r](DWORD result) {
            if (r == 0) r = result;
        };
        step(a->CodeField("aCode", codes, 0, kSampleCodes, 2));
        step(a->DWordField("bDWord", dwords, 7, 3));
        step(a->WordField("cWord", &word, 0));
        step(a->CharField("dChar", chars, 'x', 2));
        step(a->ByteField("eFlag", &flag, 0));
        step(hexByteField(a, "fHex", hex, 0, 2));
        step(doubleField(a, "gDouble", doubles, 0.0, 2));
        step(a->TextField("hText", text, "default", sizeof(text)));
        step(a->StringField("iString", &string, ""));
        if (a->IsSaving()) {
            for (SampleChild& child : children) step(child.OnPermancence(a, false));
        } else {
            children.clear();
            step(a->ClassField("jChild", this));
        }
        DWORD end = a->EndGroup();
        return r != 0 ? r : end;
    }

    // Any key but "jChild" is refused with an error. The new child becomes the callback for its
    // own leaves, which gives the second level of nesting.
    DWORD OnLoadClass(CPermancence* a, const char* key) override {
        if (std::strcmp(key, "jChild") != 0) return kErrorUnsupportedParameter;
        children.emplace_back();
        return children.back().OnPermancence(a, true);
    }
};

}  // namespace chartkit_test
