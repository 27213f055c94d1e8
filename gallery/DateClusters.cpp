/*
 * Puts every picture whose creation date converts into a bucket for its day. It then merges small
 * buckets into their neighbours in up to three passes, each wider than the last: same month, then
 * same year, then any. Finally it titles each remaining bucket by comparing its end dates with
 * those of the buckets beside it. MergePictureClusters and the comparators decide which adjacent
 * buckets join, and GetClusterTitleKind picks the kind of title that FormatClusterTitle turns into
 * text. A latched wrapper around the caller's cancel callback makes every check after the first
 * cancel see it too, so a cancelled run ends with an empty result.
 */
#include "gallery/DateClusters.h"

#include <cmath>
#include <tuple>

#include "core/FormattedString.h"
#include "gallery/PictureInfo.h"
#include "gallery/PicturesCollection.h"
#include "platform/LocaleDates.h"

namespace
{

constexpr unsigned IDS_CLUSTER_PART = 190;
const wchar_t* const kTitleSeparator = L" - ";

// Once a cancel has been seen it holds for the rest of the run, even when
// the caller's callback would answer otherwise on the next call.
class CLatchedCancel : public CPicturesClusterCancel
{
public:
    explicit CLatchedCancel(CPicturesClusterCancel& inner) : m_inner(inner) {}
    // Once m_cancelled is set, the inner callback is no longer asked; the assignment inside the
    // condition stores the inner callback's first true answer.
    bool IsCancelled() override { return m_cancelled || (m_cancelled = m_inner.IsCancelled()); }

private:
    CPicturesClusterCancel& m_inner;
    bool m_cancelled = false;
};

bool IsSmall(const std::set<int>& bucket, int minimumSize)
{
    // A bucket always holds at least one picture, so with a minimumSize of 1 or less no bucket is
    // small and both merge sweeps leave the map unchanged.
    return static_cast<int>(bucket.size()) < minimumSize;
}

DATE PictureDate(const CPicturesCollection& pictures, int index)
{
    return pictures.GetAt(index)->GetCreationDate();
}

// A missing neighbour or a date out of range never matches a year or month.
SYSTEMTIME PictureTime(const CPicturesCollection& pictures, int index)
{
    SYSTEMTIME time;
    if (!VariantTimeToSystemTime(PictureDate(pictures, index), time))
    {
        time = SYSTEMTIME();
        time.wMonth = 13;
    }
    return time;
}

SYSTEMTIME MissingNeighbour()
{
    SYSTEMTIME time;
    time.wYear = 0;
    time.wMonth = 13;
    return time;
}

CString FormatPart(const CPicturesCollection& pictures, int index, ELocaleDateStyle style)
{
    SYSTEMTIME time;
    // A date that does not convert gives an empty part, and Join still puts the separator beside
    // it.
    if (!VariantTimeToSystemTime(PictureDate(pictures, index), time)) return CString();
    return FormatLocaleDate(time, style);
}

CString FormatYear(const CPicturesCollection& pictures, int index)
{
    SYSTEMTIME time;
    if (!VariantTimeToSystemTime(PictureDate(pictures, index), time)) return CString();
    return CFormattedString(L"%d", static_cast<int>(time.wYear));
}

CString Join(const CString& first, const CString& last)
{
    CString text = first;
    text += kTitleSeparator;
    text += last;
    return text;
}

} // namespace

bool ClusterDayLess::operator()(const SYSTEMTIME& a, const SYSTEMTIME& b) const
{
    // Only year, month and day are compared, so two times on the same day are equal keys and the
    // map keeps the key of the first one inserted.
    return std::tie(a.wYear, a.wMonth, a.wDay) < std::tie(b.wYear, b.wMonth, b.wDay);
}

bool CPicturesClusterKeyComparator::Matches(const SYSTEMTIME&, const SYSTEMTIME&) const
{
    return true;
}

