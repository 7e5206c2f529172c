// CFileInfo: what the windows show about a program file - the description
// from its version resource (else its file title), two more version texts,
// its three times and its size.
#pragma once

#include <CFile.h>
#include <CString.h>

#include <windows.h>

class CFileInfo : public CFile
{
public:
    enum { READ_OK = 0, READ_NO_FILE = -1, READ_NO_MEMORY = 8 };

    // 0 on success; -1 when the file cannot be opened (every text is left as
    // it was) or its status cannot be read; 8 when there is no memory for
    // the version block. A file this object still holds is closed first.
    int Read(LPCTSTR path);
    // Read of a path that another process reported (the shared connection
    // table) or that a rule or a log row holds, named as programs are
    // (ProgramName.h): opened only when it is a local absolute path, else -1
    // with nothing read.
    int ReadLocal(LPCTSTR name);

    CString GetDescription() const { return m_description; }
    CString GetProductVersion() const { return m_productVersion; }
    CString GetCreated() const { return m_created; }
    CString GetModified() const { return m_modified; }
    CString GetAccessed() const { return m_accessed; }
    CString GetCompany() const { return m_company; }
    LONG GetSize() const { return m_size; }

    // The size in a unit, which is also kept as the size text: "B" groups
    // the bytes by thousands ("1,048,576 bytes"), "K" and "M" give kilo- and
    // megabytes with three decimals in eight places ("   1.500 K"); any
    // other unit leaves the size text as it was.
    CString FormatSize(CString unit);

protected:
    // The version texts from the file's version block of the given size;
    // false when there is no memory for the block.
    bool ReadVersionTexts(LPCTSTR path, DWORD size);

    CString m_description;
    CString m_productVersion;
    CString m_created;
    CString m_modified;
    CString m_accessed;
    CString m_sizeText;
    CString m_company;
    LONG m_size = 0;
};

// How a window shows a program: the name of one whose file cannot be read
// (its file name, with or without the extension), the module's icons that
// stand in for the program's own, and the size they are loaded in.
struct ProgramLookStyle {
    bool NameWithExtension;
    UINT NoIconId; // for a file that holds no icon
    UINT LostId;   // for a file that cannot be read
    int IconSize;  // 0: the system's icon size
};

// What a window shows of a program file named (ProgramName.h) by the
// connection table, a rule or a log row: the description its file gives (else its file
// title) and its first icon. The file is opened only when the path is a full
// path on a drive of this computer; any other path, like a file that cannot
// be read, shows its file name and the icon LostId, and a file that holds
// no icon shows NoIconId. The icon is the caller's to destroy; NULL when
// none could be loaded or none was wanted.
HICON ReadProgramLook(LPCTSTR programName, CString &name, const ProgramLookStyle &style, bool wantIcon = true);
