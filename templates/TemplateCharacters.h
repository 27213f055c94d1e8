#pragma once
// How the template language classes its bytes. Templates are 8-bit text that
// passes through unchanged, so the classes are those of ASCII in the C
// locale and never depend on the user's locale (which the desktop toolkit may
// change at start-up): a byte of 0x80 or above is neither a blank nor a
// letter.

// Space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool IsTemplateBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// A to Z and a to z.
constexpr bool IsTemplateLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
