#pragma once
// Sets the locale variables for one test and puts them back afterwards, so
// the user's date formats can be tested under a given locale. A test that
// needs a locale the machine lacks skips (the test set-up generates the
// German one).

#include <gtest/gtest.h>

#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>

class CScopedLocale
{
public:
    // An empty name unsets the variables: no locale, as on a build machine.
    explicit CScopedLocale(const std::string& name)
    {
        for (int i = 0; i < kCount; ++i)
        {
            const char* value = std::getenv(kNames[i]);
            if (value) m_saved[i] = value;
            if (name.empty())
                unsetenv(kNames[i]);
            else
                setenv(kNames[i], name.c_str(), 1);
        }
    }
    ~CScopedLocale()
    {
        for (int i = 0; i < kCount; ++i)
        {
            if (m_saved[i])
                setenv(kNames[i], m_saved[i]->c_str(), 1);
            else
                unsetenv(kNames[i]);
        }
    }
    CScopedLocale(const CScopedLocale&) = delete;
    CScopedLocale& operator=(const CScopedLocale&) = delete;

    // True when the C library knows the locale (it was generated).
    static bool IsInstalled(const std::string& name)
    {
        locale_t locale = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
        if (!locale) return false;
        freelocale(locale);
        return true;
    }

private:
    static constexpr int kCount = 3;
    static constexpr const char* kNames[kCount] = {"LC_ALL", "LC_TIME", "LANG"};
    std::optional<std::string> m_saved[kCount];
};

#define SKIP_WITHOUT_LOCALE(name)                                                                       \
    if (!CScopedLocale::IsInstalled(name)) GTEST_SKIP() << "locale " << (name) << " is not installed"
