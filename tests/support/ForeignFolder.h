// A folder of a test's own whose name the system's code page may not hold,
// holding a copy of one file: for programs and libraries at paths that only
// the wide calls can name. Folder and copy go with the object.
#pragma once

#include <windows.h>

#include <string>

class CForeignFolder {
public:
    // The folder name under parent (which ends in a backslash), with the
    // file at source copied into it as fileName.
    CForeignFolder(const std::wstring &parent, const std::wstring &name, const std::wstring &source,
                   const wchar_t *fileName)
        : m_folder(parent + name), m_file(m_folder + L"\\" + fileName)
    {
        m_ready = CreateDirectoryW(m_folder.c_str(), NULL) && CopyFileW(source.c_str(), m_file.c_str(), FALSE);
    }
    ~CForeignFolder()
    {
        DeleteFileW(m_file.c_str());
        RemoveDirectoryW(m_folder.c_str());
    }
    CForeignFolder(const CForeignFolder &) = delete;
    CForeignFolder &operator=(const CForeignFolder &) = delete;

    bool Ready() const { return m_ready; }
    const std::wstring &Folder() const { return m_folder; }
    const std::wstring &File() const { return m_file; }

    // A path of the code page as the wide calls take it.
    static std::wstring Wide(const std::string &path)
    {
        wchar_t wide[MAX_PATH] = L"";
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        return wide;
    }

private:
    std::wstring m_folder;
    std::wstring m_file;
    bool m_ready = false;
};
