/*
 * Checks that pictures, each given one date, are grouped into titled clusters. The fixture turns a
 * list of dates into a collection whose indices follow the list order. Build runs
 * BuildPictureClusters on it with a cancel object that never fires, and Members and Titles reduce
 * the result to index sets and UTF-8 titles. One table of cases drives both the English and the
 * German title checks, and further tests cover cancelling, the result of a single merge pass and
 * the part title.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "gallery/DateClusters.h"
#include "gallery/PictureInfo.h"
#include "gallery/PicturesCollection.h"
#include "support/ScopedLocale.h"

namespace
{

struct Day
{
    int year, month, day, hour;
};

// A collection in date order, one item per date, with made-up paths.
class ClusterFixture
{
public:
    // A date that fails to convert is reported through EXPECT_TRUE, but the item is still added,
    // so indices keep matching list positions.
    explicit ClusterFixture(const std::vector<Day>& days)
    {
        int n = 0;
        for (const Day& d : days)
        {
            SYSTEMTIME t;
            t.wYear = static_cast<std::uint16_t>(d.year);
            t.wMonth = static_cast<std::uint16_t>(d.month);
            t.wDay = static_cast<std::uint16_t>(d.day);
            t.wHour = static_cast<std::uint16_t>(d.hour);
            DATE date = 0;
            EXPECT_TRUE(SystemTimeToVariantTime(t, date));
            // n numbers the paths from 0 in list order, so item n is the n-th Day; every expected
            // member set relies on this.
            auto item = std::make_unique<CFilePictureInfo>(CString("/p/" + std::to_string(n++) + ".jpg"));
            item->SetFileTime(date);
            m_pictures.Add(std::move(item), false);
        }
    }
    CPicturesCollection m_pictures;
};

class CNeverCancel : public CPicturesClusterCancel
{
public:
    bool IsCancelled() override { return false; }
};

class CCountingCancel : public CPicturesClusterCancel
{
public:
    explicit CCountingCancel(int allowed) : m_allowed(allowed) {}
    // Every query is counted. With allowed k, the first k queries answer false and query k+1 and
    // later answer true, so allowed 0 cancels at the very first check.
    bool IsCancelled() override { return ++m_calls > m_allowed; }
    int m_calls = 0;

private:
    int m_allowed;
};

std::vector<CPicturesCluster> Build(const std::vector<Day>& days, int minimum)
{
    ClusterFixture fixture(days);
    CNeverCancel never;
    // The output starts with a stale cluster holding index 99, so the expected member sets also
    // show that the vector's earlier contents are dropped.
    std::vector<CPicturesCluster> clusters{{CString(L"stale"), {99}}};
    BuildPictureClusters(clusters, fixture.m_pictures, minimum, never);
    return clusters;
}

std::vector<std::set<int>> Members(const std::vector<CPicturesCluster>& clusters)
{
    std::vector<std::set<int>> members;
    for (const CPicturesCluster& c : clusters) members.push_back(c.m_pictures);
    return members;
}

std::vector<std::string> Titles(const std::vector<CPicturesCluster>& clusters)
{
    std::vector<std::string> titles;
    for (const CPicturesCluster& c : clusters) titles.push_back(c.m_title.ToUtf8());
    return titles;
}

struct TitleCase
{
    const char* name;
    std::vector<Day> days;
    int minimum;
    std::vector<std::set<int>> members;
    std::vector<std::string> english;
    std::vector<std::string> german;
};

const std::vector<TitleCase>& Cases()
{
    // Clusters are listed in date order. Days of one month merged into a lone cluster are titled
    // by the month. With a neighbour in the same month, such a cluster is titled by its first and
    // last short date. Months of one year alone give just the year, but with a neighbour in that
    // year they give a month range, and a cluster spanning years gives a year range.
    static const std::vector<TitleCase> cases = {
        {"three days of May merge in the month pass",
         {{2007, 5, 3, 9}, {2007, 5, 4, 9}, {2007, 5, 5, 9}},
         3,
         {{0, 1, 2}},
         {"May 2007"},
         {"Mai 2007"}},
        {"one day whatever the hour",
         {{2007, 5, 3, 1}, {2007, 5, 3, 23}},
         2,
         {{0, 1}},
         {"May 3, 2007"},
         {"3. Mai 2007"}},
        {"minimum one merges nothing",
         {{2007, 5, 3, 9}, {2007, 5, 4, 9}, {2007, 6, 1, 9}},
         1,
         {{0}, {1}, {2}},
         {"May 3, 2007", "May 4, 2007", "June 1, 2007"},
         {"3. Mai 2007", "4. Mai 2007", "1. Juni 2007"}},
        {"a single small bucket stays",
         {{2007, 5, 3, 9}},
         5,
         {{0}},
         {"May 3, 2007"},
         {"3. Mai 2007"}},
        {"different years merge only in the last pass",
         {{2006, 1, 10, 9}, {2007, 3, 10, 9}},
         2,
         {{0, 1}},
         {"2006 - 2007"},
         {"2006 - 2007"}},
        {"a neighbour in the same month names the days",
         {{2007, 5, 3, 9}, {2007, 5, 4, 9}, {2007, 5, 4, 10}, {2007, 5, 20, 9}, {2007, 5, 21, 9}, {2007, 5, 21, 10}},
         3,
         {{0, 1, 2}, {3, 4, 5}},
         {"5/3/07 - 5/4/07", "5/20/07 - 5/21/07"},
         {"03.05.07 - 04.05.07", "20.05.07 - 21.05.07"}},
        {"a neighbour in the same year names the months",
         {{2007, 1, 3, 9}, {2007, 2, 4, 9}, {2007, 6, 4, 9}, {2007, 7, 4, 9}},
         2,
         {{0, 1}, {2, 3}},
         {"January 2007 - February 2007", "June 2007 - July 2007"},
         {"Januar 2007 - Februar 2007", "Juni 2007 - Juli 2007"}},
        {"months of one year alone give the year",
         {{2007, 1, 3, 9}, {2007, 2, 4, 9}},
         2,
         {{0, 1}},
         {"2007"},
         {"2007"}},
    };
    return cases;
}

} // namespace

TEST(DateClusters, CasesUnderNoLocale)
{
    // The English expectations are checked while the locale named by the empty string is held, and
    // each case builds from a fresh fixture.
    CScopedLocale locale("");
    for (const TitleCase& c : Cases())
    {
        const std::vector<CPicturesCluster> clusters = Build(c.days, c.minimum);
        EXPECT_EQ(Members(clusters), c.members) << c.name;
        EXPECT_EQ(Titles(clusters), c.english) << c.name;
    }
}

TEST(DateClusters, TitlesUnderGerman)
{
    // The German month names and day-first short dates are expected only under de_DE.UTF-8, so the
    // test is guarded on that locale.
    SKIP_WITHOUT_LOCALE("de_DE.UTF-8");
    CScopedLocale locale("de_DE.UTF-8");
    for (const TitleCase& c : Cases())
        EXPECT_EQ(Titles(Build(c.days, c.minimum)), c.german) << c.name;
}

TEST(DateClusters, CancelStopsAtOnceAndLeavesNothing)
{
    ClusterFixture fixture({{2007, 5, 3, 9}, {2007, 5, 4, 9}, {2008, 1, 1, 9}});
    // For every allowance the cancelled build must leave the output empty, with the stale entry
    // gone too. With allowed 0 the build must stop at its first query, so exactly one call is
    // counted.
    for (int allowed : {0, 1, 3, 6})
    {
        CCountingCancel cancel(allowed);
        std::vector<CPicturesCluster> clusters{{CString(L"stale"), {1}}};
        BuildPictureClusters(clusters, fixture.m_pictures, 2, cancel);
        EXPECT_TRUE(clusters.empty()) << allowed;
        if (allowed == 0)
        {
            EXPECT_EQ(cancel.m_calls, 1);
        }
    }
}

TEST(DateClusters, MergePassReportsSmallBucketsLeft)
{
    ClusterFixture fixture({{2006, 1, 10, 9}, {2007, 3, 10, 9}, {2007, 3, 11, 9}});
    // The buckets are filled by hand from each picture's creation date, so the three indices start
    // in three buckets keyed by their SYSTEMTIME.
    CClusterDayBuckets buckets;
    for (int i = 0; i < fixture.m_pictures.GetCount(); ++i)
    {
        SYSTEMTIME t;
        ASSERT_TRUE(VariantTimeToSystemTime(fixture.m_pictures.GetAt(i)->GetCreationDate(), t));
        buckets[t].insert(i);
    }
    CNeverCancel never;
    // March 2007 collapses into one bucket of 2; January 2006 stays alone
    // but is the first bucket, which may stay small.
    EXPECT_TRUE(MergePictureClusters(buckets, CPicturesClusterKeyComparatorMY(), 2, never));
    ASSERT_EQ(buckets.size(), 2u);
    EXPECT_EQ(buckets.rbegin()->second, (std::set<int>{1, 2}));

    // With minimum 3 the March bucket is small and not first: more passes needed.
    EXPECT_FALSE(MergePictureClusters(buckets, CPicturesClusterKeyComparatorY(), 3, never));
    // The plain comparator's pass then reports true and leaves a single bucket holding all three
    // pictures.
    EXPECT_TRUE(MergePictureClusters(buckets, CPicturesClusterKeyComparator(), 3, never));
    EXPECT_EQ(buckets.size(), 1u);
}

TEST(DateClusters, PartTitle)
{
    EXPECT_EQ(FormatClusterPartTitle(3).ToUtf8(), "part 3");
}