bool CPicturesClusterKeyComparatorMY::Matches(const SYSTEMTIME& a, const SYSTEMTIME& b) const
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth;
}

bool CPicturesClusterKeyComparatorY::Matches(const SYSTEMTIME& a, const SYSTEMTIME& b) const
{
    return a.wYear == b.wYear;
}

bool MergePictureClusters(CClusterDayBuckets& buckets, const CPicturesClusterKeyComparator& comparator,
                          int minimumSize, CPicturesClusterCancel& cancel)
{
    // First sweep: a run of neighbouring small buckets that match collapses
    // into its first bucket.
    auto previous = buckets.end();
    // previous is the last kept bucket, and only while it is still small, so a run stops once
    // merging lifts it to minimumSize. Example with minimumSize 3 and four one-picture days in one
    // month: the first bucket absorbs the next two (size 3), and the fourth starts a new run,
    // staying at 1.
    for (auto current = buckets.begin(); current != buckets.end();)
    {
        if (cancel.IsCancelled()) return true;
        if (previous != buckets.end() && IsSmall(previous->second, minimumSize) &&
            IsSmall(current->second, minimumSize) && comparator.Matches(previous->first, current->first))
        {
            previous->second.insert(current->second.begin(), current->second.end());
            // erase returns the following iterator, so current must not be advanced again;
            // previous stays valid because a map erase invalidates only the erased node.
            current = buckets.erase(current);
            continue;
        }
        previous = IsSmall(current->second, minimumSize) ? current : buckets.end();
        ++current;
    }

    // Second sweep: a small bucket joins a matching neighbour of any size.
    bool done = true;
    previous = buckets.end();
    for (auto current = buckets.begin(); current != buckets.end();)
    {
        if (cancel.IsCancelled()) return true;
        // Here a bucket of any size may take a small matching neighbour: continuing the example,
        // the 3-picture bucket absorbs the lone fourth day, leaving one bucket of 4.
        if (previous != buckets.end() &&
            (IsSmall(previous->second, minimumSize) || IsSmall(current->second, minimumSize)) &&
            comparator.Matches(previous->first, current->first))
        {
            previous->second.insert(current->second.begin(), current->second.end());
            current = buckets.erase(current);
            continue;
        }
        // A small first bucket has no predecessor to join, so it never clears done; a small bucket
        // anywhere else means a wider comparator is still needed.
        if (IsSmall(current->second, minimumSize) && current != buckets.begin()) done = false;
        previous = current;
        ++current;
    }
    return done;
}

int GetClusterTitleKind(const CPicturesCollection& pictures, const std::set<int>* previous,
                        const std::set<int>& cluster, const std::set<int>* next)
{
    const int firstIndex = *cluster.begin();
    const int lastIndex = *cluster.rbegin();
    // Whole days: the DATE's integer part names the day also before 1900.
    if (std::trunc(PictureDate(pictures, firstIndex)) == std::trunc(PictureDate(pictures, lastIndex))) return 0;

    const SYSTEMTIME a = PictureTime(pictures, firstIndex);
    const SYSTEMTIME b = PictureTime(pictures, lastIndex);
    // p is the previous cluster's last picture and n the next cluster's first: the dates nearest
    // this cluster on each side.
    const SYSTEMTIME p = previous && !previous->empty() ? PictureTime(pictures, *previous->rbegin()) : MissingNeighbour();
    const SYSTEMTIME n = next && !next->empty() ? PictureTime(pictures, *next->begin()) : MissingNeighbour();

    // A neighbour shares the month at the touching end, so only full dates tell them apart.
    // Example: previous ends 1 March 2021 and this cluster spans 3 to 20 March 2021, giving kind
    // 1.
    if ((p.wYear == a.wYear && p.wMonth == a.wMonth) || (n.wYear == b.wYear && n.wMonth == b.wMonth)) return 1;
    // Example: a cluster of 3 to 20 March 2021, with the previous cluster ending 27 February and
    // the next starting 2 April, shares its month with neither neighbour, so it gets kind 2, the
    // month alone.
    if (a.wYear == b.wYear && a.wMonth == b.wMonth && p.wMonth != a.wMonth && n.wMonth != b.wMonth) return 2;
    if (p.wYear == a.wYear || n.wYear == b.wYear) return 3;
    // No neighbour shares a year at its touching end: a cluster within one year gets that year,
    // otherwise kind 5, the range of years.
    if (a.wYear == b.wYear) return 4;
    return 5;
}

