#pragma once
// The error number of a failure that is not one of the engine's own: what a
// task reports when something unexpected was thrown (by the program, the
// library or a report handler), so that it still ends with a result.

// Call inside a catch block: the error number of the exception being
// handled. An error number (int) stays as it is, std::bad_alloc gives
// kErrorNotEnoughMemory, anything else kErrorInternal; the latter two are
// traced with `where` and what the exception says.
int ErrorNumberOfCurrentException(const wchar_t* where);
