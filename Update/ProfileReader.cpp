/*
 * Reads one profile-style file in a single pass and answers lookups from maps. The constructor
 * reads the whole file and Parse splits it into lines, lower-casing section and key names so that
 * Text ignores letter case. Number and ParseLeadingNumber turn a value into its leading integer,
 * and NarrowNumber clamps that to int. A file that cannot be opened leaves only the empty section
 * of no name.
 */
#include "ProfileReader.h"

#include <windows.h>

#include <climits>
#include <cstdio>

namespace {

// The longest value the profile functions give into a 1024-byte buffer of
// which 1023 are offered.
const size_t kMaxValue = 1022;

// Only ASCII A to Z change; every other byte, including those of multibyte characters, stays as it
// is.
std::string Lower(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(const std::string &text)
{
    size_t start = 0, end = text.size();
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

std::string ReadWholeFile(const CString &path)
{
    std::string text;
    // Write sharing lets a file that another process holds open for writing still be read. Any
    // failure gives empty text.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[65536];
    DWORD read = 0;
    // Reads in 64 KB chunks until a read gives no bytes or fails; a failed read keeps what came
    // before it.
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

} // namespace

CProfileReader::CProfileReader(const CString &path)
{
    if (!path.IsEmpty())
        Parse(ReadWholeFile(path));
}

void CProfileReader::Parse(const std::string &text)
{
    // Keys before any section header belong to the section of no name.
    Keys *section = &m_sections[""];
    bool firstOfItsName = true;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty())
            continue;
        // A header starts with '[' and its name ends at the last ']', so "[Files] x" names
        // "files". A '[' line without ']' is read as a key.
        size_t close = line[0] == '[' ? line.rfind(']') : std::string::npos;
        if (close != std::string::npos) {
            std::string name = Lower(Trim(line.substr(1, close - 1)));
            // Only the first section of a name is ever looked at.
            firstOfItsName = m_sections.find(name) == m_sections.end();
            section = &m_sections[name];
            continue;
        }
        // Keys of a repeated section are skipped. So are keys after "[]", because the keyless
        // start already made the section of no name.
        if (!firstOfItsName)
            continue;
        // A line without '=' becomes a key of the whole line with an empty value.
        size_t equals = line.find('=');
        std::string key = Lower(Trim(line.substr(0, equals)));
        std::string value = equals == std::string::npos ? std::string() : Trim(line.substr(equals + 1));
        // One pair of quotes around a value is not part of it.
        if (value.size() > 1 && (value[0] == '"' || value[0] == '\'') &&
            value[value.size() - 1] == value[0])
            value = value.substr(1, value.size() - 2);
        // The first key of a name counts.
        section->emplace(key, value.substr(0, kMaxValue));
    }
}

CString CProfileReader::Text(LPCSTR section, LPCSTR key) const
{
    auto found = m_sections.find(Lower(Trim(section)));
    if (found == m_sections.end())
        return CString();
    // The key is lower-cased but not trimmed, unlike the section, so " x" finds nothing.
    auto value = found->second.find(Lower(key));
    return value == found->second.end() ? CString() : CString(value->second.c_str());
}

CString CProfileReader::Text(LPCSTR section, int index, LPCSTR suffix) const
{
    char key[64];
    // Index 3 with suffix "_file" gives "3_file"; a longer key is cut to 63 characters.
    std::snprintf(key, sizeof key, "%d%s", index, suffix);
    return Text(section, key);
}

long long CProfileReader::Number(LPCSTR section, LPCSTR key) const
{
    return ParseLeadingNumber(Text(section, key));
}

long long CProfileReader::Number(LPCSTR section, int index, LPCSTR suffix) const
{
    return ParseLeadingNumber(Text(section, index, suffix));
}

long long ParseLeadingNumber(LPCSTR text)
{
    // Only spaces and tabs are skipped: "  -42abc" gives -42, and text without digits gives 0.
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        int digit = *text - '0';
        // This is true exactly when value * 10 + digit would pass LLONG_MAX. The value then stays
        // at LLONG_MAX and the remaining digits are ignored.
        if (value > (LLONG_MAX - digit) / 10) {
            value = LLONG_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

int NarrowNumber(long long value)
{
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}
