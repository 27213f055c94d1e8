/*
 * Turns whatever exception is being handled into an engine error number by rethrowing it and
 * catching it by kind, and traces every kind except a plain int.
 */
#include "ftpengine/ExceptionError.h"

#include <exception>
#include <new>

#include "core/Exceptions.h"
#include "core/TraceLog.h"
#include "platform/ErrorNumbers.h"

int ErrorNumberOfCurrentException(const wchar_t* where)
{
    try
    {
        // This rethrows the exception being handled, so it works only inside a catch block.
        throw;
    }
    catch (int error)
    {
        return error;
    }
    catch (const std::bad_alloc&)
    {
        Trace(CFormattedString(L"%s: out of memory", where));
        return kErrorNotEnoughMemory;
    }
    catch (const CExceptionBase& e)
    {
        Trace(CFormattedString(L"%s: %s", where, CGenericException::Describe(e).GetString()));
    }
    catch (const std::exception& e)
    {
        Trace(CFormattedString(L"%s: %s", where, CString::FromUtf8(e.what()).GetString()));
    }
    catch (...)
    {
        Trace(CFormattedString(L"%s: an unknown exception", where));
    }
    return kErrorInternal;
}
