// The progress record of a running download, as the download thread sends
// it to the update dialog with WM_DOWNLOAD_PROGRESS.
#pragma once

#include <windows.h>

// What WM_DOWNLOAD_PROGRESS points to, valid during the send only.
struct DownloadProgress {
    ULONG ulProgress;     // bytes so far
    ULONG ulProgressMax;  // expected bytes, 0 when the length is unknown
    ULONG ulStatusCode;   // the binding status
    LPCWSTR szStatusText;
};