CString FormatClusterTitle(int kind, const std::set<int>& cluster, const CPicturesCollection& pictures)
{
    // Guards the begin and rbegin dereferences below; GetClusterTitleKind has no such guard and
    // needs a non-empty cluster.
    if (cluster.empty()) return CString();
    const int first = *cluster.begin();
    const int last = *cluster.rbegin();
    switch (kind)
    {
    case 0:
        return FormatPart(pictures, first, ELocaleDateStyle::LongDate);
    case 1:
        return Join(FormatPart(pictures, first, ELocaleDateStyle::ShortDate),
                    FormatPart(pictures, last, ELocaleDateStyle::ShortDate));
    case 2:
        return FormatPart(pictures, first, ELocaleDateStyle::YearMonth);
    case 3:
        return Join(FormatPart(pictures, first, ELocaleDateStyle::YearMonth),
                    FormatPart(pictures, last, ELocaleDateStyle::YearMonth));
    case 4:
        return FormatYear(pictures, first);
    case 5:
        return Join(FormatYear(pictures, first), FormatYear(pictures, last));
    default:
        return CString();
    }
}

CString FormatClusterPartTitle(int n)
{
    return CFormattedString(IDS_CLUSTER_PART, n);
}

void BuildPictureClusters(std::vector<CPicturesCluster>& clusters, const CPicturesCollection& pictures,
                          int minimumSize, CPicturesClusterCancel& callerCancel)
{
    // Cleared first and filled only by the final move, so every early return on cancel leaves
    // clusters empty.
    clusters.clear();
    // A merge pass returns true on cancel just as it does on success; the latch makes the check in
    // the title loop see that same cancel, so a cancelled run is not titled as if it were
    // finished.
    CLatchedCancel cancel(callerCancel);
    CClusterDayBuckets buckets;

    for (int index = 0; index < pictures.GetCount(); ++index)
    {
        SYSTEMTIME time;
        // operator[] creates the bucket for the first picture of a day, whose time becomes the
        // key; later pictures of that day only add their index.
        if (VariantTimeToSystemTime(PictureDate(pictures, index), time)) buckets[time].insert(index);
        if (cancel.IsCancelled()) return;
    }

    // Each wider pass runs only when the narrower one left a small bucket after the first; a true
    // result, whether finished or cancelled, ends the chain.
    if (!MergePictureClusters(buckets, CPicturesClusterKeyComparatorMY(), minimumSize, cancel) &&
        !MergePictureClusters(buckets, CPicturesClusterKeyComparatorY(), minimumSize, cancel))
        MergePictureClusters(buckets, CPicturesClusterKeyComparator(), minimumSize, cancel);

    std::vector<CPicturesCluster> result;
    const std::set<int>* previous = nullptr;
    for (auto it = buckets.begin(); it != buckets.end(); ++it)
    {
        if (cancel.IsCancelled()) return;
        const auto following = std::next(it);
        // The first bucket gets a null previous and the last a null next, both treated as no
        // neighbour; these pointers into map nodes stay valid because nothing is erased in this
        // loop.
        const std::set<int>* next = following == buckets.end() ? nullptr : &following->second;
        const int kind = GetClusterTitleKind(pictures, previous, it->second, next);
        result.push_back(CPicturesCluster{FormatClusterTitle(kind, it->second, pictures), it->second});
        previous = &it->second;
    }
    clusters = std::move(result);
}
