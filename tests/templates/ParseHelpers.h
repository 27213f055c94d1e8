#pragma once
// Parses a template text into a root section and reports either the tree's
// dump or the template error with its span.

#include <sstream>
#include <string>

#include "core/Exceptions.h"
#include "templates/TemplateSection.h"

struct ParseOutcome
{
    bool failed = false;
    std::string dump;
    CString why;
    int begin = 0;
    int end = 0;
};

inline ParseOutcome ParseTemplateText(const std::string& text)
{
    ParseOutcome outcome;
    std::istringstream in(text);
    CCompoundTemplateSection root;
    try
    {
        root.Parse(in);
        root.Dump(outcome.dump);
    }
    catch (const CTemplateParsingException& e)
    {
        outcome.failed = true;
        outcome.why = e.GetWhy();
        outcome.begin = e.GetErrorBegin();
        outcome.end = e.GetErrorEnd();
    }
    return outcome;
}

// One row of a table: the input and either its dump (id 0) or the error.
struct TemplateCase
{
    const char* name;
    std::string input;
    std::string dump; // when id is 0
    unsigned id = 0;
    const wchar_t* why = L"";
    int begin = 0;
    int end = 0;
};

inline void PrintTo(const TemplateCase& c, std::ostream* os)
{
    *os << c.name;
}

// Checks one row: the dump, or the why text, its string-table id (the text up
// to the first directive is the id's) and the span.
void ExpectTemplateCase(const TemplateCase& c);
