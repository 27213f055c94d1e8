#pragma once
// Error numbers as the FTP engine reports them to the user. They keep the
// values of the Windows socket and system layers (the troubleshooting dialog
// names and explains them by number), whatever this platform calls them.

inline constexpr int kErrorFileNotFound = 2;     // the local file does not exist
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorNotEnoughMemory = 8;
inline constexpr int kErrorInvalidData = 13;
inline constexpr int kErrorInvalidName = 123;    // a name that would break the command line
inline constexpr int kErrorAborted = 995;        // the job's abort event was signalled
inline constexpr int kErrorPossibleDeadlock = 1131; // a wait that could never end (called from inside a report)
inline constexpr int kErrorInternal = 1359;       // an unexpected failure of the program itself
inline constexpr int kErrorConnectionReset = 10054; // the peer reset the connection or dropped what it had not read
inline constexpr int kErrorNoBuffers = 10055;    // more data than the engine keeps
inline constexpr int kErrorTimedOut = 10060;
inline constexpr int kErrorHostNotFound = 11001;
inline constexpr int kErrorNoAddress = 11004;

// errno of a socket call -> the Windows Sockets number (ECONNREFUSED 10061,
// ECONNRESET and EPIPE 10054, ...). An errno without a socket meaning is
// returned as the system error of the same sense where there is one, else
// unchanged.
int SocketErrorFromErrno(int err);

// errno of a file call -> the Windows system error (ENOENT 2, EACCES 5, ...).
int FileErrorFromErrno(int err);

// A getaddrinfo result (with errno for EAI_SYSTEM) -> the Windows Sockets
// resolver number (unknown host 11001, try again 11002, ...).
int ResolverErrorFromGai(int gaiResult, int err);
