#pragma once
#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable for one test and puts the old value back. Programs the
// test starts inherit it.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : Name(name)
    {
        if (const char* old = std::getenv(name))
            Old = old;
        setenv(name, value.c_str(), 1);
    }
    ~TScopedEnv()
    {
        if (Old)
            setenv(Name, Old->c_str(), 1);
        else
            unsetenv(Name);
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    const char* Name;
    std::optional<std::string> Old;
};
