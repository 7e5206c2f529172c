/*
 * Fetches one http or https address into an already open file through the system's HTTP client.
 * FetchUrl builds a CFetch whose Run opens a session and sets all four of its timeouts to the
 * quiet limit. Open then sends GET requests through a CRequest, taking each redirect by hand, and
 * ReadBody copies the body into the file chunk by chunk. Before each read, ReadBody calls the
 * progress callback and checks the deadline and the byte limit. m_deadline is the state these
 * steps share: it is the base time until an answer's head has come, then FetchDeadline's value for
 * the announced length.
 */
#include "HttpFetch.h"
#include "ProfileReader.h"

#include <shlwapi.h>
#include <winhttp.h>

#include <vector>

namespace {

// The size of the read buffer and the most bytes asked of one WinHttpReadData call.
const DWORD kChunk = 64 * 1024;

// A handle of the HTTP client, closed when it goes.
class CHttpHandle
{
public:
    explicit CHttpHandle(HINTERNET handle = nullptr) : m_handle(handle) {}
    ~CHttpHandle() { Reset(nullptr); }
    CHttpHandle(const CHttpHandle &) = delete;
    CHttpHandle &operator=(const CHttpHandle &) = delete;
    // Closes the handle held before taking the new one; with copying deleted, each handle is
    // closed by exactly one owner.
    void Reset(HINTERNET handle)
    {
        if (m_handle)
            WinHttpCloseHandle(m_handle);
        m_handle = handle;
    }
    operator HINTERNET() const { return m_handle; }

private:
    HINTERNET m_handle;
};

std::wstring Wide(const CString &text)
{
    // Passing -1 makes the count include the terminating null, so "ab" gives 3; the resize drops
    // that null again, leaving 2.
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

CString Narrow(const std::wstring &text)
{
    // The count includes the null, and the CString is built from the buffer up to that null.
    int length = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return CString();
    std::vector<char> narrow(static_cast<size_t>(length));
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), length, nullptr, nullptr);
    return CString(narrow.data());
}

// The parts of an http or https address; FALSE for any other.
struct AddressParts {
    bool secure = false;
    INTERNET_PORT port = 0;
    std::wstring host;
    std::wstring path;   // with the query
};

// Any address whose text is empty, does not crack, has another scheme or has no host returns false
// and leaves parts unusable.
bool CrackAddress(const CString &url, AddressParts &parts)
{
    std::wstring wide = Wide(url);
    URL_COMPONENTS cracked = {};
    cracked.dwStructSize = sizeof cracked;
    // Lengths of -1 make WinHttpCrackUrl point into wide instead of copying, so the pieces are
    // copied into parts before wide goes out of scope.
    cracked.dwHostNameLength = static_cast<DWORD>(-1);
    cracked.dwUrlPathLength = static_cast<DWORD>(-1);
    cracked.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (wide.empty() || !WinHttpCrackUrl(wide.c_str(), 0, 0, &cracked))
        return false;
    if (cracked.nScheme != INTERNET_SCHEME_HTTP && cracked.nScheme != INTERNET_SCHEME_HTTPS)
        return false;
    if (!cracked.lpszHostName || cracked.dwHostNameLength == 0)
        return false;
    parts.secure = cracked.nScheme == INTERNET_SCHEME_HTTPS;
    parts.port = cracked.nPort;
    parts.host.assign(cracked.lpszHostName, cracked.dwHostNameLength);
    if (cracked.lpszUrlPath)
        parts.path.assign(cracked.lpszUrlPath, cracked.dwUrlPathLength);
    if (cracked.lpszExtraInfo)
        parts.path.append(cracked.lpszExtraInfo, cracked.dwExtraInfoLength);
    if (parts.path.empty())
        parts.path = L"/";
    return true;
}

CString QueryText(HINTERNET request, DWORD info)
{
    std::vector<wchar_t> text(2048);
    // The size is in bytes and leaves one zeroed character free, so the text stays
    // null-terminated; a missing header, or one too long for the buffer, gives an empty string.
    DWORD size = static_cast<DWORD>((text.size() - 1) * sizeof(wchar_t));
    if (!WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX))
        return CString();
    return Narrow(text.data());
}

