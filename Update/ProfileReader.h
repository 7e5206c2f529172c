// Reading one description file as the profile functions read it: sections
// and keys in any letter case, the first of a name counting, values of at
// most 1022 characters without the blanks and the quotes around them,
// missing keys empty, numbers read as their leading digits. The file is
// read once, in one pass, when the reader is made: a description of ten
// thousand files takes as long to read as to load, not a file read per key.
#pragma once

#include "CString.h"

#include <map>
#include <string>

class CProfileReader
{
public:
    explicit CProfileReader(const CString &path);

    CString Text(LPCSTR section, LPCSTR key) const;
    // Key "<index><suffix>", as "3_file".
    CString Text(LPCSTR section, int index, LPCSTR suffix) const;

    // The leading sign and digits of the value, 0 without any; a value
    // beyond the 64-bit range stops growing at its limit.
    long long Number(LPCSTR section, LPCSTR key) const;
    long long Number(LPCSTR section, int index, LPCSTR suffix) const;

private:
    typedef std::map<std::string, std::string> Keys;
    void Parse(const std::string &text);

    // By lower-case section name, then lower-case key.
    std::map<std::string, Keys> m_sections;
};

// A profile number as the C library's atoi reads it, in 64 bits.
long long ParseLeadingNumber(LPCSTR text);

// The same, cut to the 32-bit range as atoi would leave a usual value.
int NarrowNumber(long long value);
