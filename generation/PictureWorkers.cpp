#include "generation/PictureWorkers.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "core/WorkerPool.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectSource.h"
#include "gallery/CoverCache.h"
#include "gallery/CoverWorkers.h"
#include "generation/PreviewCache.h"
#include "platform/AllocatorMemory.h"
#include "platform/Picture.h"
#include "platform/RegKey.h"

int GetPictureWorkerCount()
{
    const int cores = CWorkerPool::GetCoreCount();
    CRegKey key;
    DWORD wanted = 0;
    if (key.Open(HKEY_CURRENT_USER, L"SOFTWARE\\Zelqua\\Orvelstrand", KEY_READ) != ERROR_SUCCESS ||
        key.QueryDWORDValue(L"PictureWorkers", wanted) != ERROR_SUCCESS || wanted == 0)
        return cores;
    return static_cast<int>(std::min<DWORD>(wanted, static_cast<DWORD>(cores)));
}

namespace {

struct CPictureGate
{
    std::mutex lock;
    std::shared_ptr<const std::function<void()>> pass;
};

CPictureGate& GetPictureGate()
{
    static CPictureGate gate;
    return gate;
}

} // namespace

void SetPictureGate(std::function<void()> gate)
{
    CPictureGate& current = GetPictureGate();
    std::lock_guard<std::mutex> guard(current.lock);
    current.pass = gate ? std::make_shared<const std::function<void()>>(std::move(gate)) : nullptr;
}

namespace {

// The pixels of the pictures decoded whole (CPicture::IsDecodedWhole) that
// are being made at once, over every run of the process. The decoder of a
// progressive JPEG holds all of its coefficients, three to six bytes a
// pixel, however small the picture made from it: eight large photographs
// made side by side took over 600 MiB. Past the budget a picture waits
// until others end; one larger than the whole budget is made alone.
class CWholeDecodeBudget
{
public:
    static constexpr long long kPixels = 64LL * 1000 * 1000;

    static CWholeDecodeBudget& Get()
    {
        static CWholeDecodeBudget budget;
        return budget;
    }
    void Take(long long pixels)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_free.wait(lock, [&] { return m_taken == 0 || m_taken + pixels <= kPixels; });
        m_taken += pixels;
    }
    void Give(long long pixels)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_taken -= pixels;
        m_free.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_free;
    long long m_taken = 0;
};

} // namespace

CWholeDecodeScope::CWholeDecodeScope(const CPicture* picture)
    : m_pixels(picture && picture->IsDecodedWhole()
                   ? static_cast<long long>(picture->GetWidth()) * picture->GetHeight()
                   : 0)
{
    if (m_pixels > 0) CWholeDecodeBudget::Get().Take(m_pixels);
}

CWholeDecodeScope::~CWholeDecodeScope()
{
    if (m_pixels > 0) CWholeDecodeBudget::Get().Give(m_pixels);
}

void PassPictureGate()
{
    std::shared_ptr<const std::function<void()>> gate;
    {
        CPictureGate& current = GetPictureGate();
        std::lock_guard<std::mutex> guard(current.lock);
        gate = current.pass;
    }
    if (gate) (*gate)();
}

void MakeProcessedPicture(const CString& source, const CImageEffect& effect, const CString& result)
{
    PassPictureGate();
    // Opening reads the header only: the pixels are decoded by the effects
    // and the save. A cover as the source is read whole at once.
    CImageEffectSource picture = ReadSourcePicture(source);
    const CWholeDecodeScope decoding(picture.GetImage());
    effect.Apply(picture);
    if (IsCacheFile(result))
        SaveCachedPicture(picture, result);
    else
        picture.Save(result);
}

namespace {

// The scopes alive in the process and the setting from before the first.
struct CPictureThreadsScopes
{
    std::mutex lock;
    int alive = 0;
    int before = 1;
};

CPictureThreadsScopes& GetPictureThreadsScopes()
{
    static CPictureThreadsScopes scopes;
    return scopes;
}

} // namespace

CPictureThreadsScope::CPictureThreadsScope(int workers)
{
    CPictureThreadsScopes& scopes = GetPictureThreadsScopes();
    std::lock_guard<std::mutex> guard(scopes.lock);
    if (scopes.alive == 0)
    {
        scopes.before = CPicture::GetThreadsPerPicture();
        CPicture::SetThreadsPerPicture(std::max(1, CWorkerPool::GetCoreCount() / std::max(1, workers)));
    }
    ++scopes.alive;
}

CPictureThreadsScope::~CPictureThreadsScope()
{
    CPictureThreadsScopes& scopes = GetPictureThreadsScopes();
    {
        std::lock_guard<std::mutex> guard(scopes.lock);
        if (--scopes.alive != 0) return;
        CPicture::SetThreadsPerPicture(scopes.before);
    }
    // The last picture work has ended. The cover and the preview of one
    // progressive JPEG of 18000 x 14000 left 1.5 GiB freed in the
    // allocator, which the window held for as long as it stayed open.
    // Outside the lock: giving 3 GiB back takes tcmalloc about 0.4 s, and a
    // scope that begins meanwhile need not wait for it.
    ReleaseFreeMemory();
}