bool IsRedirect(long long status)
{
    // Only these five codes are followed; any other status but 200, 300 and 304 among them, ends
    // Open with failure.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The address a redirect leads to, resolved against the one it came from.
CString RedirectTarget(HINTERNET request, const CString &from)
{
    CString location = QueryText(request, WINHTTP_QUERY_LOCATION);
    if (location.IsEmpty())
        return CString();
    char target[2048 + 1] = {};
    DWORD length = sizeof target - 1;
    // A relative Location is resolved against the address it came from; a result longer than 2048
    // characters fails and gives an empty string, which ends the redirects.
    if (FAILED(UrlCombineA(from, location, target, &length, URL_DONT_SIMPLIFY)))
        return CString();
    return CString(target);
}

// One request sent and its answer's head received.
class CRequest
{
public:
    bool Send(HINTERNET session, const AddressParts &parts)
    {
        // The old request is closed before the connection it was opened on is replaced; each hop
        // connects anew because a redirect may name another host.
        m_request.Reset(nullptr);
        m_connection.Reset(WinHttpConnect(session, parts.host.c_str(), parts.port, 0));
        if (!m_connection)
            return false;
        m_request.Reset(WinHttpOpenRequest(m_connection, L"GET", parts.path.c_str(), nullptr,
                                           WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           parts.secure ? WINHTTP_FLAG_SECURE : 0));
        if (!m_request)
            return false;
        // No redirect is taken without being looked at.
        DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
        WinHttpSetOption(m_request, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
        // Cookies are turned off along with the client's own redirects, so no hop carries state
        // set by an earlier one.
        DWORD disable = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
        WinHttpSetOption(m_request, WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable);
        // The header length of -1 marks a null-terminated string; true only once the answer's head
        // has been received.
        return WinHttpSendRequest(m_request, L"Cache-Control: no-cache\r\nPragma: no-cache",
                                  static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
               WinHttpReceiveResponse(m_request, nullptr);
    }
    HINTERNET Handle() const { return m_request; }

private:
    CHttpHandle m_connection, m_request;
};

// Holds references to the limits and the callback, so both must outlive the object; FetchUrl's
// temporary lasts only for the Run call.
class CFetch
{
public:
    CFetch(HANDLE file, const FetchLimits &limits, const FetchProgress &progress)
        : m_file(file), m_limits(limits), m_progress(progress), m_start(GetTickCount())
    {
    }

    FetchResult Run(const CString &url);

private:
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps around.
    bool TimeLeft() const { return GetTickCount() - m_start < m_deadline; }
    // Opens the address, following redirects; FALSE when no body comes.
    bool Open(HINTERNET session, CString url, CRequest &request);
    FetchResult ReadBody(HINTERNET request);

    HANDLE m_file;
    const FetchLimits &m_limits;
    const FetchProgress &m_progress;
    DWORD m_start;
    DWORD m_deadline = 0;
};

// A session that goes through the proxy the user's Internet settings name,
// as the system's other downloads do, or the HTTP client's own default.
HINTERNET OpenSession()
{
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings = {};
    HINTERNET session = nullptr;
    // The auto-config address is never used, but all three strings the call may allocate are freed
    // below whether a session was opened or not.
    if (WinHttpGetIEProxyConfigForCurrentUser(&settings) && settings.lpszProxy)
        session = WinHttpOpen(L"Update", WINHTTP_ACCESS_TYPE_NAMED_PROXY, settings.lpszProxy,
                              settings.lpszProxyBypass ? settings.lpszProxyBypass
                                                       : WINHTTP_NO_PROXY_BYPASS,
                              0);
    for (LPWSTR text : {settings.lpszAutoConfigUrl, settings.lpszProxy, settings.lpszProxyBypass}) {
        if (text)
            GlobalFree(text);
    }
    if (session)
        return session;
    return WinHttpOpen(L"Update", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                       WINHTTP_NO_PROXY_BYPASS, 0);
}

FetchResult CFetch::Run(const CString &url)
{
    // Until a head has come, only the base time counts.
    m_deadline = m_limits.baseTime;
    CHttpHandle session(OpenSession());
    if (!session)
        return FETCH_FAILED;
    int quiet = static_cast<int>(m_limits.quietLimit);
    WinHttpSetTimeouts(session, quiet, quiet, quiet, quiet);
    CRequest request;
    if (!Open(session, url, request))
        return FETCH_FAILED;
    return ReadBody(request.Handle());
}

bool CFetch::Open(HINTERNET session, CString url, CRequest &request)
{
    // redirects runs from 0 to FETCH_MAX_REDIRECTS inclusive, so at most six requests go out: the
    // first and five redirects, fewer once the deadline has passed.
    for (int redirects = 0; redirects <= FETCH_MAX_REDIRECTS && TimeLeft(); ++redirects) {
        AddressParts parts;
        if (!CrackAddress(url, parts) || !request.Send(session, parts))
            return false;
        long long status = ParseLeadingNumber(QueryText(request.Handle(), WINHTTP_QUERY_STATUS_CODE));
        // Only 200 carries a body worth reading; any other answer is either redirected or fails.
        if (status == 200)
            return true;
        url = IsRedirect(status) ? RedirectTarget(request.Handle(), url) : CString();
        if (url.IsEmpty())
            return false;
    }
    return false;
}

FetchResult CFetch::ReadBody(HINTERNET request)
{
    // A length beyond the limit is refused before a byte is read.
    CString lengthText = QueryText(request, WINHTTP_QUERY_CONTENT_LENGTH);
    long long announced = lengthText.IsEmpty() ? -1 : ParseLeadingNumber(lengthText);
    if (announced > static_cast<long long>(m_limits.maxBytes))
        return FETCH_FAILED;
    // The body may take the time it needs at the slowest rate worth waiting
    // for.
    m_deadline = FetchDeadline(m_limits, announced);
    // A missing or zero length is shown as 0; any positive length fits, as it is no more than
    // maxBytes.
    ULONG shownLength = announced > 0 ? static_cast<ULONG>(announced) : 0;

    std::vector<char> buffer(kChunk);
    unsigned long long received = 0;
    for (;;) {
        // Called before the first read too, so the caller learns the announced length and can stop
        // before a byte is written.
        if (!m_progress(static_cast<ULONG>(received), shownLength))
            return FETCH_STOPPED;
        if (!TimeLeft())
            return FETCH_FAILED;
        // One byte more than the limit tells a body that runs past it.
        unsigned long long room = m_limits.maxBytes - received + 1;
        // With maxBytes 100 and 90 received, room is 11; if all 11 come, received becomes 101 and
        // the fetch fails.
        DWORD wanted = room < kChunk ? static_cast<DWORD>(room) : kChunk;
        DWORD got = 0;
        if (!WinHttpReadData(request, buffer.data(), wanted, &got))
            return FETCH_FAILED;
        // Zero bytes read marks the end of the body.
        if (got == 0)
            break;
        received += got;
        if (received > m_limits.maxBytes)
            return FETCH_FAILED;
        DWORD written = 0;
        if (!WriteFile(m_file, buffer.data(), got, &written, nullptr) || written != got)
            return FETCH_FAILED;
    }
    // A body cut short of its announced length is no whole file.
    if (announced >= 0 && received != static_cast<unsigned long long>(announced))
        return FETCH_FAILED;
    return FETCH_DONE;
}

} // namespace

DWORD FetchDeadline(const FetchLimits &limits, long long announced)
{
    long long expected = announced >= 0 ? announced : limits.maxBytes;
    // With baseTime 10000 ms, no length, maxBytes 1000000 and slowestRate 1000, this gives 10000 +
    // 1000000 * 1000 / 1000 = 1010000 ms.
    long long deadline = limits.baseTime + expected * 1000 / limits.slowestRate;
    // A longer result is capped at 0x7FFFFFFF ms.
    return deadline > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<DWORD>(deadline);
}

bool IsFetchableAddress(const CString &url)
{
    AddressParts parts;
    // The same check each hop of a fetch makes before its request.
    return CrackAddress(url, parts);
}

FetchResult FetchUrl(const CString &url, HANDLE file, const FetchLimits &limits,
                     const FetchProgress &progress)
{
    return CFetch(file, limits, progress).Run(url);
}
