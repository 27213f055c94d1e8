#pragma once
// A server's reply: the three-digit code and the text of the deciding line
// to the end of its chunk, line break included. The sequences also throw it
// as the exception of a refusal (class 4 or 5).
//
// A multi-line reply is decided by its last line, but its earlier lines may
// be the ones that say why ("452-Error during write to file" before a
// closing line with the transfer's figures): allLines keeps every line of
// the reply for whoever tells the user.

#include <string_view>

#include "core/String.h"

struct FTPReply
{
    FTPReply() = default;
    FTPReply(int replyCode, const CString& replyText) : code(replyCode), text(replyText) {}

    int GetClass() const { return code / 100; }

    int code = 200;  // 0 when the line started without digits
    CString text;
    // Every line of the reply, line breaks included; empty for a reply that
    // no server sent (a stand-in), where text is all there is.
    CString allLines;
};

// The number at the start of a reply line, read from at most its first three
// characters as atoi reads (leading blanks and a sign are taken, reading stops
// at the first non-digit, no digits give 0).
int ParseReplyCode(std::string_view line);

// The error number of a reply whose class is not 2 to 5 (an empty reply after
// the server closed the connection included).
inline constexpr int kErrorUnknownReplyClass = 6;
