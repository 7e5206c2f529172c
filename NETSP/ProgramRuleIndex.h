// The process's index of the rule image's program rules by path, so that a
// decision finds its program's rule without comparing its path with every
// rule's. The index belongs to one state of the rules: the image's
// generation, the place of its program array and the edit count that the
// console raises with every edit in place. When any of them differs the
// index is built anew, so it never misses an edit, whatever the edit left
// the rules looking like. A rule that the index names is still checked
// against the image entry, ID and path, before it is used. Equal paths are
// those of PathEqualsNoCase; the first of several equal rules wins, as a
// walk of the array would find.
//
// Used under the image's reader gate and the process's decision lock.
#pragma once

#include <AclImage.h>
#include <vector>

class CProgramRuleIndex {
public:
    // The rule for the path as the array of the image's generation stands
    // after the edits counted, or null.
    const ProgramRule *Find(const AclSection<ProgramRule> &rules, DWORD generation, DWORD editCount,
                            const char *path);

private:
    struct Slot {
        DWORD Hash;
        DWORD Position;
        DWORD Id;
    };
    struct Shape {
        DWORD Generation;
        const ProgramRule *First;
        DWORD Capacity;
        DWORD EditCount;

        bool operator==(const Shape &other) const
        {
            return Generation == other.Generation && First == other.First && Capacity == other.Capacity &&
                   EditCount == other.EditCount;
        }
    };

    void Rebuild(const AclSection<ProgramRule> &rules, const Shape &shape);
    // The rule of the path among those the index names, checked against the
    // image entry; null when none holds.
    const ProgramRule *Look(const AclSection<ProgramRule> &rules, DWORD hash, const char *path) const;

    std::vector<Slot> m_slots; // by hash, then by place
    Shape m_shape = {};
    bool m_built = false;
};

// The hash under which equal paths (see PathEqualsNoCase) fall together.
DWORD PathHash(const char *path, UINT codePage = CP_ACP);
