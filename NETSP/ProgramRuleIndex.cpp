/*
 * Builds a sorted index of hash, position and ID over the program rules, then looks paths up in
 * it. The index is rebuilt whenever the section's generation, base, capacity or edit count differs
 * from the one it was built for. Look binary-searches to the first slot with the hash and checks
 * each candidate against the live rule.
 */
#include "ProgramRuleIndex.h"

#include <algorithm>
#include <cstring>
#include "PathEquals.h"

namespace {

// A rule whose path array holds no 0 byte is never indexed or matched, so no comparison reads past
// its end.
bool IsTerminated(const ProgramRule &rule)
{
    return memchr(rule.Path, 0, sizeof rule.Path) != 0;
}

} // namespace

// Letters folded as PathEqualsNoCase folds them; a double-byte character
// whole, so that its trail byte is never folded.
DWORD PathHash(const char *path, UINT codePage)
{
    // Each byte is XORed in and then multiplied, as in 32-bit FNV-1a; lowercase ASCII is folded
    // first, so "a.exe" and "A.EXE" hash alike.
    DWORD hash = 2166136261u;
    codePage = CodePageOfName(path, codePage);
    for (const BYTE *p = reinterpret_cast<const BYTE *>(path); *p; ++p) {
        BYTE c = *p;
        if (c >= 'a' && c <= 'z')
            c = BYTE(c - 'a' + 'A');
        hash = (hash ^ c) * 16777619u;
        // A lead byte brings in its trail byte unfolded; a lead byte at the end of the string
        // stops the loop.
        if (c > 0x7F && IsDBCSLeadByteEx(codePage, c)) {
            if (!p[1])
                break;
            ++p;
            hash = (hash ^ *p) * 16777619u;
        }
    }
    return hash;
}

void CProgramRuleIndex::Rebuild(const AclSection<ProgramRule> &rules, const Shape &shape)
{
    m_slots.clear();
    // The rules end at the first ID 0 or at capacity; ties sort by position, so the earliest rule
    // with a hash is tried first.
    for (DWORD i = 0; i < rules.Capacity && rules.First[i].ID != 0; ++i) {
        const ProgramRule &rule = rules.First[i];
        if (IsTerminated(rule))
            m_slots.push_back(Slot{PathHash(rule.Path), i, rule.ID});
    }
    std::sort(m_slots.begin(), m_slots.end(), [](const Slot &a, const Slot &b) {
        return a.Hash != b.Hash ? a.Hash < b.Hash : a.Position < b.Position;
    });
    m_shape = shape;
    m_built = true;
}

const ProgramRule *CProgramRuleIndex::Find(const AclSection<ProgramRule> &rules, DWORD generation,
                                           DWORD editCount, const char *path)
{
    const Shape shape = {generation, rules.First, rules.Capacity, editCount};
    if (!m_built || !(shape == m_shape))
        Rebuild(rules, shape);
    return Look(rules, PathHash(path), path);
}

const ProgramRule *CProgramRuleIndex::Look(const AclSection<ProgramRule> &rules, DWORD hash, const char *path) const
{
    auto slot = std::lower_bound(m_slots.begin(), m_slots.end(), hash,
                                 [](const Slot &s, DWORD h) { return s.Hash < h; });
    for (; slot != m_slots.end() && slot->Hash == hash; ++slot) {
        const ProgramRule &rule = rules.First[slot->Position];
        // The ID check skips a slot whose rule was replaced since the build, and the full
        // comparison sorts out hash collisions.
        if (rule.ID == slot->Id && IsTerminated(rule) && PathEqualsNoCase(rule.Path, path))
            return &rule;
    }
    return 0;
}
