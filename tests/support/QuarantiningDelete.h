// A delete that quarantines freed blocks, for a test program that links
// QuarantiningDelete.cpp into itself (it replaces the program's global
// operator new and delete). While a CQuarantine lives, every block that
// delete frees is filled with 0xDD and kept out of the heap, so a later
// use of the object reads the poison: a call through its virtual table
// crashes at once, every time, instead of finding a block the heap gave
// to someone else. Outside a quarantine new and delete are malloc and free.
#pragma once

#include <cstddef>

class CQuarantine
{
public:
    CQuarantine();
    // The kept blocks go back to the heap.
    ~CQuarantine();
    CQuarantine(const CQuarantine &) = delete;
    CQuarantine &operator=(const CQuarantine &) = delete;

    // Blocks freed while this quarantine lived.
    static size_t Kept();
};
