#pragma once
// Rules by which the program names files and folders. Paths are CString
// with "/" as the only separator these helpers look for; the file system
// receives them as UTF-8. Each helper leaves its input alone unless it says
// "in place".

#include <vector>

#include "core/String.h"

// In place: appends "/" unless the text already ends with one; an empty
// text becomes "/". (The name is the one the rest of the program knows.)
void AddTrailingBackslash(CString& path);

// The text after the last "/"; the whole text when there is none, empty
// when the path ends with "/".
CString ExtractLastName(const CString& path);

// The text before the last "/" (that "/" dropped); empty when there is none.
CString GetParentFolder(const CString& path);

// True when the text after the last "." of the whole path is, ignoring case,
// gif, png, bmp, jpg or pcx.
bool IsImageFile(const CString& path);

// Splits a numbered page file name: base, decimal digits, extension
// ("gallery07.htm" -> "gallery", 7, ".htm"; "index.html" -> "index", 0,
// ".html"). False, outputs untouched, without a "." or without a base
// ("12.html", ".html"), or when the number does not fit 32 bits.
bool SplitPageFileName(const CString& name, CString& base, int& number, CString& extension);

// In place: cuts the text at its first "." ("my.project.gallery" -> "my").
void RemoveExtension(CString& name);

// "0" to "9" only.
bool IsDigit(wchar_t ch);

// In place: removes decimal digits from the end ("Gallery 12" -> "Gallery ").
void StripTrailingDigits(CString& text);

// The number of blanks (character 32) at the start of the text.
int CountLeadingSpaces(const CString& text);

// One UTF-16 code unit of a file name made safe for the web: letters,
// digits, "-", "_" and "." stand for themselves; any other unit becomes its
// code in base 32 (ToBase32: digits 0-9a-v, lower case, no leading zeros): a
// blank is "10", "(" is "18", "é" is "79".
CString EncodeFileNameChar(char16_t unit);

// EncodeFileNameChar of every UTF-16 unit of the name, so a character
// outside the BMP gives two codes ("My Photo (1).JPG" -> "My10Photo1018119.JPG").
CString MakeWebSafeFileName(const CString& name);

// The full path of the program's executable; empty when it cannot be read.
CString GetModulePath();

// The folders where the program's data folder of that name ("Templates",
// "Styles") may be, in the order they are looked at: <program folder>/name,
// <program folder>/../share/orvelstrand/name and, for a program run from its
// build folder, the source tree's data/name. None when the program's own
// path cannot be read. No trailing "/".
std::vector<CString> GetProgramFolderCandidates(const CString& name);

// The first of GetProgramFolderCandidates that exists; the first of them
// when none exists.
CString GetProgramFolderPath(const CString& name);

// One of the user's base folders with a trailing "/": the environment
// variable's value when it is an absolute path ($XDG_CACHE_HOME, say),
// else $HOME + "/" + underHome (".cache").
CString GetUserBaseFolder(const char* variable, const CString& underHome);
