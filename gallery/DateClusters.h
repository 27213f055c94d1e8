#pragma once
// Groups the pictures of a date-sorted collection (the folder view's) into
// clusters of a wished minimum size by the days they were taken, and titles
// each cluster with its date range in the user's date format: a day, a range
// of days, a month, a range of months, a year or a range of years, chosen so
// that neighbouring clusters can be told apart.
//
// The collection's display order counts as date order: a cluster's first
// picture is its lowest display index. Nothing here touches a window.

#include <map>
#include <set>
#include <vector>

#include "core/DateTime.h"
#include "core/String.h"

class CPicturesCollection;

// One cluster of the result, owned by the caller.
struct CPicturesCluster
{
    CString m_title;
    std::set<int> m_pictures; // display indices, ascending
};

// Orders the day buckets by year, then month, then day; the time of day and
// the day of the week take no part.
struct ClusterDayLess
{
    bool operator()(const SYSTEMTIME& a, const SYSTEMTIME& b) const;
};

// Day key (the time of the first picture that fell into that day) ->
// display indices of the pictures of that day.
using CClusterDayBuckets = std::map<SYSTEMTIME, std::set<int>, ClusterDayLess>;

// Which neighbouring clusters a merge pass may join, by their day keys.
class CPicturesClusterKeyComparator
{
public:
    virtual ~CPicturesClusterKeyComparator() = default;
    // Any two.
    virtual bool Matches(const SYSTEMTIME& a, const SYSTEMTIME& b) const;
};

// Same month of the same year.
class CPicturesClusterKeyComparatorMY : public CPicturesClusterKeyComparator
{
public:
    bool Matches(const SYSTEMTIME& a, const SYSTEMTIME& b) const override;
};

// Same year.
class CPicturesClusterKeyComparatorY : public CPicturesClusterKeyComparator
{
public:
    bool Matches(const SYSTEMTIME& a, const SYSTEMTIME& b) const override;
};

// Asked before every picture, every bucket and every merge step; true
// means the work must stop.
class CPicturesClusterCancel
{
public:
    virtual ~CPicturesClusterCancel() = default;
    virtual bool IsCancelled() = 0;
};

// Empties clusters, then fills it in date order. Pictures whose date cannot
// be read (0 is a date: 1899-12-30) are left out. A cancelled run leaves
// clusters empty.
void BuildPictureClusters(std::vector<CPicturesCluster>& clusters, const CPicturesCollection& pictures,
                          int minimumSize, CPicturesClusterCancel& cancel);

// One merge pass over the buckets. True when the run was cancelled or when
// every bucket but the first holds at least minimumSize pictures.
bool MergePictureClusters(CClusterDayBuckets& buckets, const CPicturesClusterKeyComparator& comparator,
                          int minimumSize, CPicturesClusterCancel& cancel);

// The kind of title (0 to 5, as FormatClusterTitle lists them) that tells
// the cluster apart from its neighbours (null when there is none).
int GetClusterTitleKind(const CPicturesCollection& pictures, const std::set<int>* previous,
                        const std::set<int>& cluster, const std::set<int>* next);

// The title of that kind: 0 the long date of the first picture; 1 the short
// dates of the first and the last, joined by " - "; 2 the year and month of
// the first; 3 the years and months of both; 4 the year of the first; 5 the
// years of both (decimal). A date that cannot be formatted gives an empty
// part.
CString FormatClusterTitle(int kind, const std::set<int>& cluster, const CPicturesCollection& pictures);

// "part <n>": for a cluster shown in several parts.
CString FormatClusterPartTitle(int n);
