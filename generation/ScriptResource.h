#pragma once
// The program's own scripts (resources/js/<name>.js) written into a page.

#include <iosfwd>

// "<script type="text/javascript" >", the bytes of the script resource of
// that name, "</script>"; only the two tags when there is no such script.
void WriteScriptResource(const char* name, std::ostream& out);
