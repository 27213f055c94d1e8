#include "generation/PictureWorkers.h"

#include <algorithm>
#include <mutex>

#include "core/WorkerPool.h"
#include "effects/ImageEffect.h"
#include "effects/ImageEffectSource.h"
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

void MakeProcessedPicture(const CString& source, const CImageEffect& effect, const CString& result)
{
    std::shared_ptr<const std::function<void()>> gate;
    {
        CPictureGate& current = GetPictureGate();
        std::lock_guard<std::mutex> guard(current.lock);
        gate = current.pass;
    }
    if (gate) (*gate)();
    CImageEffectSource picture(source);
    effect.Apply(picture);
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
    std::lock_guard<std::mutex> guard(scopes.lock);
    if (--scopes.alive == 0) CPicture::SetThreadsPerPicture(scopes.before);
}
