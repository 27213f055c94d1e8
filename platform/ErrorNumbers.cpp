/*
 * Maps Linux errno values and getaddrinfo results to the Windows numbers that the FTP engine
 * reports. The three functions chain into each other: the resolver map sends EAI_SYSTEM to the
 * socket map, and the socket map sends errnos it does not list to the file map.
 */
#include "platform/ErrorNumbers.h"

#include <cerrno>
#include <netdb.h>

int SocketErrorFromErrno(int err)
{
    // The Windows Sockets numbers are 10000 plus the BSD errno values, which
    // differ from Linux's, so each one is listed.
    switch (err)
    {
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case EOPNOTSUPP: return 10045;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    // EPIPE, a write to a connection the peer has closed, is reported as a reset, 10054, just like
    // ECONNRESET.
    case EPIPE: return 10054;
    case ENOBUFS: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOMEM: return kErrorNotEnoughMemory;
    // For example, ENOENT is not a socket error, so it goes on to FileErrorFromErrno and comes
    // back as 2.
    default: return FileErrorFromErrno(err);
    }
}

int FileErrorFromErrno(int err)
{
    switch (err)
    {
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return 3;      // path not found
    case EMFILE: return 4;       // too many open files
    case EACCES:
    case EPERM:
    case EISDIR: return kErrorAccessDenied;
    case EBADF: return 6;        // invalid handle
    case ENOMEM: return kErrorNotEnoughMemory;
    case EROFS: return 19;       // write protected
    case EIO: return 1117;       // I/O device error
    case ENAMETOOLONG: return 206;
    case ENOSPC: return 112;     // disk full
    default: return err;
    }
}

int ResolverErrorFromGai(int gaiResult, int err)
{
    switch (gaiResult)
    {
    case 0: return 0;
    case EAI_NONAME: return kErrorHostNotFound;
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return kErrorNoAddress; // the name exists but has no IPv4 address
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
    case EAI_MEMORY: return kErrorNotEnoughMemory;
    case EAI_FAMILY: return 10047;
    case EAI_SOCKTYPE: return 10044;
    case EAI_SERVICE: return 10109;
    // Only for EAI_SYSTEM is err read: the failure is then a system error and goes through the
    // socket map.
    case EAI_SYSTEM: return SocketErrorFromErrno(err);
    // Any resolver result not listed here reports as 11003, the same as EAI_FAIL.
    default: return 11003;
    }
}
