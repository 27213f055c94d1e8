#pragma once
// The typed-variable elements of the project file ("project_variable",
// "page_variable", "picture_variable", "picture_list_variable"): one element
// per entry of a variable bag, with a value attribute chosen by the type,
// then "name" and "vt":
//
//   vt 3 (integer)  lVal       signed decimal
//   vt 5 (double)   doubleVal  FormatDoubleText ("." as the point)
//   vt 7 (date)     doubleVal  the date's day count, as for a double
//   vt 8 (text)     bstrVal    the text
//   any other       -          only name and vt; not restored on reading

#include "core/String.h"

class CVariableBag;
class CXmlDocument;
class CXmlNode;

// Appends one element named elementName to parent per entry of the bag, in
// the bag's order.
void WriteVariables(CXmlDocument& document, CXmlNode& parent, const CVariableBag& bag, const CString& elementName);

// Reads parent's child elements named elementName into the bag, in document
// order; a later element of a name replaces an earlier one. An element
// without a name or with a type not listed above is passed over; an absent
// value reads as 0 or an empty text. A double or date reads with "." or ","
// as the point, as far as the text forms a number (nothing usable gives 0),
// so a file moved between locales keeps its times of day. A number
// attribute that is not a number, and a date outside the years 100 to 9999,
// throw CComError naming the file, element and line.
void ReadVariables(const CXmlNode& parent, CVariableBag& bag, const CString& elementName);
