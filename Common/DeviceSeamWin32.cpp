// The device seam over the real driver.
#include "DeviceSeam.h"

HANDLE DeviceCreateFile(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                        DWORD disposition, DWORD attributes, HANDLE templateFile)
{
    // Passes every argument straight to CreateFileA, so its handle, or INVALID_HANDLE_VALUE on
    // failure, reaches OpenDriver unchanged.
    return CreateFileA(path, access, share, security, disposition, attributes, templateFile);
}

BOOL DeviceControl(HANDLE device, DWORD code, LPVOID input, DWORD inputSize, LPVOID output,
                   DWORD outputSize, LPDWORD bytesReturned, LPOVERLAPPED overlapped)
{
    return DeviceIoControl(device, code, input, inputSize, output, outputSize, bytesReturned,
                           overlapped);
}

// Empty: the real driver keeps nothing in the process for the module, so nothing is given back.
void DeviceReleaseModule()
{
}
