#pragma once
// Points the key store at a fresh temporary folder for the life of the
// object: the current user's store under a temporary XDG_CONFIG_HOME, the
// machine-wide one through ORVELSTRAND_MACHINE_STORE. The environment is
// restored and the folder removed afterwards, so a test never touches the
// real configuration. Create it before the first key is opened.

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/ScratchFolder.h"

class CScopedEnvironment
{
public:
    CScopedEnvironment() = default;
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;
    ~CScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

    // value nullptr unsets the variable.
    void Set(const std::string& name, const char* value)
    {
        const char* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

class CScopedKeyStore
{
public:
    CScopedKeyStore()
    {
        m_environment.Set("XDG_CONFIG_HOME", (m_folder / "config").c_str());
        m_environment.Set("ORVELSTRAND_USER_STORE", nullptr);
        m_environment.Set("ORVELSTRAND_MACHINE_STORE", MachineFile().c_str());
    }
    CScopedKeyStore(const CScopedKeyStore&) = delete;
    CScopedKeyStore& operator=(const CScopedKeyStore&) = delete;

    const std::string& Folder() const { return m_folder.Path(); }
    std::string UserFile() const { return m_folder / "config/orvelstrand/registry.xml"; }
    std::string MachineFile() const { return m_folder / "machine/registry.xml"; }
    CScopedEnvironment& Environment() { return m_environment; }

private:
    CScratchFolder m_folder;
    CScopedEnvironment m_environment;
};
