#pragma once
// What the task-result dialog shows for an FTP task's outcome, and the
// names and explanations of the error numbers a task can end with. The
// server's replies and the transcript are plain text: the dialog puts them
// into a read-only text control and never interprets them.

#include "core/String.h"

class CTaskResult;
struct FTPReply;

// "0x%08x" with the number, a blank and the error's short name
// ("0x0000274c Connection timed out"); "Unknown error" for a number
// without one.
CString FormatSocketErrorName(int error);
// The error's short name alone ("Connection refused"); the number for one
// without a name ("error 10047").
CString FormatSocketErrorReason(int error);
// The error's explanation; "No additional information is available" for a
// number without one.
CString FormatSocketErrorDescription(int error);

// Whether the server turned the connection away for now: a greeting of
// class 1 ("120 Ready in 5 minutes"), which ends the task with error 6.
bool IsServerNotReady(const CTaskResult& result);

// Why a task ended with an error number, for a sentence: that the server is
// not ready yet with its greeting, or the error's short name
// (FormatSocketErrorReason).
CString FormatTaskFailureReason(const CTaskResult& result);

// Why a task that had begun to upload ended with an error number, in the
// system's own words: the server that is not ready or went away, or the
// error's short name with its number ("Connection reset by peer (error
// 10054)"); the number alone for one without a name.
CString FormatUploadFailureReason(const CTaskResult& result);

// The dialog's whole text: the success line, or the failure line followed
// by every non-empty transcript entry (each carries its line break) and,
// for an error number, its name line and its explanation (for a server
// that is not ready yet, that it is not).
CString FormatTaskResultText(const CTaskResult& result);

// A server reply as one line for a sentence: the line breaks at its end
// dropped, any inside it turned into blanks.
CString ReplyAsLine(const CString& reply);

// A server's reply as one line for a sentence, with every line of it: the
// first lines of a multi-line reply often say why ("452-Error during write
// to file"), its closing line only ends it ("452 0.001 seconds (measured
// here)..."). The code stands once, at the start; the codes that repeat it
// on the later lines are dropped.
CString ReplyForSentence(const FTPReply& reply);
