#pragma once
// An image effect transforms a picture and names its output: the name of a
// chain's output is the cache key of the processed picture, so effects with
// equal names must give equal pictures and every parameter must show in the
// name. An effect chain is used by one thread at a time.

#include <memory>
#include <utility>
#include <vector>

#include "core/String.h"

class CImageEffectSource;

class CImageEffect
{
public:
    virtual ~CImageEffect() = default;

    // name with this effect's suffix.
    virtual CString GetResultFileName(const CString& name) const = 0;
    // Replaces the source's picture by the transformed one.
    virtual void Apply(CImageEffectSource& source) const = 0;

protected:
    CImageEffect() = default;
    CImageEffect(const CImageEffect&) = default;
    CImageEffect& operator=(const CImageEffect&) = default;
};

// Members in order: each member's name is the next one's input, and Apply
// runs them in that order. Empty, it changes neither name nor picture.
class CImageEffectCompound : public CImageEffect
{
public:
    CImageEffectCompound() = default;
    CImageEffectCompound(const CImageEffectCompound&) = delete;
    CImageEffectCompound& operator=(const CImageEffectCompound&) = delete;

    // Appends; the compound owns the member.
    void Add(std::unique_ptr<CImageEffect> effect);
    // Deletes every member.
    void RemoveAll();
    bool IsEmpty() const { return m_effects.empty(); }

    CString GetResultFileName(const CString& name) const override;
    void Apply(CImageEffectSource& source) const override;

private:
    std::vector<std::unique_ptr<CImageEffect>> m_effects;
};

// Stands for an effect that others hold too; keeps it alive.
class CImageEffectShared : public CImageEffect
{
public:
    explicit CImageEffectShared(std::shared_ptr<const CImageEffect> target) : m_target(std::move(target)) {}

    CString GetResultFileName(const CString& name) const override { return m_target->GetResultFileName(name); }
    void Apply(CImageEffectSource& source) const override { m_target->Apply(source); }

private:
    std::shared_ptr<const CImageEffect> m_target;
};

// Stands for an effect owned elsewhere, which must outlive the proxy.
class CImageEffectProxy : public CImageEffect
{
public:
    explicit CImageEffectProxy(const CImageEffect& target) : m_target(target) {}

    CString GetResultFileName(const CString& name) const override { return m_target.GetResultFileName(name); }
    void Apply(CImageEffectSource& source) const override { m_target.Apply(source); }

private:
    const CImageEffect& m_target;
};
