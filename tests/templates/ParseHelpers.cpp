/*
 * Runs a row's input through ParseTemplateText. A row with id 0 must parse and match its dump, and
 * any other row must fail with its why text, its id and its span.
 */
#include "ParseHelpers.h"

#include <gtest/gtest.h>

#include "core/FormattedString.h"

void ExpectTemplateCase(const TemplateCase& c)
{
    const ParseOutcome outcome = ParseTemplateText(c.input);
    if (c.id == 0)
    {
        ASSERT_FALSE(outcome.failed) << "unexpected error: " << outcome.why << " at " << outcome.begin << ".."
                                     << outcome.end;
        EXPECT_EQ(outcome.dump, c.dump);
        return;
    }
    ASSERT_TRUE(outcome.failed) << "parsed into " << outcome.dump;
    EXPECT_EQ(outcome.why, CString(c.why));
    const CString table = LoadStringText(c.id);
    // Only the text before the first '%' directive can match the formatted why. A table text
    // without one must match whole.
    const int directive = table.Find(L'%');
    EXPECT_FALSE(table.IsEmpty());
    EXPECT_EQ(outcome.why.Left(directive < 0 ? table.GetLength() : directive),
              table.Left(directive < 0 ? table.GetLength() : directive))
        << "why text is not string " << c.id;
    EXPECT_EQ(outcome.begin, c.begin);
    EXPECT_EQ(outcome.end, c.end);
}
